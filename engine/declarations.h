// The declaration language: content files made of words, in which registered
// begin words open blocks ("def_tex" ... "end_tex") or one-line commands.
// Components register their blocks with static CCommand objects; a loader
// reads a file word by word and hands each block's words, as one argument
// text, to the block's handler, which takes it apart with GetNextArg.
//
// Word characters are A-Z a-z 0-9 and _ \ : - + ; . , and the double quote;
// every other character separates words ('/' too, so paths use '\'). "//" to
// the end of the line and "/* ... */" are comments. A double quote starts a
// word that runs to the next double quote, blanks and new lines included.
#pragma once

#include "engine/file_system.h"
#include "zrt/system_function.h"

#include <atomic>

#include <memory>
#include <string>
#include <vector>

using CommandHandler = void (*)(const std::string& arguments);

// One registered block: begin word, end word ("endline" for a one-line
// command) and handler. Making one registers a copy of it.
class CCommand
{
  public:
    CCommand(CommandHandler handler, const char* beginWord, const char* endWord);

    CommandHandler handler;
    std::string beginWord;
    std::string endWord;
};

// The registry: every CCommand in the order of registration. Made by the
// first registration (registrations run before main) and deleted at exit.
class CCommands
{
  public:
    static CCommands& Instance();
    void Add(const CCommand& command) { m_commands.push_back(command); }
    // The first command whose begin word equals the word exactly (case counts).
    const CCommand* Find(const std::string& word) const;
    int Size() const { return static_cast<int>(m_commands.size()); }

  private:
    std::vector<CCommand> m_commands;
};

// Reads one declaration file. While it runs, the file's own folder is the
// current directory against which the names inside it resolve; the previous
// one comes back when the loader is destroyed.
class CCommandLoader
{
  public:
    CCommandLoader();
    // Opens the file and, when that succeeds, runs it.
    CCommandLoader(const std::string& name, int slot);
    virtual ~CCommandLoader();
    CCommandLoader(const CCommandLoader&) = delete;
    CCommandLoader& operator=(const CCommandLoader&) = delete;

    // Opens the file through the file system (slot -1 searches every
    // archive). False when a file is open already or the file is missing or
    // empty.
    bool Open(const std::string& name, int slot);
    // Runs every command of the file: unknown words log
    // "- Unregistered command: %s". A block whose end word is missing takes
    // the rest of the file except its very last word; a one-line command
    // takes the words up to the end of its line, a "//" comment's words too.
    void Run();
    // Reads the next word into the current word ("" at the end of the data).
    void ReadWord();
    // Empties the loader; answers the number of registered commands (0, with
    // "CCOMANDS EMPTY" logged, when there are none).
    int Reset();

    const std::string& CurrentWord() const { return m_word; }
    // The open file, or null.
    const CMemoryFile* File() const { return m_file.get(); }
    bool IsOpen() const { return m_file != nullptr; }

  private:
    const uint8_t* m_data = nullptr; // borrowed from m_file
    int m_position = 0;
    std::string m_name;
    std::string m_savedDir;
    std::string m_word;
    std::unique_ptr<CMemoryFile> m_file;
    int m_size = 0;
    CCommands& m_commands;
};

// Shutdown asks declaration reading to stop: a running file ends before its
// next command, "load_files" before its next file and "zrt_entry" before its
// next script and at once when it waits for a "main". Asked by the loading
// thread's stop, cleared when loading starts.
void SetDeclarationStop(bool stop);
bool DeclarationStopAsked();

// The next argument word of a block's text from the position, which moves past
// it: comments are skipped, quotes are removed and an empty quoted word is
// passed over. "" when nothing is left.
std::string GetNextArg(const std::string& arguments, int& position);

// "load_files" file ... "end_load": runs each named declaration file.
void OnLoadFiles(const std::string& arguments);

// "zrt_entry" file ... (one line): loads each file's script source into the
// run-time and runs its function "main" on the script thread, waiting in
// 5 ms sleeps until it has ended. A file that is missing, empty, does not
// load or has no "main" is logged and skipped; a "main" that has not ended
// after kZrtEntryWaitMs is logged and left running, and loading goes on; a
// stop of declaration reading ends the wait at once.
void OnZrtEntry(const std::string& arguments);
inline constexpr int kZrtEntryWaitMs = 10000;

// "zrt_run" text (one line): runs the text as script source at once on the
// loader's thread; the run-time takes its own process lock, so the text and
// the script thread never step at the same time.
void OnZrtRun(const std::string& arguments);

// Told by the run-time when the process that ran a posted "main" has ended
// (or when the call is dropped); clears the wait flag it shares with the
// waiting loader. The flag is shared, so a waiter the run-time deletes late
// never writes into a loader that has given up waiting.
class CEntryWaiter : public CCompletionCallback
{
  public:
    explicit CEntryWaiter(std::shared_ptr<std::atomic<bool>> waiting)
        : m_waiting(std::move(waiting))
    {
    }
    ~CEntryWaiter() override { *m_waiting = false; }
    bool OnDone() override
    {
        *m_waiting = false;
        return true;
    }

  private:
    std::shared_ptr<std::atomic<bool>> m_waiting;
};
