/*
 * Runs one level: it owns the bricks, balls, bonuses, boards and templates, steps them and tells
 * when the level is cleared. Load runs a map's commands, Start clones boards and start balls into
 * play and posts the script's run call, and Clear resets everything for the next map. Things
 * marked dead or taken are skipped by Update and deleted by RemoveDead. Where both locks are
 * needed, the world lock comes before the scene lock, and Clear suspends the scripts before taking
 * either.
 */
#include "world/world.h"

#include "engine/audio_manager.h"
#include "engine/clock_source.h"
#include "engine/declarations.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "engine/script_thread.h"
#include "engine/texture.h"
#include "engine/texture_manager.h"
#include "platform/gfx_device.h"
#include "platform/ini_profile.h"
#include "platform/input_devices.h"
#include "platform/input_keys.h"
#include "world/ball.h"
#include "world/barrier.h"
#include "world/board.h"
#include "world/body.h"
#include "world/bonus.h"
#include "world/bonus_logos.h"
#include "world/brick.h"
#include "world/light.h"
#include "world/player.h"
#include "world/viewport_reset.h"
#include "world/world_links.h"
#include "zrt/crt.h"
#include "zrt/engine.h"

#include <algorithm>
#include <cmath>

namespace
{

const CCommand s_levelConfig(&CWorld::OnLevelConfig, "level_config", "end_config");
const CCommand s_defLevel(&CWorld::OnDefLevel, "def_level", "end_level");

constexpr float kCentreX = 405.0f;
constexpr float kCentreY = 385.0f;
constexpr float kLevelDegreesToRadians = 0.0174533f;

// Tells the world that the level's "run" call has ended (or was dropped or
// killed), naming which Start posted it.
class CRunEndedCallback : public CCompletionCallback
{
  public:
    explicit CRunEndedCallback(int call) : m_call(call) {}
    bool OnDone() override
    {
        World().OnRunEnded(m_call);
        return true;
    }

  private:
    int m_call;
};

double GameNow()
{
    return GameClock().GetTime();
}

bool LightOn()
{
    return CLightManager::Instance().IsOn();
}

} // namespace

CWorld& World()
{
    // The engine first: statics are destroyed in reverse order of their
    // making, and the world leaves the engine's draw list when it goes.
    static CWorld& world = []() -> CWorld& {
        Engine();
        static CWorld made;
        return made;
    }();
    return world;
}

CWorld::CWorld()
    : m_viewportReset(std::make_unique<CViewportReset>()), m_barrier(std::make_unique<CBarrier>())
{
    layer = 0;
}

CWorld::~CWorld()
{
    // The engine's shutdown has cleared the level already; what a map loaded
    // without being started left behind goes here. The world's own effects
    // go first, while everything they may look at still exists.
    ClearEffects();
    DeleteAll();
    Engine().RemoveDrawable(this);
}

bool CWorld::Load(const std::string& mapName)
{
    CCommandLoader loader;
    // The new map is opened before the old level is cleared, so a map that does not open leaves
    // the running level as it was.
    if (!loader.Open(mapName, -1))
        return false;
    Clear();
    // Set after Clear, since DeleteAll empties the map name.
    m_mapName = mapName;
    LogPrintf(": Loading map");
    loader.Run();
    if (m_background) {
        // The tiling starts at a random phase: y first, then x.
        const int h = m_background->Height();
        const int w = m_background->FrameWidth();
        m_offsetY = h > 0 ? static_cast<float>(crt::Rand() % h) : 0.0f;
        m_offsetX = w > 0 ? static_cast<float>(crt::Rand() % w) : 0.0f;
    }
    LogPrintf("+ Loaded map \"%s\"", mapName.c_str());
    return true;
}

