// The clocks that animations read: the application timer and the game timer
// behind one small interface, so that a test can drive an animation with a
// clock of its own.
#pragma once

class CClock
{
  public:
    virtual ~CClock() = default;
    // Milliseconds of this clock.
    virtual double GetTime() const = 0;
};

// The application timer: textures, visuals and fades.
CClock& ApplicationClock();
// The game timer: stops with in-game pauses (the message display).
CClock& GameClock();
