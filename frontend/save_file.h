// The save file "save.tsr": the player's settings, a game that can be
// resumed, and per episode the highest level reached and the high scores.
// The whole file image is held in memory for the life of the program: read
// once when the object is made, changed in memory, written back at first
// start, on save-and-exit and at shutdown.
//
// Layout, all integers little-endian, "signed" fields two's complement:
//   header, 118 bytes:
//     0  u8   0
//     1  i8   data version of the writer (images below 120 are refused)
//     2  i8   number of episode blocks (0..127)
//     3  i8   selected episode        4  i8  difficulty setting
//     5  u8   bonus hints on (non-zero)
//     9  i8   sound volume 0..100    10  i8  music volume 0..100
//    11  f32  board sensitivity
//    35  u8   bit 7: a resumable game is stored; bits 0..6 random
//    36  50   episode name of that game, NUL-terminated (at most 49 chars)
//    86  i16  level                  88  i32 score at the start of the level
//    92  i8   lives                  93  i32 play time in ms (unaligned)
//    97  i8   difficulty             98  u32 hint bits of the game
//   (bytes 6-8, 15-34 and 102-117 are 0)
//   episode block k at 118 + k * 1012, 1012 bytes:
//     0  50   episode name, NUL-terminated (at most 49 chars)
//    50  i16  highest level reached
//    52  40 records of 24 bytes, difficulty 0 ranks 0..9 first:
//        char name[20] (NUL-padded, no terminator when 20 long), i32 score
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CSaveFile
{
  public:
    static constexpr int kHeaderSize = 118;
    static constexpr int kBlockSize = 1012;
    static constexpr int kMaxBlocks = 127;
    static constexpr int kNameField = 50;       // episode names: 49 chars and a NUL
    static constexpr int kRecordNameField = 20; // record names, unterminated when full
    static constexpr int kMinVersion = 120;     // lowest writer version an image may have

    // The one object: made by the engine's device set-up (which loads the
    // file), deleted at program exit.
    static CSaveFile& CreateInstance();
    static CSaveFile& Instance() { return CreateInstance(); }
    static void DestroyInstance();

    // Reads the file whole. A missing, short, old-version or inconsistent
    // file leaves no image (logged); Init then builds a new one.
    void Load();
    // Takes bytes as the image when they are a valid image; false (no image)
    // otherwise. why, when given, receives the reason of a refusal.
    bool TakeImage(std::vector<uint8_t> bytes, std::string* why = nullptr);
    // Whether the bytes form an image this program can use: at least the
    // header, a writer version of 120 or more, and a block count of 0..127
    // whose blocks the bytes hold.
    static bool IsValidImage(const uint8_t* data, size_t size, std::string* why = nullptr);

    // Header -> settings (player, sound and music volumes, sensitivity).
    void ApplySettings();
    // Episode blocks -> highest levels and high-score records.
    void ReadEpisodes();
    // Keeps a valid image (dropping a resumable game of an unknown
    // episode) or builds and writes a new one.
    void Init();
    // The stored game is no longer resumable (in memory).
    void RandomizeResumeByte();
    bool CanResume();
    // The resumable game -> the player. False without one, or when its values
    // do not make a game (the game is then dropped, logged).
    bool ReadResume();
    // The running game -> header, then Write. False without an image or when
    // writing fails.
    bool WriteResume();
    // Writer version, settings and episodes -> image, then Write.
    bool SaveOnExit();

    void StoreSettings();
    void WriteEpisodes();
    // Writes the episode of that list index into its block (found or made).
    void WriteEpisode(int episode);
    // Offset of the first block whose name equals the name cut to 49
    // characters, or -1.
    int FindEpisodeBlock(const std::string& name);
    // Adds a block for the name (cut to 49 characters) and answers its
    // offset. At 127 blocks the block of an episode that no longer exists is
    // reused; -1 when there is none (logged).
    int AppendEpisodeBlock(const std::string& name);
    // Writes the image into the file, replacing the old file whole. False,
    // logged, without an image or on any failure; the old file is then kept.
    bool Write();
    void FreeBuffer();

    bool HasImage();
    std::vector<uint8_t> Image();
    // The file: the per-user data folder + "saves/save.tsr"; the folder is
    // determined once, by the first read or write.
    std::string Path();
    // Tests: the folder that holds "save.tsr" (ending in '/').
    void SetFolder(const std::string& folder);

    // The writer version put into byte 1: the data version's low byte when
    // it is 120..127, else 120, so that every file written here is accepted
    // at the next start, here and by other readers of this layout.
    static int8_t WriterVersion();

  private:
    CSaveFile() = default;

    std::string BlockName(int offset) const;
    int FindEpisodeByName(const std::string& name) const;
    void ReadBlock(int offset, int episode);
    int BlockCount() const;

    std::recursive_mutex m_lock; // guards everything below; taken before the record table's
    std::vector<uint8_t> m_image;
    bool m_hasImage = false;
    std::string m_folder;
    // Episodes (names cut to 49) whose stored block has reached the record
    // table in this run; a block of any other episode is read before it is
    // written, so its stored scores are never overwritten with defaults.
    std::set<std::string> m_readBlocks;
};

// An episode name as the save file keeps it: cut to 49 characters.
std::string SaveFileEpisodeName(const std::string& name);
