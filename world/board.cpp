/*
 * Moves, resizes and draws the board, holds caught balls on it, fires its weapons and reads its
 * declarations. "def_board" stores a prototype, and "add_board" clones it and offers the clone to
 * the world as the template of one side. The body is the one source for position and width, and
 * SetPosition carries the held balls along whenever a bottom board moves. Held balls and their
 * offsets are two parallel lists that must grow and shrink together. Fire spends charges and sets
 * a shared clock; Draw later reads that clock to drop an empty weapon.
 */
#include "world/board.h"

#include "engine/audio_manager.h"
#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "world/ball.h"
#include "world/body.h"
#include "world/bonus_logos.h"
#include "world/effect_links.h"
#include "world/player.h"
#include "world/shadow_effect.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>

// Game time in ms before which Fire refuses a weapon shot. It is global, so the delay belongs to
// no single board and outlasts a board that is replaced.
std::atomic<double> g_boardFireClock{0.0};

namespace
{

const CCommand s_defBoard(CBoard::OnDefBoard, "def_board", "end_board");
const CCommand s_addBoard(CBoard::OnAddBoard, "add_board", "endline");

// Indexed by the size class 0..4; class 2 is the default.
constexpr float kWidths[5] = {93.0f, 118.0f, 143.0f, 172.0f, 200.0f};
constexpr double kResizeTime = 100.0;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr std::uint32_t kShadowColour = 0xFFFFFFFFu;
constexpr int kLaserSlot = 0;
constexpr int kCannonSlot = 1;
constexpr int kMagnetSlot = 2;

double Now()
{
    return ObjectGameTime();
}

// The y at which the board rests: 25 above the lower edge of the playfield. OnAddBoard places a
// bottom board at the same height.
float BoardLine()
{
    return static_cast<float>(World().GetPlayfieldRect().bottom) - 25.0f;
}

// A copy of a declared weapon picture; null, with a log line, when the
// content does not declare it (the weapon then works without a picture).
std::unique_ptr<CTexture> WeaponPicture(const char* textureName)
{
    if (CTexture* texture = Engine().FindTexture(textureName))
        return texture->Clone();
    LogPrintf("- CBoard: missing weapon texture \"%s\"", textureName);
    return nullptr;
}

} // namespace

// A size outside 0..4 gives the width of class 2, 143, so a bad size can't read past the table.
float CBoard::WidthOfSize(int size)
{
    return size >= 0 && size < 5 ? kWidths[size] : kWidths[2];
}

// The body must exist before Reset runs, since Reset sets its size and mass.
CBoard::CBoard() : m_body(std::make_unique<CRectBody>())
{
    Reset();
}

CBoard::~CBoard()
{
    // Effects point into this object's fields: they go while those live.
    ClearEffects();
    Engine().RemoveDrawable(this);
    m_boardTexture.reset();
    SetWeapon(kNoWeapon);
    // The world owns the held balls; marked so, it deletes them.
    for (CBall* ball : m_heldBalls) {
        ball->dead = true;
        ball->inPlay = true;
    }
}

// Sets the weapon and charges directly instead of through SetWeapon, so the logo slots stay
// untouched. Held balls, their offsets and the effects are left as they are.
void CBoard::Reset()
{
    recoil = 0.0f;
    m_boardTexture.reset();
    m_textureScale = {1.0f, 1.0f};
    size = 2;
    m_body->SetSize(kHeight, WidthOfSize(2));
    side = kBottom;
    name.clear();
    weapon = kNoWeapon;
    layer = kLayer;
    m_body->polygon.SetMass(1.0f);
    charges = 0;
    resizeCountdown = 0.0;
    m_weaponTexture.reset();
    oldWidth = newWidth = 0.0f;
}

// Read back from the body, so it gives the new width as soon as SetSize returns, even while Draw
// still shows the resize in progress.
float CBoard::Width() const
{
    return m_body->GetLargerSize();
}

float CBoard::X() const
{
    return m_body->polygon.position.x;
}