void CWorld::Start()
{
    if (levelRunning)
        return;
    WorldLinks().emptyTrailParticles();
    {
        // Everything is placed and listed before the level-running flag is
        // set: the physics thread starts stepping on that flag and must find
        // the boards and the start ball in place. The world lock comes
        // before the scene lock, as in PlaceBoards.
        CScopedLock world(m_worldLock);
        CScopedLock scene(Engine().SceneLock());
        PlaceBoards();
        for (CBall* b : m_balls)
            Engine().AddDrawable(b);
        for (CBonus* b : m_bonuses)
            Engine().AddDrawable(b);
        for (CBoard* b : m_boards)
            if (b)
                Engine().AddDrawable(b);
        Engine().AddDrawable(this);
        Engine().AddDrawable(m_viewportReset.get());
        Engine().AddDrawable(m_barrier.get());
        // The level cannot count as cleared, nor drop a random bonus, in its first 1000 ms.
        checkStart = GameNow() + 1000.0;
        nextRandomBonus = checkStart.load();
        levelRunning = true;
    }
    // Each Start gets its own number, so a late callback from an earlier level is ignored. The
    // flag is lowered before the call is posted, or a quick callback's result would be
    // overwritten.
    const int call = ++m_runCall;
    m_runEnded = false;
    CZrtEngine::Instance().SetProcessGroup(1);
    CZrtEngine::Instance().PostCall("run", new CRunEndedCallback(call), {});
    AudioManager::Instance().ResumeMusic();
}

void CWorld::PlaceBoards()
{
    // Start calls this with both locks already held, so the locks must let the same thread in
    // again.
    CScopedLock world(m_worldLock);
    CScopedLock scene(Engine().SceneLock());
    for (int side = 0; side < kSides; ++side) {
        // -101 marks a position that was not remembered. The test below accepts an x above -100,
        // so with a dead or missing board the clone stays where its template stands.
        float rememberedX = -101.0f, rememberedY = -101.0f;
        if (CBoard* live = m_boards[side]) {
            if (!live->dead) {
                rememberedX = live->X();
                rememberedY = live->Y();
            }
            // The slot is emptied with the board: a side without a template
            // (the droid's top slot) must not keep a deleted board.
            m_boards[side] = nullptr;
            delete live;
        }
        CBoard* model = m_templates[side];
        if (!model)
            continue;
        CBoard* board = model->Clone();
        if (!board)
            continue;
        m_boards[side] = board;
        if (rememberedX > -100.0f)
            board->SetPosition(rememberedX, rememberedY);
        if (CBall* start = m_startBalls[side]) {
            if (CBall* ball = start->Clone()) {
                CRigidPolygon& p = ball->Body().polygon;
                // The ball is set on the board's top edge, a quarter of the width to the right: a
                // board 80 wide at x 400 gets it at x 420. Taking the radius off y keeps it from
                // sinking in.
                p.position.x = board->X() + board->Width() / 4.0f;
                p.position.y = board->Y() - CBoard::kHeight / 2.0f - ball->Radius();
                board->CatchBall(ball);
                Engine().AddDrawable(ball);
                // For the bottom side the start slot is filled by now, so AddBall lists this clone
                // and gives it a shadow when the light is on, rather than keeping it as the start
                // ball.
                AddBall(ball);
            }
        }
        if (LightOn())
            board->AddShadow();
        Engine().AddDrawable(board);
    }
}

int CWorld::AddBrick(CBrick* brick)
{
    if (!brick)
        return -1;
    if (!brick->IsValid() || !brick->GetBody()) {
        // A brick whose array was refused has no body: it can neither
        // collide nor draw.
        LogPrintf("- Brick \"%s\" without a body is not added", brick->name.c_str());
        delete brick;
        return -1;
    }
    // Bricks and bonuses draw from the same counter, so a handle names one or the other within a
    // level.
    brick->handle = m_nextHandle++;
    if (LightOn())
        brick->AddShadow();
    m_bricks.push_back(brick);
    return brick->handle;
}

int CWorld::AddBonus(CBonus* bonus)
{
    if (!bonus)
        return -1;
    bonus->handle = m_nextHandle++;
    m_bonuses.push_back(bonus);
    Player().ScheduleBonusHint(bonus->kind);
    return bonus->handle;
}

