// The player's options kept in game.ini: read at start, written back at exit.
#pragma once

#include <string>
#include <string_view>

namespace Loki
{
template <class T> struct CreateUsingNew;
}

class CSettings
{
  public:
    // The one settings object, made on first use. Use after its destruction at
    // program exit is refused by its holder (it throws Loki's
    // "Dead Reference Detected").
    static CSettings& Instance();

    // Reads the six keys of section "init" (values of up to 511 characters);
    // a missing file or key gives the defaults. Always true.
    bool Load(const std::string& iniPath);
    // Writes the six keys into section "init", keeping everything else in the
    // file. Always true, as the game treats it; a failed write leaves the old
    // file whole.
    bool Save(const std::string& iniPath);

    bool dithering = true;
    bool useKeyboard = true;
    bool useJoystick = false; // true once game.ini has been read (its default is "true")
    bool noSounds = false;
    int colourDepth = 32; // 0 ("default"), 16 or 32
    int adapter = 0;

  private:
    friend struct Loki::CreateUsingNew<CSettings>;
    CSettings() = default;
    ~CSettings() = default;
};

// "true" or "false".
const char* BoolToString(bool value);

// How game.ini switches read: on exactly when the text equals "true"
// without regard to case.
bool IsTrueText(std::string_view text);
// Equal without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);
