// Prototypes: declared balls and boards and script-made bricks are kept as
// named originals that the game copies into the world. Each kind has one
// process-wide list, unique by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CBall;
class CBoard;
class CBrick;
class CClock;

// The one operation of a prototype: a new copy that the caller owns (null
// when the object cannot be copied, as for the droid).
class CPrototype
{
  public:
    virtual ~CPrototype() = default;
    virtual CPrototype* Clone() const = 0;
};

// The three lists. They are filled while declarations and scripts run and
// read by the world under the scene lock; a brick prototype is replaced only
// under the scene lock too, so a pointer found under that lock stays valid
// while it is held.
std::vector<std::unique_ptr<CBall>>& BallPrototypes();
std::vector<std::unique_ptr<CBoard>>& BoardPrototypes();
std::vector<std::unique_ptr<CBrick>>& BrickPrototypes();

// The prototype of that name (names compare exactly), or null.
CBall* FindBallPrototype(const std::string& name);
CBoard* FindBoardPrototype(const std::string& name);
CBrick* FindBrickPrototype(const std::string& name);

// Keeps the brick as the prototype of its name, deleting an older prototype
// of the same name. False (and the brick deleted) for a null brick or one
// without a body.
bool AddBrickPrototype(std::unique_ptr<CBrick> brick);

// Deletes every brick prototype, then every board prototype, then every ball
// prototype, and empties the lists (at shutdown).
void FreePrototypes();

// The game time (ms) that balls, boards, the droid and bricks read: the game
// timer's, or that of the clock set here (null: the game timer again), so
// that a test can step time by hand.
double ObjectGameTime();
void SetObjectClock(const CClock* clock);