// A ball given while the bottom start slot is empty becomes the start ball that PlaceBoards
// clones, and is not listed in m_balls. Later balls go into the list. The world owns the ball in
// both cases, and DeleteAll deletes it.
bool CWorld::AddBall(CBall* ball)
{
    if (!ball)
        return true;
    if (!m_startBalls[CBoard::kBottom]) {
        ball->ClearEffects();
        m_startBalls[CBoard::kBottom] = ball;
        return true;
    }
    if (LightOn())
        ball->AddShadow();
    m_balls.push_back(ball);
    return true;
}

// False leaves the board with the caller. When the side already has a template, the refused board
// has still lost its effects, as they are cleared before the slot is looked at.
bool CWorld::SetBoardTemplate(CBoard* board)
{
    if (!board || board->side < 0 || board->side >= kSides)
        return false;
    board->ClearEffects();
    if (m_templates[board->side])
        return false;
    m_templates[board->side] = board;
    return true;
}

CBoard* CWorld::GetBoard(int side) const
{
    return side >= 0 && side < kSides ? m_boards[side] : nullptr;
}

// Takes ownership, so a board for a side out of range is deleted. The slot is changed before the
// old board goes, so it does not point at a board being destroyed.
void CWorld::SetBoard(int side, CBoard* board)
{
    if (side < 0 || side >= kSides) {
        delete board;
        return;
    }
    CBoard* old = m_boards[side];
    m_boards[side] = board;
    delete old;
}

CBoard* CWorld::GetBoardTemplate(int side) const
{
    return side >= 0 && side < kSides ? m_templates[side] : nullptr;
}

void CWorld::AddBarrier()
{
    if (m_barrierCount >= kMaxBarrierLines)
        return;
    CBonusLogos::Instance().ShowSlot(CBonusLogos::kBarrier);
    const int lines = ++m_barrierCount;
    CBonusLogos::Instance().SetCount(CBonusLogos::kBarrier, lines);
}

void CWorld::SetSensitivity(float value)
{
    m_sensitivity = std::clamp(value, 0.5f, 3.0f);
}

// Sums mouse, game pads and keyboard into one movement. Mouse counts are taken as they come, while
// pads and keys give a speed and are multiplied by the real time passed.
void CWorld::ReadPointer(double realMs)
{
    double dx = 0.0, dy = 0.0;
    CEngine& engine = Engine();
    if (platform::MouseDevice* mouse = engine.Mouse()) {
        platform::MouseState state;
        mouse->GetState(state);
        dx = state.x;
        dy = state.y;
    }
    const double r = realMs;
    for (platform::GameDevice* pad : engine.GameDevices()) {
        pad->Poll();
        platform::JoystickState state;
        pad->GetState(state);
        // A reading of 32767.5 is the middle and gives 0; 65535 over 16 ms gives (2 - 1) · 16 ·
        // 0.5 = 8. The sum is cut toward zero after each pad, so a slight tilt may add nothing.
        dx = std::trunc(dx + (state.x / 32767.5 - 1.0) * r * 0.5);
        dy = std::trunc(dy + (state.y / 32767.5 - 1.0) * r * 0.5);
    }
    if (platform::KeyboardDevice* keyboard = engine.Keyboard()) {
        platform::KeyboardState keys{};
        keyboard->GetState(keys);
        auto down = [&keys](int key) { return (keys[static_cast<std::size_t>(key)] & 0x80) != 0; };
        if (down(platform::DIK_RIGHT))
            dx = std::trunc(dx + 0.5 * r);
        if (down(platform::DIK_LEFT))
            dx = std::trunc(dx - 0.5 * r);
        if (down(platform::DIK_UP))
            dy = std::trunc(dy - 0.5 * r);
        if (down(platform::DIK_DOWN))
            dy = std::trunc(dy + 0.5 * r);
    }
    const double sensitivity = m_sensitivity.load();
    pointerDx = static_cast<int>(std::trunc(dx * sensitivity));
    pointerDy = static_cast<int>(std::trunc(dy * sensitivity));
}

