// What the script functions reach of the player, the world and the save
// file, which live in the world and the front end.
#pragma once

#include <atomic>
#include <string>

// The player's fields the script functions read and write: the world's
// player's (CPlayer) own.
struct CPlayerLink {
    CPlayerLink();

    std::atomic<int>& score;
    std::atomic<int>& lives;
    std::atomic<int>& difficulty; // of the running game, 0 to 3
    std::atomic<int>& level;
    std::atomic<int>& episode;
    std::atomic<int>& startLives;        // what a new game starts with
    std::atomic<int>& chosenEpisode;     // the episode setting
    std::atomic<int>& difficultySetting; // the difficulty of the next game
    std::atomic<bool>& hints;

    // CPlayer::NewGame: score, lives = start lives, the rest reset.
    void NewGame();
    // CPlayer::SetDifficulty (values outside 0 to 3 change nothing).
    void SetDifficulty(int d);
};
CPlayerLink& PlayerLink();

// CWorld: the ended-by-request flag and the board sensitivity.
namespace world_link
{
void SetEndedByRequest();
bool EndedByRequest();
void SetSensitivity(float s); // clamped to 0.5 to 3.0
float GetSensitivity();
} // namespace world_link

// CSaveFile: the resumable game of the save file.
namespace save_link
{
bool CanResume();
bool ReadResume();
} // namespace save_link