float CBoard::Y() const
{
    return m_body->polygon.position.y;
}

// SetSize runs again with the same size because the picture's scale depends on the frame width of
// the new texture.
void CBoard::SetBoardTexture(std::unique_ptr<CTexture> texture)
{
    m_boardTexture = std::move(texture);
    SetSize(size);
}

// The weapon is copied as a bare value: the clone has no weapon picture and its charges stay 0
// from Reset. The clone also starts with a fall effect, which OnAddBoard removes.
CBoard* CBoard::Clone() const
{
    auto* board = new CBoard();
    if (m_boardTexture)
        board->m_boardTexture = m_boardTexture->Clone();
    board->SetSize(size);
    board->name = name;
    board->side = side;
    board->weapon = weapon;
    board->m_body->CopyFrom(*m_body);
    // Copied after SetSize, which would otherwise rescale them from the fresh board's 143. They
    // already fit the width of the source board.
    board->m_heldOffsets = m_heldOffsets;
    for (const CBall* ball : m_heldBalls)
        board->m_heldBalls.push_back(ball->Clone());
    board->AddEffect(EffectLinks().createFallEffect(board->m_body.get(), 0xFFC8AA50u));
    return board;
}

// Changes the width at once, without animation; Grow and Shrink add that. Offsets of held balls
// scale with the width: going from 143 to 172 turns an offset of 50 into about 60. The balls
// themselves move at the next SetPosition.
bool CBoard::SetSize(int newSize)
{
    const float before = Width();
    size = newSize;
    const float width = WidthOfSize(newSize);
    m_body->SetSize(kHeight, width);
    if (before > 0.0f)
        for (float& offset : m_heldOffsets)
            offset *= width / before;
    if (m_boardTexture && m_boardTexture->FrameWidth() > 0)
        m_textureScale = {width / m_boardTexture->FrameWidth(), 1.0f};
    return true;
}

// Only the picture takes 100 ms to grow; the body has its new width immediately. The old width has
// to be read before SetSize overwrites it. At class 4 nothing changes and the result is false.
bool CBoard::Grow()
{
    if (size >= 4)
        return false;
    oldWidth = Width();
    SetSize(size + 1);
    resizeCountdown = kResizeTime;
    newWidth = Width();
    return true;
}

bool CBoard::Shrink()
{
    if (size <= 0)
        return false;
    oldWidth = Width();
    SetSize(size - 1);
    resizeCountdown = kResizeTime;
    newWidth = Width();
    return true;
}

// Recoil is a downward speed in pixels per second. Each kick adds 70 within 70..140, so from rest
// the first gives 70, the second 140 and a third changes nothing. A board still rising at -40 gets
// 70, not 30.
void CBoard::Kick()
{
    recoil = std::clamp(recoil + 70.0f, 70.0f, 140.0f);
}

// Sets the body's position and, for a bottom board, places the held balls from their stored
// offsets. Other sides leave their balls where they are.
void CBoard::SetPosition(float x, float y)
{
    if (side == kBottom) {
        const float width = Width();
        for (std::size_t i = 0; i < m_heldBalls.size(); ++i) {
            CBall* ball = m_heldBalls[i];
            // A dead ball is not moved but keeps its place in the list, so the indices of the
            // offsets still match.
            if (ball->dead)
                continue;
            const float offset = m_heldOffsets[i];
            // A ball sits lower the farther it is from the centre.
            CRigidPolygon& b = ball->Body().polygon;
            b.position.x = x + offset;
            // The ball rests on the top edge of the board. The last term lowers it by up to 2.5
            // pixels, reached at an offset of half the width.
            b.position.y = y - kHeight / 2.0f - ball->Radius() + std::fabs(offset) * 5.0f / width;
        }
    }
    m_body->polygon.position = {x, y};
}