// Input is read first, so the bottom board moves by the values of the same step. Dead things stay
// in their lists until RemoveDead, which keeps the indices below valid while the loops run.
void CWorld::Update(double gameMs, double realMs)
{
    ReadPointer(realMs);
    UpdateEffects(gameMs);
    CLightManager::Instance().StepPath(gameMs);

    // Indices, not iterators: a step may add bricks, balls or bonuses.
    bool clearingDone = false;
    for (std::size_t i = 0; i < m_bricks.size(); ++i) {
        CBrick* brick = m_bricks[i];
        if (brick->dead)
            continue;
        // While the level is being cleared, at most one brick that is not fixed is destroyed per
        // step, so the wall goes bit by bit. Indestructible ones go as by damage, the others at
        // once.
        if (brickClearing && !clearingDone && !(brick->flags & CBrick::kFixed)) {
            clearingDone = true;
            brick->SetBonusEffect(0);
            brick->Destroy(brick->flags & CBrick::kIndestructible ? CBrick::kByDamage
                                                                  : CBrick::kAtOnce);
        }
        brick->Update(gameMs);
    }

    for (std::size_t i = 0; i < m_balls.size(); ++i) {
        CBall* ball = m_balls[i];
        if (ball->dead)
            continue;
        if (!ball->inPlay) {
            ball->UpdateEffects(gameMs);
            continue;
        }
        CRigidPolygon& p = ball->Body().polygon;
        // The ball counts once its lower edge, y plus radius, reaches the barrier. Asking for a
        // downward velocity as well keeps a ball that was just turned back, but still overlaps the
        // line, from using up a second line in the next step.
        if (m_barrierCount > 0 && p.velocity.y > 0.0f &&
            static_cast<float>(CBarrier::kY) - p.position.y - ball->Radius() <= 0.0f) {
            // The barrier sends a falling ball back up and loses a line.
            AudioManager::Instance().PlaySound(37, p.position.x, p.position.y);
            const int lines = --m_barrierCount;
            if (lines == 0) {
                AudioManager::Instance().PlaySound(38, p.position.x, p.position.y);
                CBonusLogos::Instance().HideSlot(CBonusLogos::kBarrier);
            }
            CBonusLogos::Instance().SetCount(CBonusLogos::kBarrier, lines);
            p.velocity.y = -p.velocity.y;
        }
        ball->Update(gameMs);
    }

    // Bonuses fall in real time, so they keep falling while the world slows
    // down at the end of a level.
    for (std::size_t i = 0; i < m_bonuses.size(); ++i) {
        if (!m_bonuses[i]->taken)
            m_bonuses[i]->Update(realMs);
    }

    if (CBoard* bottom = m_boards[CBoard::kBottom]; bottom && !bottom->dead)
        bottom->Move(static_cast<float>(pointerDx), static_cast<float>(pointerDy));
    for (CBoard* board : m_boards) {
        if (board && !board->dead)
            board->Update(gameMs);
    }
    OnUpdate();
}

// Bricks pay their points here, on removal, so those that DeleteAll deletes add nothing to the
// score. Erasing shifts the lists, so this must not run inside a loop over them.
void CWorld::RemoveDead()
{
    std::erase_if(m_bricks, [](CBrick* b) {
        if (!b->dead)
            return false;
        Player().AddScore(b->points);
        delete b;
        return true;
    });
    std::erase_if(m_balls, [](CBall* b) {
        if (!b->dead)
            return false;
        delete b;
        return true;
    });
    std::erase_if(m_bonuses, [](CBonus* b) {
        if (!b->taken)
            return false;
        delete b;
        return true;
    });
    for (CBoard*& board : m_boards) {
        if (board && board->dead) {
            CBoard* dead = board;
            board = nullptr;
            delete dead;
        }
    }
}

void CWorld::OnRunEnded(int call)
{
    if (call == m_runCall.load())
        m_runEnded = true;
}

