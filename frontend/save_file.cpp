/*
 * Holds the save file as one byte image in memory: a header with settings and a resumable game,
 * then one fixed-size block per episode. Load fills the image from disk, ApplySettings and
 * ReadEpisodes copy it out to the player, the audio manager and the record table, and the Store
 * and Write methods copy the other way before Write puts the image on disk. Without an image most
 * of these do nothing until Init builds one. Public methods call each other with m_lock held, so
 * the lock must allow the same thread to take it again.
 */
#include "frontend/save_file.h"

#include "engine/audio_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "frontend/episode_view.h"
#include "frontend/file_replace.h"
#include "frontend/player_link.h"
#include "frontend/records.h"
#include "platform/app_paths.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "zrt/crt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{

// Header fields.
constexpr int kVersionAt = 1;
constexpr int kCountAt = 2;
constexpr int kEpisodeAt = 3;
constexpr int kDifficultyAt = 4;
constexpr int kHintsAt = 5;
constexpr int kSoundAt = 9;
constexpr int kMusicAt = 10;
// Fields are packed with no alignment: this float takes bytes 11 to 14. That is why values are
// read and written byte by byte below.
constexpr int kSensitivityAt = 11;
// The top bit (0x80) says that a resumable game is stored; the lower seven bits are random and are
// not tested.
constexpr int kResumeMarkAt = 35;
constexpr int kResumeNameAt = 36;
constexpr int kResumeLevelAt = 86;
constexpr int kResumeScoreAt = 88;
constexpr int kResumeLivesAt = 92;
constexpr int kResumeTimeAt = 93;
constexpr int kResumeDifficultyAt = 97;
constexpr int kResumeHintsAt = 98;
// Block fields.
constexpr int kMaxLevelAt = 50;
constexpr int kRecordsAt = 52;
constexpr int kRecordSize = 24;
constexpr int kRecords = CRecordTable::kDifficulties * CRecordTable::kRanks;
// 52 + 40 * 24 = 1012 bytes. Changing the number of difficulties or ranks changes the layout of
// every block, and this stops the build until the sizes agree.
static_assert(kRecordsAt + kRecords * kRecordSize == CSaveFile::kBlockSize);

int8_t I8(const std::vector<uint8_t>& b, int at)
{
    return static_cast<int8_t>(b[at]);
}