// The vertical distance is ignored, and only a bottom board follows dx. A top board is merely kept
// inside the playfield.
void CBoard::Move(float dx, float)
{
    float x = X();
    if (side == kBottom)
        x += dx;
    if (side == kBottom || side == kTop) {
        const platform::Rect field = World().GetPlayfieldRect();
        const float half = Width() / 2.0f;
        x = std::min(x, static_cast<float>(field.right) - half);
        // The left limit is applied last, so it wins if the board is wider than the playfield.
        x = std::max(x, static_cast<float>(field.left) + half);
    }
    // A ball released elsewhere leaves the board together with its offset.
    if (!m_heldBalls.empty() && m_heldBalls.front()->inPlay) {
        // Only the front ball is looked at, so one call drops at most one released ball. Both
        // lists lose their first entry to stay in step.
        m_heldBalls.erase(m_heldBalls.begin());
        m_heldOffsets.erase(m_heldOffsets.begin());
    }
    // Held balls follow the board also while it rests on its line.
    SetPosition(x, Y());
}

void CBoard::Update(double ms)
{
    UpdateEffects(ms);
    resizeCountdown = std::max(0.0, resizeCountdown - ms);
    UpdateVertical(ms);
}

// Moves the board down by its recoil and springs it back to its line. The pull grows with the
// square of the distance: 4 pixels below the line, a 10 ms step takes the recoil from 0 to -0.8.
// The return speed is limited to 40.
void CBoard::UpdateVertical(double ms)
{
    const float line = BoardLine();
    const float y = Y();
    if (recoil == 0.0f && y == line)
        return;
    const float dt = static_cast<float>(ms / 1000.0);
    float newY = y + dt * recoil;
    float newRecoil = std::max(recoil - dt * (newY - line) * (newY - line) * 5.0f, -40.0f);
    if (newY <= line) {
        newY = line;
        // Stops the rise on arrival, so that the next call finds recoil 0 at the line and returns
        // early. A downward recoil is kept, so a kick is not lost in a step of zero length.
        if (newRecoil < 0.0f)
            newRecoil = 0.0f;
    } else if (newY > line + 4.0f) {
        // The board sinks 4 pixels at most. Its recoil ends there, and the pull above starts the
        // way back.
        newY = line + 4.0f;
        newRecoil = 0.0f;
    }
    recoil = newRecoil;
    SetPosition(X(), newY);
}

// Takes the ball out of play and stores its offset from the centre. A null or dead ball is refused
// with false, and nothing changes.
bool CBoard::CatchBall(CBall* ball)
{
    if (!ball || ball->dead)
        return false;
    ball->inPlay = false;
    CRigidPolygon& b = ball->Body().polygon;
    // Measured before the velocity is cleared, as the launch needs it.
    const float speed = std::sqrt(b.velocity.x * b.velocity.x + b.velocity.y * b.velocity.y);
    b.velocity = {0.0f, 0.0f};
    // Pulls a ball caught at the very edge inwards. With width 143 and radius 8 the reach is 71.5
    // - 4 = 67.5.
    const float reach = Width() / 2.0f - ball->Radius() / 2.0f;
    if (std::fabs(b.position.x - X()) > reach)
        b.position.x = X() + (b.position.x < X() ? -reach : reach);
    // The offset must be in its list before SetPosition runs, which reads one for each held ball.
    m_heldOffsets.push_back(b.position.x - X());
    if (side == kBottom) {
        // The speed is kept in the held ball's velocity for the launch.
        b.velocity = {0.0f, speed};
        m_heldBalls.push_back(ball);
        SetPosition(X(), Y());
        return true;
    }
    m_heldBalls.push_back(ball);
    return true;
}

