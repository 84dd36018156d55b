/*
 * Keeps the state of a game (lives, score, level, hints, play time), moves it through the level
 * flow and draws the HUD. StartLevel builds the HUD, joins the engine's draw list and loads the
 * current map; OnLevelComplete rewards a cleared level, NextLevel loads the following one,
 * LoseLife counts down and EndLevel takes the level and HUD away. A game that is won, lost or
 * cannot go on ends through EndGameTo, which posts a request and leaves the teardown to others.
 * The text lock guards the strings and the hint lock the pending hints; the two are not held
 * together.
 */
#include "world/player.h"

#include "engine/audio_manager.h"
#include "engine/clock_source.h"
#include "engine/declarations.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/font_manager.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/visual.h"
#include "engine/visual_text.h"
#include "platform/gfx_device.h"
#include "platform/ini_profile.h"
#include "world/board.h"
#include "world/bonus.h"
#include "world/bonus_logos.h"
#include "world/episodes.h"
#include "world/play_links.h"
#include "world/world.h"
#include "zrt/crt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{

const CCommand s_local(&CPlayer::OnLocal, "local", "end_local");

constexpr std::uint32_t kHudColour = 0xFFFFFFA0u;
constexpr std::uint32_t kLastLifeColour = 0xFFFF9090u;
constexpr float kHudScale = 0.5f;
constexpr float kHudX = 886.0f;

double Now()
{
    return GameClock().GetTime();
}

// The message display is drawn by the main thread under the scene lock; a
// picture is shown under it too.
void ShowPicture(const std::string& name, double ms)
{
    CScopedLock scene(Engine().SceneLock());
    CDisplay::Instance().Show(name, ms, 1);
}

std::unique_ptr<VisualText> HudText(const std::string& text, int font, float x, float y)
{
    auto t =
        std::make_unique<VisualText>(text, font, kHudColour, x, y, CPlayer::kLayer, false, false);
    t->scaleX = kHudScale;
    t->scaleY = kHudScale;
    return t;
}