bool CWorld::CheckLevelCleared()
{
    const double now = GameNow();
    if (checkStart != 0.0 && now < checkStart)
        return false;
    // Stays true until Clear, so the counter below goes up once per level.
    if (levelCleared)
        return true;
    // The level's bricks come from its "run" script, which a busy script
    // thread may start only after the first second: until it has ended the
    // level holds no bricks yet, not none left.
    if (checkStart != 0.0 && !m_runEnded.load() && now < checkStart + kRunWaitMs)
        return false;
    int left = 0;
    {
        CScopedLock scene(Engine().SceneLock());
        for (CBrick* b : m_bricks) {
            // Four needed bricks are as good as forty here, since the bonus asks for 1 to 3 and
            // clearing for 0, so the count stops there.
            if (!(b->flags & CBrick::kNotNeeded) && ++left > 3)
                break;
        }
        // Each check that gets this far has a chance of 1 in 50, and a bonus that falls keeps the
        // next one at least 4000 ms away.
        if (now > nextRandomBonus && left >= 1 && left <= 3 && crt::Rand() % 50 == 0) {
            // A last few bricks that will not go: now and then a nextlevel
            // bonus falls from the top.
            const float x = static_cast<float>(m_playfield.right - m_playfield.left - 40) *
                                static_cast<float>((crt::Rand() % 100) / 100.0) +
                            static_cast<float>(m_playfield.left + 20);
            AddBonus(new CBonus(kBonusNextLevel, x, 100.0f));
            nextRandomBonus = now + 4000.0;
        }
        if (left == 0)
            ++Player().levelsCleared;
    }
    if (left == 0)
        levelCleared = true;
    return left == 0;
}

void CWorld::DeleteAll()
{
    for (CBrick* b : m_bricks)
        delete b;
    m_bricks.clear();
    for (CBonus* b : m_bonuses)
        delete b;
    m_bonuses.clear();
    for (int side = 0; side < kSides; ++side) {
        delete m_startBalls[side];
        m_startBalls[side] = nullptr;
        CBoard* board = m_boards[side];
        m_boards[side] = nullptr;
        delete board;
        if (CBoard* model = m_templates[side]) {
            m_templates[side] = nullptr;
            model->DeleteCaughtBalls();
            delete model;
        }
    }
    // Boards mark the balls they held dead; every ball goes now.
    for (CBall* b : m_balls)
        delete b;
    m_balls.clear();
    m_mapName.clear();
    if (m_background) {
        // The entry is reached through the texture, so it is released before the texture goes.
        CTextureManager::Instance().ReleaseEntry(m_background->Entry());
        m_background.reset();
    }
    m_offsetX = 0.0f;
    m_offsetY = 0.0f;
}

bool CWorld::Clear()
{
    if (!levelRunning)
        return false;
    // Lowered before anything is taken apart, as the physics thread steps on this flag; a second
    // Clear then returns at once.
    levelRunning = false;
    // Scripts stop before the locks are taken: the script thread may be
    // waiting for the scene lock inside its step.
    CScriptThread::Instance().Suspend();
    {
        CScopedLock world(m_worldLock);
        CScopedLock scene(Engine().SceneLock());
        CBonusLogos::Instance().ResetSlots();
        WorldLinks().emptyPieces();
        CDisplay::Instance().Clear();
        worldFlags = 0;
        m_barrierCount = 0;
        levelCleared = false;
        brickClearing = false;
        ClearEffects();
        m_nextHandle = 1;
        rotationSpeed = 0.0f;
        levelFlags = 0;
        phasing = 0;
        offsetX = 0.0f;
        offsetY = 0.0f;
        endedByRequest = false;
        // Defaults for the next map: level_config changes just what a map names, and Load clears
        // before it runs the map's commands, so the rest keeps these values.
        m_tiled = true;
        rotationCentreX = kCentreX;
        rotationCentreY = kCentreY;
        DeleteAll();
        // After the bricks: the light's reset removes the silhouettes their
        // shadows draw with.
        CLightManager::Instance().Reset();
        Engine().RemoveDrawable(this);
        Engine().RemoveDrawable(m_viewportReset.get());
        Engine().RemoveDrawable(m_barrier.get());
    }
    // The run-time's process lock is never taken inside the scene lock.
    CZrtEngine::Instance().KillAllProcesses();
    CZrtEngine::Instance().DeleteFunction("main");
    // Start posts run by name, so the old map's script is removed lest the next level start it.
    CZrtEngine::Instance().DeleteFunction("run");
    CScriptThread::Instance().Activate();
    return true;
}