// Turns the offset into a launch angle, up to 60 degrees at the edge. On an unturned board with
// half width 71.5, an offset of 35.75 gives 30 degrees; a speed of 400 becomes about (200, -346),
// up and to the right.
void CBoard::ReleaseBalls()
{
    const float half = Width() / 2.0f;
    for (CBall* ball : m_heldBalls) {
        CRigidPolygon& b = ball->Body().polygon;
        // Every side launches by the offset from its centre, up the screen
        // turned with the board.
        const float a = (b.position.x - X()) * 60.0f / half * kDegreesToRadians;
        const float theta = a + m_body->polygon.angle;
        const float speed = std::sqrt(b.velocity.x * b.velocity.x + b.velocity.y * b.velocity.y);
        b.velocity = {speed * std::sin(theta), -speed * std::cos(theta)};
        ball->inPlay = true;
    }
    m_heldBalls.clear();
    m_heldOffsets.clear();
}

// Taking the current weapon again only adds charges: 1 for magnet or laser, 10 for the cannon.
// Another type replaces the picture and starts from its own count, so charges left from the old
// weapon do not carry over.
void CBoard::SetWeapon(int type)
{
    CBonusLogos& logos = CBonusLogos::Instance();
    if (type == weapon) {
        if (type == kMagnet) {
            charges += 1;
            logos.SetCount(kMagnetSlot, charges);
        } else if (type == kLaser) {
            charges += 1;
            logos.SetCount(kLaserSlot, charges);
        } else if (type == kCannon) {
            charges += 10;
            logos.SetCount(kCannonSlot, charges);
        }
        return;
    }
    m_weaponTexture.reset();
    // The shadow follows the outline: the cannon has its own shadow image, while other types, and
    // no weapon, use the plain board's.
    if (auto* shadow = dynamic_cast<CShadowEffect*>(FindEffect("Shadow Effect"))) {
        if (CTexture* image =
                Engine().FindTexture(type == kCannon ? "shadow_cannon" : "shadow_board"))
            shadow->SetTexture(image->Entry(), static_cast<int>(image->CentreX()),
                               static_cast<int>(image->CentreY()));
    }
    int slot = -1;
    if (type == kMagnet) {
        m_weaponTexture = WeaponPicture("magnet_gen_tex");
        charges = 1;
        slot = kMagnetSlot;
    } else if (type == kLaser) {
        m_weaponTexture = WeaponPicture("laser_gen_tex");
        charges = 1;
        slot = kLaserSlot;
    } else if (type == kCannon) {
        m_weaponTexture = WeaponPicture("cannon_tex");
        if (m_weaponTexture)
            m_weaponTexture->StopAt(0);
        charges = 10;
        slot = kCannonSlot;
    }
    if (slot >= 0) {
        logos.ShowSlot(slot);
        logos.SetCount(slot, charges);
    }
    weapon = type;
}

// Held balls come first: the call releases them, spends no charge and blocks the weapon for 200
// ms, so the same press can't also shoot soon after. The magnet has no branch below, so with it
// firing does nothing but release balls.
void CBoard::Fire()
{
    if (Player().skullFlag.load() || World().IsLevelCleared())
        return;
    const double now = Now();
    if (!m_heldBalls.empty()) {
        ReleaseBalls();
        g_boardFireClock = now + 200.0;
        return;
    }
    if (charges <= 0 || now < g_boardFireClock)
        return;
    CBonusLogos& logos = CBonusLogos::Instance();
    if (weapon == kLaser) {
        AddEffect(EffectLinks().createLaserEffect(&m_body->polygon.position, Width() / 2.0f));
        // The last charge hides the logo but leaves the weapon set. Draw removes it once the 350
        // ms set below are over, so the picture stays for the last shot.
        if (--charges <= 0) {
            charges = 0;
            logos.HideSlot(kLaserSlot);
        }
        logos.SetCount(kLaserSlot, charges);
        AudioManager::Instance().PlaySound(9, X(), Y());
        g_boardFireClock = now + 350.0;
        // Together these bring the recoil to its limit of 140, whatever it was before; the cannon
        // kicks once.
        Kick();
        Kick();
        Kick();
    } else if (weapon == kCannon) {
        const float half = Width() / 2.0f;
        // One charge pays for a shot at each end of the board. The shots belong to the world, not
        // to the board's own effects.
        World().AddEffect(EffectLinks().createCannonEffect(X() - half - 3.0f, Y() - 20.0f));
        World().AddEffect(EffectLinks().createCannonEffect(X() + half + 6.0f, Y() - 20.0f));
        if (m_weaponTexture)
            m_weaponTexture->SetSequence(0);
        AudioManager::Instance().PlaySound(8, X(), Y());
        if (--charges <= 0) {
            charges = 0;
            logos.HideSlot(kCannonSlot);
        }
        logos.SetCount(kCannonSlot, charges);
        g_boardFireClock = now + 350.0;
        Kick();
    }
}

