// The player's game: score, lives, episode and level, difficulty with the
// ball speeds it implies, par times, counters, bonus hints and milestone
// awards. It drives the level flow (start a level, reward a cleared one, go
// on to the next or end the game, take a life) and draws the HUD texts
// beside the playfield (layer 155).
//
// Threads: OnLevelComplete, NextLevel and LoseLife run on the physics thread
// between its batches, StartLevel on the main thread for a game's first
// level; Draw and ProcessPendingHints on the main thread. The numbers are
// atomics read by every thread; the strings take the text lock and the
// pending hints their own lock (both leaf locks).
#pragma once

#include "engine/drawable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class VisualImage;
class VisualText;

class CPlayer : public CDrawable
{
  public:
    static constexpr int kLayer = 155;
    static constexpr int kDefaultLives = 3;
    // Hint bit of the help screen (the bonus kinds use bits 0 to 24).
    static constexpr std::uint32_t kHelpShownBit = 0x2000000u;

    CPlayer();
    // Resets the game, leaves the draw list and frees the HUD.
    ~CPlayer() override;
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // A new game: Reset.
    void NewGame();
    // Counters, score, level, episode, hints and flags back to a new game's
    // values; lives = default lives.
    void Reset();
    // 0 easy, 1 normal, 2 hard, 3 expert: the ball speeds of that level;
    // other values change nothing.
    void SetDifficulty(int difficulty);
    // Par times of the difficulty, game ms: +1000 within the perfect time,
    // +500 within the good time.
    int GetPerfectTime() const;
    int GetGoodTime() const;
    void AddScore(int points) { score += points; }
    void SetSkullFlag() { skullFlag = true; }

    // Level flow.
    void StartLevel();
    void OnLevelComplete();
    void NextLevel();
    void LoseLife();
    void EndLevel();

    // Type 1: maximum ball speed reached; 2: maximum ball count reached.
    // Each is rewarded once per level.
    void OnMilestone(int type);
    // Schedules the hint of a bonus kind (1..25) once per game, 300 ms ahead.
    void ScheduleBonusHint(int kind);
    // Opens the first due hint window (main thread, once per frame).
    void ProcessPendingHints();
    int PendingHintCount();

    void CreateHud();
    void ReleaseHud();
    void Draw() override;

    float GetMaxBallSpeed() const { return maxBallSpeed.load(); }
    float GetMinBallSpeed() const { return minBallSpeed.load(); }
    float GetStartBallSpeed() const { return startBallSpeed.load(); }

    // Texts, under the text lock.
    std::string GetName();
    void SetName(const std::string& name);
    std::string DifficultyName(int difficulty);
    void SetDifficultyName(int difficulty, const std::string& name);
    std::string DefaultScoreName();
    void SetDefaultScoreName(const std::string& name);
    std::string HudFontName();
    std::string LastLifeText();
    // The HUD's current texts (tests and the save file's view of the HUD).
    std::string ScoreText();
    std::string LivesText();
    std::string LevelText();
    std::string ClockText();
    bool ColonsShown() const { return m_colonsShown.load(); }
    int BallIconsDrawn() const { return m_ballIcons.load(); }
    bool CrossDrawn() const { return m_crossDrawn.load(); }

    // "local" ... "end_local".
    static void OnLocal(const std::string& arguments);

    std::atomic<int> milestoneFlags{0};
    std::atomic<double> lastFrameTime{0.0};
    std::atomic<float> levelStartTime{0.0f};
    std::atomic<int> levelStartScore{0};
    std::atomic<int> score{0};
    std::atomic<int> level{0};
    std::atomic<int> episode{0};
    std::atomic<int> lives{kDefaultLives};
    std::atomic<int> levelsCleared{0};
    std::atomic<int> levelsPlayed{0};
    std::atomic<int> bonusesCaught{0};
    std::atomic<int> ballsLost{0};
    std::atomic<int> playTime{0}; // ms
    std::atomic<int> difficulty{0};
    std::atomic<float> maxBallSpeed{350.0f};
    std::atomic<float> minBallSpeed{100.0f};
    std::atomic<float> startBallSpeed{180.0f};
    std::atomic<int> defaultLives{kDefaultLives};
    std::atomic<int> chosenEpisode{1};
    std::atomic<int> difficultySetting{0};
    std::atomic<bool> skullFlag{false};
    std::atomic<std::uint32_t> hintBits{0};
    std::atomic<bool> hintsOn{true};
    std::atomic<float> lastLifeX{886.0f};
    std::atomic<float> lastLifeScaleX{0.5f};
    std::atomic<float> lastLifeScaleY{5.0f};

  private:
    struct PendingHint {
        float due;
        int kind;
    };
    // Ends the game to the front-end entry (no picture): a level that cannot
    // be played.
    void EndGameTo(const char* entry);
    // Loads the level of the current index and starts it; false (logged)
    // when the map does not load or leaves no ball or bottom board.
    bool LoadLevel(const std::string& file);

    std::mutex m_textLock; // leaf: guards the strings below
    std::string m_name;
    std::string m_hudFont = "Arial";
    std::string m_difficultyNames[4]; // "local" block
    std::string m_defaultScoreName = "Player";
    std::string m_lastLifeText = "LAST LIFE";
    std::string m_shown[4]; // score, lives, level, clock texts

    std::mutex m_hintLock; // leaf: guards the pending hints
    std::vector<PendingHint> m_pendingHints;

    // HUD, made and drawn on the main thread (StartLevel of later levels
    // runs on the physics thread: the HUD exists by then).
    std::unique_ptr<VisualText> m_scoreText, m_livesText, m_levelText, m_difficultyText,
        m_clockText, m_colon1, m_colon2, m_titleText;
    std::unique_ptr<VisualImage> m_episodePicture, m_ballIcon, m_crossIcon;
    int m_fontId = 0;
    int m_shownScore = -1, m_shownLives = -1, m_shownLevel = -1, m_shownSecond = 0;
    std::atomic<bool> m_colonsShown{false};
    std::atomic<int> m_ballIcons{0};
    std::atomic<bool> m_crossDrawn{false};
};

// The one player, made on first use.
CPlayer& Player();
