// The score page "scores.htm": every high-score table as HTML, and a form
// that posts the same tables to the score server in its "Data" field.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The page's four texts; the "online_score" block and game.ini [init]
// "online_address" change them.
struct CScorePageStrings {
    std::string title = "Tessarine: Omnivar";
    std::string line1 = "Now you can post your High Score on our server <br>and your name will "
                        "appear on the winners list!!!";
    std::string line2 =
        "Make sure that your internet connection is on and press Send Score Online button.";
    // Empty until the "online_score" block names one: the page then uses
    // game.ini's address, or the built-in one.
    std::string address;
};

// The score server's form address built into the program.
inline constexpr const char* kBuiltInScoreAddress =
    "http://scores.example.com/tessarine/post_score";

// The one set of page texts (read on the script thread, set while
// declarations load).
CScorePageStrings GetScorePageStrings();
void SetScorePageStrings(const CScorePageStrings& strings);

// The address the form posts to: the block's, else game.ini's, else the
// built-in one; an address that is not http or https is refused (logged) in
// favour of the next.
std::string ScorePageAddress();

// The record list the form posts: a 0 byte, the low byte of the data
// version, then per episode its title and "\n", and for each difficulty 0..3
// and rank 0..9 the record's name, "\n", its score in decimal and "\n".
std::vector<uint8_t> BuildRecordList();

// The byte added (mod 256) to every byte of the record list before base64;
// the score server undoes it with the same value. This only disguises the
// field: anyone can read or forge it, so the server must not trust it.
inline constexpr uint8_t kScoreDataOffset = 0x3B;

// Writes the record list shifted by offset, as standard base64 with "="
// padding and no line breaks.
void EncodeScoreData(const std::vector<uint8_t>& list, std::ostream& out, uint8_t offset);

// & < > " ' as character references.
std::string EscapeHtml(const std::string& text);

// The page text, as WriteScoresPage writes it.
std::string ScoresPageText();

// Writes the page to the file at path, replacing it whole. False (logged)
// when it cannot be written; the old file is then kept.
bool WriteScoresPage(const std::string& path);

// The page's file: the per-user data folder + "scores.htm" (the folder is
// made when missing by WriteScoresPage).
std::string ScoresPagePath();

// "online_score" ... "end_online_score": each of the words "title", "str1",
// "str2" and "address" takes the next word as its text; other words are
// skipped.
void OnOnlineScore(const std::string& arguments);
