// What the save file and the score page read and write of the player's game
// and settings, and of the world's board sensitivity. The player and the
// world sit below this folder and do not know it; these calls reach them.
#pragma once

#include <cstdint>
#include <string>

namespace player_link
{

// Settings a later game uses, kept in the save file's header.
struct Settings {
    int chosenEpisode = 1;     // the chosen episode setting
    int difficultySetting = 0; // applied by the next new game
    bool hintsOn = true;
    float sensitivity = 1.0f; // the world's board sensitivity
};

// A game as the save file keeps it for resuming.
struct Game {
    int episode = 0;
    int level = 0;
    int score = 0;
    int levelStartScore = 0;
    int lives = 0;
    int playTime = 0; // ms
    int difficulty = 0;
    uint32_t hintBits = 0;
};

Settings GetSettings();
// Sets the three player settings and the sensitivity, which the world
// clamps to 0.5..3.0.
void SetSettings(const Settings& settings);

// The player's running game.
Game GetGame();
// Restores a saved game into the player: episode, level, both scores, lives,
// play time, hint bits and, through the player's SetDifficulty, the
// difficulty.
void SetGame(const Game& game);

// The four names of the difficulties 0..3 ("local" block); "" otherwise.
std::string DifficultyName(int difficulty);

// The name a new or cleared high-score record gets: "Player", or the
// "local" block's "default_score_name".
std::string DefaultRecordName();

// Where the four calls above read and write, when not here: the script
// functions' stand-in of the player installs itself until the player is
// linked in. A null entry keeps the value stored here.
struct Access {
    Settings (*getSettings)() = nullptr;
    void (*setSettings)(const Settings&) = nullptr;
    Game (*getGame)() = nullptr;
    void (*setGame)(const Game&) = nullptr;
};
void SetAccess(const Access& access);

// The default record name and the difficulty names, as the "local" block
// sets them in the player.
void SetDefaultRecordName(const std::string& name);
void SetDifficultyName(int difficulty, const std::string& name);

} // namespace player_link