// Low byte first, with the sign taken from bit 15: bytes 2C 01 give 300, FF FF give -1.
int16_t I16(const std::vector<uint8_t>& b, int at)
{
    return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would overflow when shifted by 24.
uint32_t U32(const std::vector<uint8_t>& b, int at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

int32_t I32(const std::vector<uint8_t>& b, int at)
{
    return static_cast<int32_t>(U32(b, at));
}

float F32(const std::vector<uint8_t>& b, int at)
{
    // The bits are copied rather than read through a float pointer, which would break the aliasing
    // rules and need an aligned address.
    const uint32_t bits = U32(b, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutU8(std::vector<uint8_t>& b, int at, int value)
{
    b[at] = static_cast<uint8_t>(value);
}

void PutU16(std::vector<uint8_t>& b, int at, int value)
{
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& b, int at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutF32(std::vector<uint8_t>& b, int at, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(b, at, bits);
}

// Text of at most max bytes from at, ending at the first NUL.
std::string Text(const std::vector<uint8_t>& b, int at, int max)
{
    const auto first = b.begin() + at;
    const auto end = std::find(first, first + max, 0);
    return std::string(first, end);
}

// Writes the text into a field of size bytes, NUL-padded; the text is cut to
// the field (a full field has no terminator).
void PutText(std::vector<uint8_t>& b, int at, int size, const std::string& text)
{
    // Without the zeros, "Ann" written over "Player" would read back as "Annyer".
    std::fill(b.begin() + at, b.begin() + at + size, 0);
    std::copy_n(text.begin(), std::min<size_t>(text.size(), size), b.begin() + at);
}

// Limits a value to what one signed byte holds, so that 200 is stored as 127 instead of reading
// back as -56.
int Clamp8(int value)
{
    return std::clamp(value, -128, 127);
}

std::unique_ptr<CSaveFile>& Holder()
{
    static std::unique_ptr<CSaveFile> file;
    return file;
}

std::mutex g_instanceLock;

} // namespace

// Cuts a name to the length a block can hold with a terminator. Both sides of a comparison must go
// through this, or a long episode name would never match its own block.
std::string SaveFileEpisodeName(const std::string& name)
{
    return name.substr(0, CSaveFile::kNameField - 1);
}

CSaveFile& CSaveFile::CreateInstance()
{
    std::lock_guard lock(g_instanceLock);
    auto& file = Holder();
    if (!file) {
        file.reset(new CSaveFile());
        // Runs under g_instanceLock, which is not recursive, so nothing that Load calls may ask
        // for the instance.
        file->Load();
    }
    return *file;
}

void CSaveFile::DestroyInstance()
{
    std::lock_guard lock(g_instanceLock);
    Holder().reset();
}

// Raised to at least kMinVersion, because IsValidImage would otherwise refuse the file at the next
// load.
int8_t CSaveFile::WriterVersion()
{
    const int8_t version = Engine().GetVersion();
    return version >= kMinVersion ? version : static_cast<int8_t>(kMinVersion);
}

std::string CSaveFile::Path()
{
    std::lock_guard lock(m_lock);
    // The folder is looked up on first use, so SetFolder can replace it beforehand; setting an
    // empty folder brings the default back.
    if (m_folder.empty())
        m_folder = platform::ApplicationDataFolder("tessarine") + "saves/";
    return m_folder + "save.tsr";
}

void CSaveFile::SetFolder(const std::string& folder)
{
    std::lock_guard lock(m_lock);
    m_folder = folder;
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
}

bool CSaveFile::IsValidImage(const uint8_t* data, size_t size, std::string* why)
{
    auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    // This test must come first: the version and count bytes may be read only once the header is
    // known to be there.
    if (size < static_cast<size_t>(kHeaderSize))
        return refuse("shorter than its header");
    if (static_cast<int8_t>(data[kVersionAt]) < kMinVersion)
        return refuse("written by an older version");
    // The count is a signed byte, so 200 reads as -56 and is refused. A file longer than its
    // blocks is accepted.
    const int count = static_cast<int8_t>(data[kCountAt]);
    if (count < 0)
        return refuse("negative number of episode blocks");
    if (size < static_cast<size_t>(kHeaderSize) + static_cast<size_t>(count) * kBlockSize)
        return refuse("shorter than its episode blocks");
    return true;
}

// The old image is dropped before the new one is checked, so a refusal leaves no image at all. On
// success the set of read blocks is empty, and ReadEpisodes will read the new blocks.
bool CSaveFile::TakeImage(std::vector<uint8_t> bytes, std::string* why)
{
    std::lock_guard lock(m_lock);
    FreeBuffer();
    if (!IsValidImage(bytes.data(), bytes.size(), why))
        return false;
    m_image = std::move(bytes);
    m_hasImage = true;
    return true;
}

// Every failure ends with no image, which is the state in which Init builds a new file.
void CSaveFile::Load()
{
    std::lock_guard lock(m_lock);
    FreeBuffer();
    const std::string path = Path();
    // Read from the disk itself, not through the archives: an archive entry
    // of the same name must not stand in for the player's file.
    std::vector<uint8_t> bytes;
    const platform::ReadResult read = platform::ReadWholeFile(path, bytes);
    if (read == platform::ReadResult::kCannotOpen) {
        LogPrintf(": No savefile yet: %s", path.c_str());
        return;
    }
    if (read != platform::ReadResult::kOk) {
        LogPrintf("- Savefile could not be read whole and will be rebuilt: %s", path.c_str());
        return;
    }
    std::string why;
    if (!TakeImage(std::move(bytes), &why))
        LogPrintf("- Savefile is %s and will be rebuilt: %s", why.c_str(), path.c_str());
}

void CSaveFile::FreeBuffer()
{
    std::lock_guard lock(m_lock);
    m_image.clear();
    m_image.shrink_to_fit();
    m_hasImage = false;
    m_readBlocks.clear();
}

bool CSaveFile::HasImage()
{
    std::lock_guard lock(m_lock);
    return m_hasImage;
}

// Returns a copy, so the caller can use it without the lock.
std::vector<uint8_t> CSaveFile::Image()
{
    std::lock_guard lock(m_lock);
    return m_image;
}

// Takes no lock, like the next two helpers; the callers hold m_lock. It is never negative, since
// IsValidImage refuses such a count and AppendEpisodeBlock stops at kMaxBlocks.
int CSaveFile::BlockCount() const
{
    return m_hasImage ? I8(m_image, kCountAt) : 0;
}

// The cut matters for a field filled to its last byte, which has no terminator: it then compares
// equal to the cut episode name.
std::string CSaveFile::BlockName(int offset) const
{
    return SaveFileEpisodeName(Text(m_image, offset, kNameField));
}

int CSaveFile::FindEpisodeByName(const std::string& name) const
{
    const std::string wanted = SaveFileEpisodeName(name);
    const int count = episode_view::Count();
    for (int i = 0; i < count; ++i)
        if (SaveFileEpisodeName(episode_view::Name(i)) == wanted)
            return i;
    return -1;
}

// Without an image the last declared episode is chosen and the other settings and volumes stay.
// With one, each unusable value is replaced or skipped on its own, so one bad field does not cost
// the rest.
void CSaveFile::ApplySettings()
{
    std::lock_guard lock(m_lock);
    const int count = episode_view::Count();
    player_link::Settings settings = player_link::GetSettings();
    if (!m_hasImage) {
        settings.chosenEpisode = count - 1;
        player_link::SetSettings(settings);
        return;
    }
    int episode = I8(m_image, kEpisodeAt);
    if (episode < 0 || episode >= count)
        episode = count - 1;
    settings.chosenEpisode = episode;
    const int difficulty = I8(m_image, kDifficultyAt);
    if (difficulty >= 0 && difficulty < CRecordTable::kDifficulties)
        settings.difficultySetting = difficulty;
    else
        LogPrintf("- Savefile difficulty %i is not 0 to 3; kept %i", difficulty,
                  settings.difficultySetting);
    settings.hintsOn = m_image[kHintsAt] != 0;
    const float sensitivity = F32(m_image, kSensitivityAt);
    // Clamping does not catch a NaN, since every comparison with it is false, so it has to be
    // stopped here.
    if (std::isfinite(sensitivity))
        settings.sensitivity = sensitivity;
    else
        LogPrintf("- Savefile board sensitivity is not a number; kept %g",
                  static_cast<double>(settings.sensitivity));
    player_link::SetSettings(settings);
    // The audio manager clamps both volumes to 0..100.
    AudioManager::Instance().SetSoundVolume(I8(m_image, kSoundAt));
    AudioManager::Instance().SetMusicVolume(I8(m_image, kMusicAt));
}

// Changes only the image; Write puts it on disk.
void CSaveFile::StoreSettings()
{
    std::lock_guard lock(m_lock);
    if (!m_hasImage)
        return;
    const player_link::Settings settings = player_link::GetSettings();
    PutU8(m_image, kEpisodeAt, Clamp8(settings.chosenEpisode));
    PutU8(m_image, kDifficultyAt, Clamp8(settings.difficultySetting));
    PutU8(m_image, kHintsAt, settings.hintsOn ? 1 : 0);
    PutU8(m_image, kSoundAt, AudioManager::Instance().GetSoundVolume());
    PutU8(m_image, kMusicAt, AudioManager::Instance().GetMusicVolume());
    PutF32(m_image, kSensitivityAt, settings.sensitivity);
}

// Replaces the episode's highest level and all of its records in the table with the block's.
// offset is a byte position in the image, and the caller must hold m_lock.
void CSaveFile::ReadBlock(int offset, int episode)
{
    episode_view::SetMaxLevel(episode, I16(m_image, offset + kMaxLevelAt));
    CRecordTable& table = CRecordTable::Instance();
    for (int r = 0; r < kRecords; ++r) {
        // Record 23 belongs to difficulty 2, rank 3, and starts 52 + 23 * 24 = 604 bytes into the
        // block. The name comes first, then the score.
        const int at = offset + kRecordsAt + r * kRecordSize;
        table.SetRecord(episode, r / CRecordTable::kRanks, r % CRecordTable::kRanks,
                        I32(m_image, at + kRecordNameField), Text(m_image, at, kRecordNameField));
    }
    // From now on the table is newer than the block, and a second read would undo scores made
    // since.
    m_readBlocks.insert(BlockName(offset));
}

void CSaveFile::ReadEpisodes()
{
    std::lock_guard lock(m_lock);
    const int count = BlockCount();
    for (int k = 0; k < count; ++k) {
        const int offset = kHeaderSize + k * kBlockSize;
        const std::string name = BlockName(offset);
        // Blocks of unknown episodes stay in the image untouched. Only the
        // first block of a name is read: it is the one that writing updates.
        const int episode = FindEpisodeByName(name);
        // Skipping names already read also makes repeated calls harmless: a later call picks up
        // only the blocks of episodes declared in between.
        if (episode < 0 || m_readBlocks.count(name) != 0)
            continue;
        ReadBlock(offset, episode);
    }
}

// Returns the byte offset of the first block with this name, not its index, or -1.
int CSaveFile::FindEpisodeBlock(const std::string& name)
{
    std::lock_guard lock(m_lock);
    const std::string wanted = SaveFileEpisodeName(name);
    const int count = BlockCount();
    for (int k = 0; k < count; ++k) {
        const int offset = kHeaderSize + k * kBlockSize;
        if (BlockName(offset) == wanted)
            return offset;
    }
    return -1;
}

// Returns the offset of a block that is all zeros but for its name, or -1 when there is no image
// or no room. The caller fills in the level and records.
int CSaveFile::AppendEpisodeBlock(const std::string& name)
{
    std::lock_guard lock(m_lock);
    if (!m_hasImage)
        return -1;
    const std::string stored = SaveFileEpisodeName(name);
    const int count = BlockCount();
    if (count >= kMaxBlocks) {
        // The count is one signed byte: instead of a 128th block, the block
        // of an episode that is no longer declared makes room.
        for (int k = 0; k < count; ++k) {
            const int offset = kHeaderSize + k * kBlockSize;
            const std::string old = BlockName(offset);
            // Declared episodes keep their blocks; only the first block without an episode is
            // given up, and the count stays the same.
            if (FindEpisodeByName(old) >= 0)
                continue;
            LogPrintf("- Savefile holds %i episode blocks: the block of \"%s\" now keeps \"%s\"",
                      kMaxBlocks, old.c_str(), stored.c_str());
            std::fill(m_image.begin() + offset, m_image.begin() + offset + kBlockSize, 0);
            PutText(m_image, offset, kNameField - 1, stored);
            return offset;
        }
        LogPrintf("- Savefile holds %i episode blocks: no room for \"%s\"", kMaxBlocks,
                  stored.c_str());
        return -1;
    }
    // With two blocks counted, the third starts 2 * 1012 = 2024 bytes after the header.
    const int offset = kHeaderSize + count * kBlockSize;
    // Bytes past the last counted block (a longer file) are not blocks; the
    // new block goes at its place and overwrites them.
    if (m_image.size() < static_cast<size_t>(offset + kBlockSize))
        m_image.resize(offset + kBlockSize, 0);
    std::fill(m_image.begin() + offset, m_image.begin() + offset + kBlockSize, 0);
    // One byte less than the field is written, so the zero from the fill stays as the terminator.
    PutText(m_image, offset, kNameField - 1, stored);
    PutU8(m_image, kCountAt, count + 1);
    return offset;
}

// Copies one episode from the table into its block, making the block if there is none. An index
// unknown to the table is ignored.
void CSaveFile::WriteEpisode(int episode)
{
    std::lock_guard lock(m_lock);
    CRecordTable& table = CRecordTable::Instance();
    if (!m_hasImage || !table.HasEpisode(episode))
        return;
    const std::string name = episode_view::Name(episode);
    int offset = FindEpisodeBlock(name);
    // The table still has fresh records for such an episode; writing them straight away would wipe
    // the stored scores.
    if (offset >= 0 && m_readBlocks.count(BlockName(offset)) == 0)
        ReadBlock(offset, episode); // declared after the blocks were read
    if (offset < 0)
        offset = AppendEpisodeBlock(name);
    if (offset < 0)
        return;
    // The field is read back as signed: 40000 would return as -25536.
    PutU16(m_image, offset + kMaxLevelAt, std::clamp(episode_view::MaxLevel(episode), 0, 32767));
    for (int r = 0; r < kRecords; ++r) {
        const int at = offset + kRecordsAt + r * kRecordSize;
        const int d = r / CRecordTable::kRanks;
        const int rank = r % CRecordTable::kRanks;
        PutText(m_image, at, kRecordNameField, table.GetName(episode, d, rank));
        PutU32(m_image, at + kRecordNameField,
               static_cast<uint32_t>(table.GetScore(episode, d, rank)));
    }
    // Marks a new block as read too, so that ReadEpisodes does not load it over newer scores.
    m_readBlocks.insert(BlockName(offset));
}

// Blocks of episodes that are not declared are left alone, unless the file is full and one has to
// make room.
void CSaveFile::WriteEpisodes()
{
    std::lock_guard lock(m_lock);
    const int count = episode_view::Count();
    for (int i = 0; i < count; ++i)
        WriteEpisode(i);
}

// The mask clears the top bit, which drops the resumable game. Its other fields stay in the image,
// and the file changes only at the next Write.
void CSaveFile::RandomizeResumeByte()
{
    std::lock_guard lock(m_lock);
    if (m_hasImage)
        PutU8(m_image, kResumeMarkAt, crt::Rand() & 0x7F);
}

// Looks at the mark alone; ReadResume checks the stored game itself.
bool CSaveFile::CanResume()
{
    std::lock_guard lock(m_lock);
    return m_hasImage && (m_image[kResumeMarkAt] & 0x80) != 0;
}

// Call after the settings and episodes are in place, because a new file is built from their
// current values. An image that was loaded is kept, and nothing is written to disk for it.
void CSaveFile::Init()
{
    std::lock_guard lock(m_lock);
    if (m_hasImage) {
        // The saved game's episode may no longer be declared, and then there is nothing to resume.
        if (FindEpisodeByName(Text(m_image, kResumeNameAt, kNameField)) < 0)
            RandomizeResumeByte();
        return;
    }
    m_image.assign(kHeaderSize, 0);
    // Must be set before the calls below, which do nothing without an image.
    m_hasImage = true;
    RandomizeResumeByte();
    PutU8(m_image, kVersionAt, WriterVersion());
    StoreSettings();
    WriteEpisodes();
    Write();
}

// Hands the stored game to the player only after every check has passed, so a refused game leaves
// the player as it was. A refused game also loses its mark; a successful read leaves the mark set.
bool CSaveFile::ReadResume()
{
    std::lock_guard lock(m_lock);
    if (!CanResume())
        return false;
    const std::string name = SaveFileEpisodeName(Text(m_image, kResumeNameAt, kNameField));
    const int episode = FindEpisodeByName(name);
    player_link::Game game = player_link::GetGame();
    game.level = I16(m_image, kResumeLevelAt);
    // The level is played again from its start, so both scores begin at the stored value.
    game.score = game.levelStartScore = I32(m_image, kResumeScoreAt);
    game.lives = I8(m_image, kResumeLivesAt);
    game.playTime = I32(m_image, kResumeTimeAt);
    game.difficulty = I8(m_image, kResumeDifficultyAt);
    game.hintBits = U32(m_image, kResumeHintsAt);
    const char* fault = nullptr;
    if (episode < 0)
        fault = "its episode is not declared";
    else if (game.level < 0 || game.level >= episode_view::LevelCount(episode))
        fault = "its level is not in the episode";
    else if (game.lives < 0)
        fault = "its lives are negative";
    else if (game.playTime < 0)
        fault = "its play time is negative";
    else if (game.difficulty < 0 || game.difficulty >= CRecordTable::kDifficulties)
        fault = "its difficulty is not 0 to 3";
    if (fault) {
        LogPrintf("- Savefile's resumable game of \"%s\" is dropped: %s", name.c_str(), fault);
        RandomizeResumeByte();
        return false;
    }
    game.episode = episode;
    player_link::SetGame(game);
    return true;
}

// Stores the running game and writes the whole image at once. Settings and episode blocks go out
// as they stand in the image; SaveOnExit is what refreshes them.
bool CSaveFile::WriteResume()
{
    std::lock_guard lock(m_lock);
    if (!m_hasImage)
        return false;
    const player_link::Game game = player_link::GetGame();
    PutU8(m_image, kResumeMarkAt, 0x80 | (crt::Rand() & 0x7F));
    PutText(m_image, kResumeNameAt, kNameField,
            SaveFileEpisodeName(episode_view::Name(game.episode)));
    PutU16(m_image, kResumeLevelAt, std::clamp(game.level, -32768, 32767));
    // The score at the start of the level is kept, not the current one: with 5000 at the start and
    // 6200 now, the game resumes with 5000, as the level is replayed.
    PutU32(m_image, kResumeScoreAt, static_cast<uint32_t>(game.levelStartScore));
    PutU8(m_image, kResumeLivesAt, Clamp8(game.lives));
    PutU32(m_image, kResumeTimeAt, static_cast<uint32_t>(game.playTime));
    PutU8(m_image, kResumeDifficultyAt, Clamp8(game.difficulty));
    PutU32(m_image, kResumeHintsAt, game.hintBits);
    return Write();
}

// The resume fields are not touched, so a game stored by WriteResume survives the exit.
bool CSaveFile::SaveOnExit()
{
    std::lock_guard lock(m_lock);
    if (!m_hasImage)
        return false;
    PutU8(m_image, kVersionAt, WriterVersion());
    StoreSettings();
    WriteEpisodes();
    return Write();
}

// The image is not changed by a failure, so a later call can try again.
bool CSaveFile::Write()
{
    std::lock_guard lock(m_lock);
    if (!m_hasImage)
        return false;
    const std::string path = Path();
    // The path has a slash in any case, since both Path and SetFolder end the folder with one.
    const std::string folder = path.substr(0, path.find_last_of('/'));
    if (!platform::CreateDirectories(folder)) {
        LogPrintf("! Cannot open/create savefile: %s", path.c_str());
        return false;
    }
    std::string error;
    if (!ReplaceFileContents(path, m_image.data(), m_image.size(), error)) {
        LogPrintf("! Cannot open/create savefile: %s (%s)", path.c_str(), error.c_str());
        return false;
    }
    LogPrintf("+ Opened/created savefile: %s", path.c_str());
    return true;
}