void CBoard::Draw()
{
    const std::uint32_t colour = Player().skullFlag.load() ? 0x80FFFFFFu : 0xFFFFFFFFu;
    const int x = static_cast<int>(X());
    const int y = static_cast<int>(Y());
    const float width = Width();
    // During a resize the picture moves from the old width to the new one.
    float shownWidth = width;
    if (resizeCountdown > 0.0)
        shownWidth =
            newWidth + (oldWidth - newWidth) * static_cast<float>(resizeCountdown / kResizeTime);
    if (m_boardTexture) {
        platform::Vec2 scale = m_textureScale;
        // The stored scale already fits the new width, so only the ratio of shown to real width is
        // applied.
        if (width > 0.0f)
            scale.x *= shownWidth / width;
        m_boardTexture->Draw(x, y, 0.0f, &scale, colour, nullptr, false);
    }
    const double now = Now();
    if (weapon == kCannon) {
        // The clock check keeps the empty cannon visible until the delay of its last shot has run
        // out.
        if (charges <= 0 && now >= g_boardFireClock) {
            SetWeapon(kNoWeapon);
            return;
        }
        if (m_weaponTexture) {
            // Class 0 gives 0.8 by 0.9, class 2 the plain size and class 4 1.2 by 1.1.
            platform::Vec2 scale{1.0f + (size - 2) * 0.1f, 1.0f + (size - 2) * 0.05f};
            const float h = shownWidth / 2.0f;
            m_weaponTexture->Draw(static_cast<int>(X() + h), static_cast<int>(Y() - 3.0f), 0.0f,
                                  &scale, colour, nullptr, false);
            // A negative horizontal scale mirrors the same picture for the left end.
            scale.x = -scale.x;
            m_weaponTexture->Draw(static_cast<int>(X() - h), static_cast<int>(Y() - 3.0f), 0.0f,
                                  &scale, colour, nullptr, false);
        }
    } else if (weapon == kLaser) {
        if (charges <= 0 && now >= g_boardFireClock) {
            SetWeapon(kNoWeapon);
            return;
        }
        if (m_weaponTexture) {
            // Narrowed only below class 2: 0.85 for class 1 and 0.7 for class 0.
            const platform::Vec2 scale{1.0f - std::max(0, 2 - size) * 0.15f, 1.0f};
            m_weaponTexture->Draw(x, y, 0.0f, &scale, colour, nullptr, false);
        }
    } else if (weapon == kMagnet && m_weaponTexture) {
        const platform::Vec2 scale{1.2f + (size - 2) * 0.15f, 1.2f};
        m_weaponTexture->Draw(x, y, 0.0f, &scale, colour, nullptr, false);
    }
}

// Removes the old shadow first, so repeated calls don't pile up. The effect gets pointers to the
// body's position and angle and to the texture scale, so it must not outlive the board.
void CBoard::AddShadow()
{
    RemoveEffect("Shadow Effect");
    // Static because the effect is given its address, which has to stay valid after this method
    // returns.
    static const std::uint32_t colour = kShadowColour;
    auto* shadow = new CShadowEffect(CShadowPoint{}, CShadowPoint::Of(m_body->polygon.position),
                                     &m_body->polygon.angle, &colour, &m_textureScale, this);
    if (CTexture* image = Engine().FindTexture("shadow_board"))
        shadow->SetTexture(image->Entry(), static_cast<int>(image->CentreX()),
                           static_cast<int>(image->CentreY()));
    AddEffect(shadow);
}

