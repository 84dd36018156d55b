// The world: the level being played. It owns the balls, boards, bricks and
// falling bonuses of the current level, loads a level from its map file,
// puts everything on the draw list when the level starts, steps every object
// once per physics step, removes what died and says when the level is
// cleared. As the lowest drawable it narrows drawing to the playfield and
// draws the level's background; CViewportReset (layer 100) opens the full
// screen again above the playfield layers.
//
// Threads: Update, RemoveDead and the collision passes run on the physics
// thread inside its scene-locked batch; CheckLevelCleared, Start, Clear and
// PlaceBoards take the scene lock themselves (PlaceBoards and Clear after the
// world lock); script functions that touch the lists take the scene lock.
// The flags below are atomics that other threads read without a lock.
#pragma once

#include "engine/game_object.h"
#include "engine/locks.h"
#include "platform/gfx_types.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CBall;
class CBarrier;
class CBoard;
class CBonus;
class CBrick;
class CTexture;
class CViewportReset;

class CWorld : public CGameObject
{
  public:
    static constexpr int kSides = 4;
    static constexpr int kMaxBarrierLines = 5;
    // Bit 0 of the world flags: the mad-reflections effect is running.
    static constexpr int kFlagMadReflections = 0x1;
    // Level flag of "stationary".
    static constexpr int kLevelStationary = 0x40;

    CWorld();
    // Clears the level, then deletes what it still owns.
    ~CWorld() override;
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    // Runs the map file: false, with nothing changed, when it cannot be
    // opened. Otherwise the world is cleared first and filled by the file's
    // commands.
    bool Load(const std::string& mapName);
    // Starts the loaded level: boards and the start ball are placed and every
    // object joins the draw list before the level-running flag is set, then
    // the script function "run" is posted. Nothing when running already.
    void Start();
    // Empties the world; false when no level is running.
    bool Clear();
    // One step: game ms for the objects, real ms for the falling bonuses.
    void Update(double gameMs, double realMs);
    // Scores and deletes dead bricks; deletes dead balls, taken bonuses and
    // dead boards.
    void RemoveDead();
    // Whether every brick that counts is gone (never in the first 1000 ms);
    // may drop a nextlevel bonus while 1 to 3 such bricks are left.
    bool CheckLevelCleared();
    // Clones the boards of the templates (keeping the place of a live board)
    // and puts a copy of the start ball on the bottom board.
    void PlaceBoards();

    // Each returns the new object's handle (bricks and bonuses share one
    // count) and takes ownership. A brick whose content was refused (no
    // body) is logged and deleted at once, and the answer is -1: a caller
    // must not touch it after a -1.
    int AddBrick(CBrick* brick);
    int AddBonus(CBonus* bonus);
    // The first ball with an empty start-ball slot becomes the start ball;
    // the others play. Takes ownership; always true.
    bool AddBall(CBall* ball);
    // Keeps the board as its side's template; false (the caller keeps it)
    // when that side has one already.
    bool SetBoardTemplate(CBoard* board);
    // One more barrier line, at most 5.
    void AddBarrier();
    void SetSensitivity(float value);
    float GetSensitivity() const { return m_sensitivity.load(); }
    void GetPlayfieldRect(platform::Rect& out) const { out = m_playfield; }
    platform::Rect GetPlayfieldRect() const { return m_playfield; }

    void Draw() override;
    // Called at the end of each Update; does nothing.
    virtual void OnUpdate() {}

    // The lists, read and changed under the scene lock. The world owns
    // every object in them.
    const std::vector<CBall*>& Balls() const { return m_balls; }
    const std::vector<CBrick*>& Bricks() const { return m_bricks; }
    const std::vector<CBonus*>& Bonuses() const { return m_bonuses; }
    CBoard* GetBoard(int side) const;
    // Puts the board into the side's slot (the droid bonus), deleting the one
    // there. Takes ownership.
    void SetBoard(int side, CBoard* board);
    CBoard* GetBoardTemplate(int side) const;
    CBall* GetStartBall() const { return m_startBalls[0]; }
    int GetBarrierCount() const { return m_barrierCount.load(); }
    const std::vector<std::string>& LevelList() const { return m_levels; }
    const std::string& MapName() const { return m_mapName; }
    CTexture* Background() const { return m_background.get(); }
    bool IsTiled() const { return m_tiled; }
    platform::Vec2 BackgroundOffset() const { return {m_offsetX, m_offsetY}; }

    bool IsLevelRunning() const { return levelRunning.load(); }
    bool IsLevelCleared() const { return levelCleared.load(); }

    // Taken by PlaceBoards, Clear and the play state's board fire, before the
    // scene lock.
    CCriticalSection& WorldLock() { return m_worldLock; }

    // Pointer movement of the current step, from the player's controls.
    int pointerDx = 0;
    int pointerDy = 0;

    std::atomic<bool> levelRunning{false};
    std::atomic<bool> levelCleared{false};
    // The level was ended by the nextlevel bonus or a script (no par-time
    // award).
    std::atomic<bool> endedByRequest{false};
    // Set by the play state's cheat key: one brick is destroyed per step.
    std::atomic<bool> brickClearing{false};
    std::atomic<int> worldFlags{0};

    // Values of "level_config" that only the world keeps.
    float rotationSpeed = 0.0f; // radians
    float rotationCentreX = 405.0f;
    float rotationCentreY = 385.0f;
    int levelFlags = 0;
    int phasing = 0;
    float offsetX = 0.0f;
    float offsetY = 0.0f;

    // Game time before which no level counts as cleared, and after which
    // the random nextlevel bonus may drop.
    std::atomic<double> checkStart{0.0};
    // How long after the check start a level whose "run" has not ended yet
    // is still not counted cleared by its bricks (a run that never ends).
    static constexpr double kRunWaitMs = 4000.0;
    // Whether the "run" call posted by the last Start has ended (it makes
    // the level's bricks). Called with the call's number when it ends.
    bool RunEnded() const { return m_runEnded.load(); }
    void OnRunEnded(int call);
    std::atomic<double> nextRandomBonus{0.0};

    // "level_config" ... "end_config" and "def_level" ... "end_level".
    static void OnLevelConfig(const std::string& arguments);
    static void OnDefLevel(const std::string& arguments);

  private:
    void ReadPointer(double realMs);
    // Deletes every object, the background and the level values.
    void DeleteAll();

    CCriticalSection m_worldLock;
    std::atomic<int> m_runCall{0};
    std::atomic<bool> m_runEnded{true};
    std::vector<CBall*> m_balls;
    CBoard* m_boards[kSides] = {};
    std::vector<CBrick*> m_bricks;
    std::vector<CBonus*> m_bonuses;
    std::vector<std::string> m_levels;
    int m_nextHandle = 1;
    bool m_tiled = true;
    std::string m_mapName;
    std::unique_ptr<CTexture> m_background;
    std::unique_ptr<CViewportReset> m_viewportReset;
    std::unique_ptr<CBarrier> m_barrier;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    platform::Rect m_playfield{10, 10, 800, 760};
    CBoard* m_templates[kSides] = {};
    // One start ball per side; AddBall fills only the bottom one.
    CBall* m_startBalls[kSides] = {};
    std::atomic<int> m_barrierCount{0};
    std::atomic<float> m_sensitivity{1.5f};
};

// The one world, made on first use. It makes the engine first, so that the
// engine outlives it: the world leaves the engine's draw list when destroyed.
CWorld& World();