std::string Format(const char* format, int a, int b = 0, int c = 0)
{
    // snprintf cuts a longer result to 63 characters and the terminator instead of writing past
    // the buffer.
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

CPlayer::CPlayer()
{
    layer = kLayer;
    // Reset leaves the difficulty and its ball speeds alone, so they get their first values from
    // the call after it.
    Reset();
    SetDifficulty(0);
}

CPlayer::~CPlayer()
{
    Reset();
    // Off the draw list before the HUD goes, because Draw uses the texts that ReleaseHud destroys.
    Engine().RemoveDrawable(this);
    ReleaseHud();
}

void CPlayer::NewGame()
{
    Reset();
}

// Puts the per-game state back to its start. Difficulty, names of difficulties, the hint switch
// and the HUD objects stay; the values Draw remembers as shown are invalidated by StartLevel, not
// here.
void CPlayer::Reset()
{
    hintBits = 0;
    milestoneFlags = 0;
    skullFlag = false;
    level = 0;
    episode = 0;
    lives = defaultLives.load();
    score = 0;
    levelStartScore = 0;
    {
        // The inner scope releases the text lock before the hint lock is taken below, so no lock
        // order between the two has to be kept.
        std::lock_guard<std::mutex> guard(m_textLock);
        m_name.clear();
    }
    levelsCleared = 0;
    levelsPlayed = 0;
    bonusesCaught = 0;
    ballsLost = 0;
    playTime = 0;
    layer = kLayer;
    std::lock_guard<std::mutex> guard(m_hintLock);
    m_pendingHints.clear();
}

void CPlayer::SetDifficulty(int value)
{
    struct Speeds {
        float min, max, start;
    };
    static constexpr Speeds kSpeeds[4] = {
        {100, 350, 180}, {200, 450, 280}, {300, 550, 380}, {300, 550, 380}};
    // A value outside 0..3 changes nothing: the old difficulty stays together with its matching
    // speeds.
    if (value < 0 || value > 3)
        return;
    difficulty = value;
    minBallSpeed = kSpeeds[value].min;
    maxBallSpeed = kSpeeds[value].max;
    startBallSpeed = kSpeeds[value].start;
}

// Longest level time in game ms that still earns the higher reward in OnLevelComplete; it must
// stay below GetGoodTime for the same difficulty, since that limit is tested first.
int CPlayer::GetPerfectTime() const
{
    static constexpr int kTimes[4] = {60000, 45000, 30000, 30000};
    return kTimes[std::clamp(difficulty.load(), 0, 3)];
}

int CPlayer::GetGoodTime() const
{
    static constexpr int kTimes[4] = {180000, 150000, 87000, 87000};
    return kTimes[std::clamp(difficulty.load(), 0, 3)];
}

void CPlayer::EndGameTo(const char* entry)
{
    // The entry is stored before the flag is raised, so that whoever sees the request already
    // finds where the game ends to.
    PlayLinks().setFrontEndEntry(entry);
    g_gameEndRequest = true;
}

// Loads a map and starts the world on it. On false the world has not been started and the caller
// has to end the game, as StartLevel and NextLevel do.
bool CPlayer::LoadLevel(const std::string& file)
{
    if (!World().Load(file)) {
        LogPrintf("- Cannot load map \"%s\"", file.c_str());
        return false;
    }
    if (!World().GetStartBall() || !World().GetBoardTemplate(CBoard::kBottom)) {
        // Without a start ball or a bottom board the level would lose a life
        // on every pass; the map is refused and its content dropped.
        LogPrintf("- Map \"%s\" has no ball or no bottom board", file.c_str());
        World().levelRunning = true;
        World().Clear();
        return false;
    }
    World().Start();
    return true;
}

// Enters the current level of the current episode: HUD first, then the time marks, the draw list
// and the map. When the level has no file or its map is refused, the game end is requested, but
// the player stays on the draw list until EndLevel.
void CPlayer::StartLevel()
{
    CreateHud();
    // No score or level equals -1, so the next Draw formats these texts anew even if their values
    // are the same as in the last game.
    m_shownScore = -1;
    m_shownLives = -1;
    m_shownLevel = -1;
    // Zero matches the "00 00 00" that CreateHud puts in a new clock text.
    m_shownSecond = 0;

    CEpisodeList& episodes = CEpisodeList::Instance();
    const int e = episode.load();
    const std::string image = episodes.GetMenuImage(e);
    if (!image.empty()) {
        if (!m_episodePicture)
            m_episodePicture = std::make_unique<VisualImage>(image, 914.0f, 478.0f, kLayer);
        // The picture takes the title's place at the same spot, so only one of them is kept.
        m_titleText.reset();
        m_episodePicture->SetImage(image);
        int w = 0, h = 0;
        m_episodePicture->GetSize(w, h);
        if (w > 0) {
            // Fits the picture to a width of 140 and keeps its proportions: 280 wide gives a scale
            // of 0.5. A width of 0 skips this and avoids the division.
            m_episodePicture->scaleX = 140.0f / static_cast<float>(w);
            m_episodePicture->scaleY = m_episodePicture->scaleX;
        }
    } else if (!m_episodePicture && !episodes.GetTitle(e).empty()) {
        if (!m_titleText)
            m_titleText = HudText(episodes.GetTitle(e), m_fontId, 914.0f, 478.0f);
        m_titleText->SetText(episodes.GetTitle(e), false);
        int w = 0, h = 0;
        m_titleText->GetSize(w, h);
        // The text is drawn at half scale, so a quarter of w is half of the drawn width and
        // centres it on 914: w = 200 puts x at 864.
        m_titleText->x = 914.0f - static_cast<float>(w) / 4.0f;
        m_titleText->y = 478.0f - static_cast<float>(h) / 4.0f;
    }

    if (m_difficultyText) {
        m_difficultyText->SetText(DifficultyName(difficulty.load()), false);
        int w = 0, h = 0;
        m_difficultyText->GetSize(w, h);
        // A short name starts at the common HUD column; a longer one is moved so that its
        // half-scale width ends at 984. For example w = 200 gives x = 884.
        m_difficultyText->x = w < 139 ? kHudX : 1024.0f - static_cast<float>(w) / 2.0f - 40.0f;
    }

    levelStartTime = static_cast<float>(Now());
    skullFlag = false;
    PlayLinks().randomizeResumeMark();
    // Set before the player joins the draw list: Draw adds the time since this mark to the play
    // time and would otherwise count the time spent between games.
    lastFrameTime = Now();
    Engine().AddDrawable(this);

    const std::string file = episodes.GetLevelName(e, level.load());
    if (file.empty()) {
        EndGameTo("MainMenu_Run");
        return;
    }
    if (!LoadLevel(file)) {
        EndGameTo("MainMenu_Run");
        return;
    }
    // Reached only with a loaded level. The bit lives in the same word as the bonus hints and is
    // cleared by Reset, so the help opens once per game and not again on later levels.
    if (hintsOn.load() && !(hintBits.load() & kHelpShownBit)) {
        PlayLinks().openHelpScreen();
        hintBits |= kHelpShownBit;
    }
}

// Gives the reward and picture for a cleared level; loading the next one is left to NextLevel. On
// difficulty 0, a level time of 50 s earns 1000, 100 s earns 500 and 200 s nothing. A level ended
// by request gets no sound or points, whatever its time.
void CPlayer::OnLevelComplete()
{
    const bool byRequest = World().endedByRequest.load();
    if (!byRequest)
        AudioManager::Instance().PlaySound(3);
    const double levelTime = Now() - levelStartTime.load();
    std::string picture;
    if (!byRequest && levelTime <= GetGoodTime()) {
        if (levelTime <= GetPerfectTime()) {
            score += 1000;
            picture = "event_perfect";
            AudioManager::Instance().PlaySound(44);
        } else {
            score += 500;
            picture = "event_well_done";
            AudioManager::Instance().PlaySound(45);
        }
    } else {
        static const char* const kPlain[3] = {"event_level_complete", "event_nice_game",
                                              "event_good_work"};
        picture = kPlain[crt::Rand() % 3];
    }
    ShowPicture(picture, 60000.0);
}

// Moves on to the following level, or ends the game as won when the episode has no more. The
// points from OnLevelComplete must be in the score by now, because it is recorded here as the new
// level's starting score.
void CPlayer::NextLevel()
{
    milestoneFlags = 0;
    levelStartTime = static_cast<float>(Now());
    skullFlag = false;
    AudioManager::Instance().StopAllChannels();
    // The game is already lost: neither the level nor the count of levels played may advance.
    if (lives.load() < 0)
        return;
    ++levelsPlayed;
    // The local copy keeps the file lookup and the episode's record on the same level number.
    const int next = ++level;
    levelStartScore = score.load();

    CEpisodeList& episodes = CEpisodeList::Instance();
    const int e = episode.load();
    const std::string file = episodes.GetLevelName(e, next);
    if (!file.empty()) {
        LogPrintf(": Next level %s", file.c_str());
        // No frame is to be rendered while the world's content is being exchanged; rendering is
        // switched on again whether the load succeeds or not.
        Engine().renderingOn = false;
        if (next > episodes.GetMaxLevel(e))
            episodes.SetMaxLevel(e, next);
        const bool loaded = LoadLevel(file);
        platform::GfxDevice* device = Engine().Device();
        LogPrintf("FREE MEMORY: %i",
                  device ? static_cast<int>(device->GetAvailableTextureMem()) : 0);
        Engine().renderingOn = true;
        if (!loaded)
            EndGameTo("MainMenu_Run");
    } else {
        AudioManager::Instance().StopMusic();
        AudioManager::Instance().PlaySound(4);
        PlayLinks().showMessagePicture("player_win_tex");
        EndGameTo("InputName_Run");
        // Undoes the step past the end, so that level names the last level played and not one
        // without a file.
        --level;
    }
    // Taken again after the load, so that loading time does not count against the perfect and good
    // times.
    levelStartTime = static_cast<float>(Now());
}

// Takes one life. Zero is still playable as the last life and the game is lost at -1: starting
// with 3, the fourth loss ends it.
void CPlayer::LoseLife()
{
    skullFlag = false;
    const int left = --lives;
    CBonusLogos::Instance().ResetSlots();
    if (left >= 0) {
        World().PlaceBoards();
        AudioManager::Instance().PlaySound(1);
        return;
    }
    // Episode flag 1 leaves out the losing sound and picture and lets the music play on; the game
    // ends to the same entry either way.
    if (!(CEpisodeList::Instance().GetFlags(episode.load()) & 1)) {
        AudioManager::Instance().StopMusic();
        AudioManager::Instance().PlaySound(2);
        PlayLinks().showMessagePicture("player_lose_tex");
    }
    EndGameTo("InputName_Run");
}

void CPlayer::EndLevel()
{
    // Adds the time since the last Draw, which no later frame will count.
    playTime += static_cast<int>(Now() - lastFrameTime.load());
    Engine().RemoveDrawable(this);
    World().Clear();
    ReleaseHud();
}

void CPlayer::OnMilestone(int type)
{
    std::string picture;
    if (type == 1 || type == 2) {
        // The types 1 and 2 double as bits, so each milestone pays once until NextLevel or Reset
        // clears the flags; a lost life does not make it available again.
        if (milestoneFlags.load() & type)
            return;
        milestoneFlags |= type;
        score += 250;
        picture = type == 1 ? "event_max_speed_reached" : "event_max_ball_count";
        AudioManager::Instance().PlaySound(type == 1 ? 47 : 46);
    }
    ShowPicture(picture, 5000.0);
}

// Queues the hint window for a bonus kind, at most once per game, to open 300 ms of game time
// later. With hints off it returns before the bit is set, so the kind can still be hinted after
// they are switched on.
void CPlayer::ScheduleBonusHint(int kind)
{
    // Kinds outside the 25 bonuses have no hint (and no bit).
    if (kind < 1 || kind > kBonusKinds || !hintsOn.load())
        return;
    const std::uint32_t bit = 1u << (kind - 1);
    // Test and set in one atomic step: when two threads report the same kind, only one sees the
    // bit clear and queues it. Kind 3, for example, uses bit value 4.
    if (hintBits.fetch_or(bit) & bit)
        return;
    std::lock_guard<std::mutex> guard(m_hintLock);
    m_pendingHints.push_back({static_cast<float>(Now() + 300.0), kind});
}

// Opens at most one due hint per call, the first in queue order; others that are due wait for the
// next call. With hints off the queue is kept as it is.
void CPlayer::ProcessPendingHints()
{
    if (!hintsOn.load())
        return;
    int kind = 0;
    {
        std::lock_guard<std::mutex> guard(m_hintLock);
        const float now = static_cast<float>(Now());
        auto due = std::find_if(m_pendingHints.begin(), m_pendingHints.end(),
                                [now](const PendingHint& h) { return h.due <= now; });
        if (due == m_pendingHints.end())
            return;
        kind = due->kind;
        m_pendingHints.erase(due);
    }
    // Outside the hint lock: opening a window suspends the physics thread.
    PlayLinks().openBonusHint(kind);
}

int CPlayer::PendingHintCount()
{
    std::lock_guard<std::mutex> guard(m_hintLock);
    return static_cast<int>(m_pendingHints.size());
}

// Makes only what is missing, so it can be called with a HUD already standing. The texts are
// placeholders that StartLevel and Draw replace.
void CPlayer::CreateHud()
{
    if (!m_fontId)
        m_fontId = CFontManager::Instance().CreateFont(HudFontName(), 50, 500);
    if (!m_scoreText)
        m_scoreText = HudText("00000000", m_fontId, kHudX, 285.0f);
    if (!m_livesText)
        m_livesText = HudText("0000", m_fontId, kHudX, 344.0f);
    if (!m_levelText)
        m_levelText = HudText("0000", m_fontId, kHudX, 530.0f);
    if (!m_difficultyText)
        m_difficultyText = HudText(DifficultyName(0), m_fontId, kHudX, 610.0f);
    if (!m_clockText)
        m_clockText = HudText("00 00 00", m_fontId, kHudX, 690.0f);
    if (!m_colon1)
        m_colon1 = HudText(":", m_fontId, 913.0f, 685.0f);
    if (!m_colon2)
        m_colon2 = HudText(":", m_fontId, 943.0f, 685.0f);
    // Without its texture the icon stays null, and Draw then leaves it out.
    if (!m_ballIcon && Engine().FindTexture("gui_ball"))
        m_ballIcon = std::make_unique<VisualImage>("gui_ball", 0.0f, 0.0f, kLayer);
    if (!m_crossIcon && Engine().FindTexture("gui_x"))
        m_crossIcon = std::make_unique<VisualImage>("gui_x", 0.0f, 0.0f, kLayer);
}

// The font id is kept, so the next CreateHud reuses the font instead of creating another.
void CPlayer::ReleaseHud()
{
    m_scoreText.reset();
    m_livesText.reset();
    m_levelText.reset();
    m_difficultyText.reset();
    m_clockText.reset();
    m_colon1.reset();
    m_colon2.reset();
    m_titleText.reset();
    m_episodePicture.reset();
    m_ballIcon.reset();
    m_crossIcon.reset();
}

// Draws the HUD and advances the play time, one frame's share per call. A text is formatted only
// when its value differs from the one shown; a copy goes to m_shown under the text lock for
// readers on other threads.
void CPlayer::Draw()
{
    const double now = Now();
    playTime += static_cast<int>(now - lastFrameTime.load());
    lastFrameTime = now;
    // Checked after the time was added, so play time runs on even when there is no HUD.
    if (!m_scoreText)
        return;

    const int s = score.load();
    if (s != m_shownScore) {
        m_shownScore = s;
        const std::string text = Format("%07i ", s);
        m_scoreText->SetText(text, false);
        std::lock_guard<std::mutex> guard(m_textLock);
        m_shown[0] = text;
    }
    m_scoreText->Draw();

    const int l = lives.load();
    if (l != m_shownLives) {
        m_shownLives = l;
        std::string text;
        // From 4 lives on the number is written, with leading blanks that leave room for the ball
        // and cross. For 1 to 3 the text stays empty and the icons below stand for the lives.
        if (l >= 4) {
            text = Format("     %i ", l);
            m_livesText->colour = kHudColour;
            m_livesText->x = kHudX;
            m_livesText->scaleX = kHudScale;
            m_livesText->scaleY = kHudScale;
        } else if (l == 0) {
            text = LastLifeText();
            m_livesText->colour = kLastLifeColour;
            m_livesText->x = lastLifeX.load();
            m_livesText->scaleX = lastLifeScaleX.load();
            m_livesText->scaleY = lastLifeScaleY.load();
        }
        m_livesText->SetText(text, false);
        std::lock_guard<std::mutex> guard(m_textLock);
        m_shown[1] = text;
    }
    m_livesText->Draw();
    int icons = 0;
    bool cross = false;
    if (l > 0 && m_ballIcon) {
        int w = 0, h = 0;
        m_ballIcon->GetSize(w, h);
        const float d = static_cast<float>(h / 2 - 4);
        const float x = m_livesText->x;
        const float y = m_livesText->y;
        if (l <= 3) {
            for (int i = 0; i < l; ++i) {
                // One ball per life, side by side: with x = 886 and an icon 20 wide, three lives
                // put them at 876, 896 and 916.
                m_ballIcon->x = static_cast<float>(static_cast<int>(x + w * i - 10));
                m_ballIcon->y = static_cast<float>(static_cast<int>(y + d));
                m_ballIcon->Draw();
                ++icons;
            }
        } else {
            m_ballIcon->x = static_cast<float>(static_cast<int>(x - 5));
            m_ballIcon->y = static_cast<float>(static_cast<int>(y + d));
            m_ballIcon->Draw();
            icons = 1;
            if (m_crossIcon) {
                m_crossIcon->x = static_cast<float>(static_cast<int>(x + 15));
                m_crossIcon->y = static_cast<float>(static_cast<int>(y + d));
                m_crossIcon->Draw();
                cross = true;
            }
        }
    }
    m_ballIcons = icons;
    m_crossDrawn = cross;

    const int lv = level.load();
    if (lv != m_shownLevel) {
        m_shownLevel = lv;
        // Levels count from 0 inside and from 1 on screen: level 0 shows as "0001 ".
        const std::string text = Format("%04i ", lv + 1);
        m_levelText->SetText(text, false);
        std::lock_guard<std::mutex> guard(m_textLock);
        m_shown[2] = text;
    }
    m_levelText->Draw();

    const int t = playTime.load();
    const int sec = t / 1000;
    // ClockText takes the text lock itself, so it has to be asked before the guard below;
    // std::mutex must not be locked twice by one thread. The empty test fills m_shown on the first
    // frame, when the second is still 0.
    if (sec != m_shownSecond || ClockText().empty()) {
        m_shownSecond = sec;
        // 3725500 ms is second 3725 and becomes "01 02 05 ". The blanks leave the places where the
        // colons are drawn.
        const std::string text = Format("%02i %02i %02i ", sec / 3600, (sec / 60) % 60, sec % 60);
        m_clockText->SetText(text, false);
        std::lock_guard<std::mutex> guard(m_textLock);
        m_shown[3] = text;
    }
    m_clockText->Draw();
    // True in the second half of each second, which makes the colons blink: 3725500 leaves 500 and
    // shows them, 3725499 does not.
    const bool colons = (t % 1000) / 500 == 1;
    m_colonsShown = colons;
    if (colons) {
        m_colon1->Draw();
        m_colon2->Draw();
    }

    if (m_difficultyText)
        m_difficultyText->Draw();
    if (m_episodePicture)
        m_episodePicture->Draw();
    if (m_titleText)
        m_titleText->Draw();
}

std::string CPlayer::GetName()
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_name;
}

