#include "frontend/state_requests.h"

#include "engine/engine.h"
#include "engine/game_state.h"
#include "frontend/menu_state.h"

bool ApplyStateRequests()
{
    const int joystick = g_useJoystickRequest.exchange(-1);
    if (joystick >= 0)
        Engine().UseGameDevices(joystick != 0);
    if (!g_exitToMenuRequest.exchange(false))
        return false;
    // Leaving a game always lands in the main menu, whatever front-end entry
    // the last game left behind (at first that is still the logo sequence).
    SetFrontEndEntry("MainMenu_Run");
    SetGameState(new CMenuState);
    return true;
}
