// The collision half of a physics step: balls against bricks, balls against
// boards, falling bonuses against the bottom board and moving bricks against
// each other. Each pass decides what a contact means for the game (damage,
// destruction, sounds, sparks, a caught ball, an applied bonus) and posts the
// script handlers that bricks name.
//
// Threads: the physics thread runs them inside its batch, under the scene
// lock; posting a handler takes only the run-time's queue lock.
#pragma once

#include "zrt/system_function.h"

// The completion object of every handler call these passes post: nothing to
// do when the call ends; the run-time deletes it with the call.
class CCollisionCallDone : public CCompletionCallback
{
  public:
    bool OnDone() override { return true; }
};

// The four passes in their order.
void PhysicsStep();
void CollideBallsWithBricks();
void CollideBallsWithBoards();
void CollideBonusesWithBoard();
void CollideBricksWithBricks();