void CPlayer::SetName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(m_textLock);
    m_name = name;
}

// An index outside 0..3 gives an empty string instead of reading past the table.
std::string CPlayer::DifficultyName(int d)
{
    if (d < 0 || d > 3)
        return "";
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_difficultyNames[d];
}

void CPlayer::SetDifficultyName(int d, const std::string& name)
{
    if (d < 0 || d > 3)
        return;
    std::lock_guard<std::mutex> guard(m_textLock);
    m_difficultyNames[d] = name;
}

void CPlayer::SetDefaultScoreName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(m_textLock);
    m_defaultScoreName = name;
}

std::string CPlayer::DefaultScoreName()
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_defaultScoreName;
}

std::string CPlayer::HudFontName()
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_hudFont;
}

std::string CPlayer::LastLifeText()
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_lastLifeText;
}

// This and the three getters after it return what Draw last formatted, not the current value; the
// text also outlives the HUD.
std::string CPlayer::ScoreText()
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_shown[0];
}

std::string CPlayer::LivesText()
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_shown[1];
}

std::string CPlayer::LevelText()
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_shown[2];
}

std::string CPlayer::ClockText()
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_shown[3];
}

// Reads the settings as pairs of a key and its value. An unknown key is skipped alone, so the word
// after it is taken as the next key.
void CPlayer::OnLocal(const std::string& arguments)
{
    CPlayer& p = Player();
    static const char* const kNames[4] = {"easy", "normal", "hard", "expert"};
    int pos = 0;
    for (std::string word = GetNextArg(arguments, pos); !word.empty();
         word = GetNextArg(arguments, pos)) {
        // Held while a key and its value are handled, so the fields are written directly; setters
        // such as SetDefaultScoreName would lock the same mutex again.
        std::lock_guard<std::mutex> guard(p.m_textLock);
        bool known = false;
        for (int i = 0; i < 4; ++i) {
            if (word == kNames[i]) {
                p.m_difficultyNames[i] = GetNextArg(arguments, pos);
                known = true;
            }
        }
        if (known)
            continue;
        if (word == "font") {
            p.m_hudFont = GetNextArg(arguments, pos);
        } else if (word == "default_score_name") {
            p.m_defaultScoreName = GetNextArg(arguments, pos);
        } else if (word == "last_life") {
            p.m_lastLifeText = GetNextArg(arguments, pos);
        } else if (word == "last_life_pos_x") {
            p.lastLifeX = static_cast<float>(platform::TextToInt(GetNextArg(arguments, pos)));
        } else if (word == "last_life_scale") {
            // This key takes two values, horizontal scale first; the order of the two statements
            // is the order of the words.
            p.lastLifeScaleX = static_cast<float>(std::atof(GetNextArg(arguments, pos).c_str()));
            p.lastLifeScaleY = static_cast<float>(std::atof(GetNextArg(arguments, pos).c_str()));
        }
    }
}

CPlayer& Player()
{
    // The engine first, so that it outlives the player's HUD texts.
    static CPlayer& player = []() -> CPlayer& {
        Engine();
        static CPlayer made;
        return made;
    }();
    return player;
}