// Deletes the balls here and now, unlike the destructor, which only marks them dead. Clearing the
// lists leaves no pointers to them behind.
void CBoard::DeleteCaughtBalls()
{
    for (CBall* ball : m_heldBalls)
        delete ball;
    m_heldBalls.clear();
    m_heldOffsets.clear();
}

// Reads words until an empty one; unknown words are skipped. The checks come after the whole
// block, so "name" and "texture" may stand in either order. An unnamed board or a name already
// taken is logged and discarded, and the earlier prototype stays.
void CBoard::OnDefBoard(const std::string& arguments)
{
    auto board = std::make_unique<CBoard>();
    int position = 0;
    std::string word = GetNextArg(arguments, position);
    while (!word.empty()) {
        if (word == "name") {
            board->name = GetNextArg(arguments, position);
        } else if (word == "texture") {
            if (board->m_boardTexture) {
                // The log names the command "big_tex", as the content's tools
                // expect; the next word is read as a command of its own.
                LogPrintf("? CBoard \"%s\" declaration: repeated command \"big_tex\"",
                          board->name.c_str());
            } else {
                const std::string textureName = GetNextArg(arguments, position);
                if (CTexture* texture = Engine().FindTexture(textureName))
                    board->SetBoardTexture(texture->Clone());
                else
                    LogPrintf("- CBoard \"%s\" declaration error: wrong \"%s\" texture name",
                              board->name.c_str(), textureName.c_str());
            }
        }
        word = GetNextArg(arguments, position);
    }
    if (board->name.empty()) {
        LogPrintf("- CBoard declaration error: missing \"name\" command or name cannot be \"\"");
        return;
    }
    if (FindBoardPrototype(board->name)) {
        LogPrintf("- CBoard \"%s\" declaration error: redefinition", board->name.c_str());
        return;
    }
    board->ClearEffects();
    LogPrintf("+ Defined CBoard \"%s\"", board->name.c_str());
    BoardPrototypes().push_back(std::move(board));
}

// Takes the name, side, size and an optional "can_catch" in that order, as in "add_board main top
// big can_catch". A missing or unknown side means bottom, and a size other than "small" or "big"
// means class 2.
void CBoard::OnAddBoard(const std::string& arguments)
{
    int position = 0;
    const std::string boardName = GetNextArg(arguments, position);
    CBoard* prototype = FindBoardPrototype(boardName);
    if (!prototype) {
        LogPrintf("- CBoard adding error: wrong board name \"%s\"", boardName.c_str());
        return;
    }
    std::unique_ptr<CBoard> board(prototype->Clone());
    board->ClearEffects();
    const std::string sideWord = GetNextArg(arguments, position);
    board->side = sideWord == "top"     ? kTop
                  : sideWord == "right" ? kRight
                  : sideWord == "left"  ? kLeft
                                        : kBottom;
    const std::string sizeWord = GetNextArg(arguments, position);
    const int newSize = sizeWord == "small" ? 0 : sizeWord == "big" ? 4 : 2;
    if (GetNextArg(arguments, position) == "can_catch")
        board->weapon = kMagnet;
    if (board->side == kBottom) {
        const platform::Rect field = World().GetPlayfieldRect();
        board->m_body->polygon.position = {static_cast<float>(field.right / 2),
                                           static_cast<float>(field.bottom) - 25.0f};
    }
    board->SetSize(newSize);
    board->ClearEffects();
    // Copied beforehand because the board belongs to the world once it is accepted. If it is
    // refused, it still belongs to this method and is deleted below.
    const std::string added = board->name;
    CBoard* raw = board.release();
    // A side that has a template already keeps it; the new one goes silently.
    if (World().SetBoardTemplate(raw))
        LogPrintf("+ CBoard \"%s\" added", added.c_str());
    else
        delete raw;
}