void CWorld::Draw()
{
    // Everything drawn after the world below layer 100 stays inside the
    // playfield: the device turns this viewport into a scissor.
    if (platform::GfxDevice* device = Engine().Device()) {
        platform::Viewport vp;
        vp.x = static_cast<std::uint32_t>(m_playfield.left);
        vp.y = static_cast<std::uint32_t>(m_playfield.top);
        vp.width = static_cast<std::uint32_t>(m_playfield.right - m_playfield.left);
        vp.height = static_cast<std::uint32_t>(m_playfield.bottom - m_playfield.top);
        vp.minZ = 0.0f;
        vp.maxZ = 1.0f;
        device->SetViewport(vp);
    }
    if (!m_background)
        return;
    if (!m_tiled) {
        m_background->Draw(0, 0, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false);
        return;
    }
    const int w = m_background->FrameWidth();
    const int h = m_background->Height();
    if (w <= 0 || h <= 0)
        return;
    // Tiling starts up to one tile outside the top left corner: with h 128 and an offset of 40 the
    // rows begin at -40, 88, 216 and so on. The loops run past the far edges, where the viewport
    // cuts the pictures off.
    for (int y = static_cast<int>(-m_offsetY); y < m_playfield.bottom + h; y += h) {
        for (int x = static_cast<int>(-m_offsetX); x < m_playfield.right + w; x += w)
            m_background->Draw(x, y, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false);
    }
}

// Reads word by word until none is left and skips words it does not know. Values come from one
// moving position, so x and y are read in statements of their own to fix their order.
void CWorld::OnLevelConfig(const std::string& arguments)
{
    CWorld& world = World();
    int pos = 0;
    auto nextInt = [&] { return platform::TextToInt(GetNextArg(arguments, pos)); };
    for (std::string word = GetNextArg(arguments, pos); !word.empty();
         word = GetNextArg(arguments, pos)) {
        if (word == "non_tiled_back") {
            world.m_tiled = false;
        } else if (word == "background") {
            const std::string name = GetNextArg(arguments, pos);
            // The name has been read by now even if it is refused, so it is not mistaken for the
            // next word. The first background stays.
            if (world.m_background) {
                LogPrintf("- Background declaration error: already defined background");
            } else if (CTexture* t = Engine().FindTexture(name)) {
                world.m_background = t->Clone();
                LogPrintf("+ Added \"%s\" background", name.c_str());
            } else {
                LogPrintf("- Background declaration error: wrong texture name \"%s\"",
                          name.c_str());
            }
        } else if (word == "rotation_speed") {
            world.rotationSpeed = static_cast<float>(nextInt()) * kLevelDegreesToRadians;
        } else if (word == "rotation_center") {
            world.rotationCentreX = static_cast<float>(nextInt());
            world.rotationCentreY = static_cast<float>(nextInt());
        } else if (word == "stationary") {
            world.levelFlags |= kLevelStationary;
        } else if (word == "non_stationary") {
            world.levelFlags &= ~kLevelStationary;
        } else if (word == "phasing") {
            world.phasing = nextInt();
        } else if (word == "offset") {
            world.offsetX = static_cast<float>(nextInt());
            world.offsetY = static_cast<float>(nextInt());
        }
    }
}

void CWorld::OnDefLevel(const std::string& arguments)
{
    CWorld& world = World();
    const std::string directory = g_fileSystem.GetCurrentDir();
    int pos = 0;
    for (std::string word = GetNextArg(arguments, pos); !word.empty();
         word = GetNextArg(arguments, pos)) {
        // The directory is put straight in front of the word, so it must bring its own separator
        // at the end. DeleteAll leaves this list alone, so it lasts from map to map.
        world.m_levels.push_back(directory + word);
        LogPrintf("+ Added level \"%s\"", world.m_levels.back().c_str());
    }
}
