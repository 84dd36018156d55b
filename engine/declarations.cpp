#include "engine/declarations.h"

#include "engine/dat_format.h"
#include "engine/log.h"
#include "platform/clock.h"
#include "zrt/engine.h"

#include <algorithm>

namespace
{

bool IsWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '\\' || c == ':' || c == '-' || c == '+' || c == ';' || c == '.' || c == ',' ||
           c == '"';
}

// Moves past comments and separators to the start of the next word, or to the
// end. Shared by the loader and GetNextArg so both skip alike.
void SkipToWord(const char* data, int size, int& pos)
{
    while (pos < size) {
        const char c = data[pos];
        if (c == '/' && pos + 1 < size && data[pos + 1] == '/') {
            while (pos < size && data[pos] != '\n')
                ++pos;
        } else if (c == '/' && pos + 1 < size && data[pos + 1] == '*') {
            pos += 2;
            while (pos < size && !(data[pos] == '*' && pos + 1 < size && data[pos + 1] == '/'))
                ++pos;
            pos = pos < size ? pos + 2 : size;
        } else if (IsWordChar(c)) {
            return;
        } else {
            ++pos;
        }
    }
}

// Reads the word that starts at pos (a word character): a quoted word with
// its quotes, or a run of word characters. Moves pos past it.
std::string TakeWord(const char* data, int size, int& pos)
{
    const int start = pos;
    if (data[pos] == '"') {
        ++pos;
        while (pos < size && data[pos] != '"')
            ++pos;
        if (pos < size)
            ++pos; // the closing quote; a missing one takes the rest of the data
        return std::string(data + start, data + pos);
    }
    while (pos < size && IsWordChar(data[pos]))
        ++pos;
    return std::string(data + start, data + pos);
}

// The files whose commands run on this thread, outermost first, by the path
// they were read from. A file that loads itself, directly or through others,
// would run for ever (and one that names itself twice would double the work
// at every level), so load_files refuses a file already on this chain.
thread_local std::vector<std::string> t_runningFiles;
// Distinct files nested deeper than this are refused too: the stack is finite.
constexpr int kMaxLoadDepth = 32;

std::string RunKey(const CMemoryFile& file)
{
    return dat::FoldName(file.Path());
}

bool IsRunning(const CMemoryFile& file)
{
    const std::string key = RunKey(file);
    return std::find(t_runningFiles.begin(), t_runningFiles.end(), key) != t_runningFiles.end();
}

std::atomic<bool> g_declarationStop{false};

const CCommand g_loadFilesCommand(OnLoadFiles, "load_files", "end_load");
const CCommand g_zrtEntryCommand(OnZrtEntry, "zrt_entry", "endline");
const CCommand g_zrtRunCommand(OnZrtRun, "zrt_run", "endline");

} // namespace

void SetDeclarationStop(bool stop)
{
    g_declarationStop = stop;
}

bool DeclarationStopAsked()
{
    return g_declarationStop.load();
}

CCommand::CCommand(CommandHandler handler_, const char* beginWord_, const char* endWord_)
    : handler(handler_), beginWord(beginWord_), endWord(endWord_)
{
    CCommands::Instance().Add(*this);
}

CCommands& CCommands::Instance()
{
    // Made by the first static registration, whichever file it is in.
    static CCommands registry;
    return registry;
}

const CCommand* CCommands::Find(const std::string& word) const
{
    for (const CCommand& command : m_commands) {
        if (command.beginWord == word)
            return &command;
    }
    return nullptr;
}

CCommandLoader::CCommandLoader() : m_commands(CCommands::Instance())
{
    Reset();
}

CCommandLoader::CCommandLoader(const std::string& name, int slot) : CCommandLoader()
{
    if (Open(name, slot))
        Run();
}

CCommandLoader::~CCommandLoader()
{
    m_file.reset();
    g_fileSystem.SetCurrentDir(m_savedDir);
    Reset();
}

int CCommandLoader::Reset()
{
    m_savedDir = g_fileSystem.GetCurrentDir();
    m_data = nullptr;
    m_name.clear();
    m_position = 0;
    m_file.reset();
    m_word.clear();
    m_size = 0;
    if (m_commands.Size() == 0) {
        LogPrintf("CCOMANDS EMPTY");
        return 0;
    }
    return m_commands.Size();
}

bool CCommandLoader::Open(const std::string& name, int slot)
{
    if (m_file)
        return false;
    std::unique_ptr<CMemoryFile> file = g_fileSystem.Open(name, slot);
    if (!file || file->Size() <= 0)
        return false;
    m_savedDir = g_fileSystem.GetCurrentDir();
    m_file = std::move(file);
    m_data = m_file->Data();
    m_size = m_file->Size();
    g_fileSystem.SetCurrentDir(m_file->Directory());
    m_name = name;
    m_position = 0;
    m_word.clear();
    return true;
}

void CCommandLoader::ReadWord()
{
    m_word.clear();
    const char* data = reinterpret_cast<const char*>(m_data);
    SkipToWord(data, m_size, m_position);
    if (m_position < m_size)
        m_word = TakeWord(data, m_size, m_position);
}

void CCommandLoader::Run()
{
    if (!m_file)
        return;
    t_runningFiles.push_back(RunKey(*m_file));
    struct PopOnExit {
        ~PopOnExit() { t_runningFiles.pop_back(); }
    } popOnExit;
    const char* data = reinterpret_cast<const char*>(m_data);
    while (m_position < m_size && !DeclarationStopAsked()) {
        ReadWord();
        if (m_commands.Size() == 0)
            LogPrintf("COMMANDS EMPTY !!!");
        const CCommand* command = m_commands.Find(m_word);
        if (command == nullptr) {
            if (!m_word.empty())
                LogPrintf("- Unregistered command: %s", m_word.c_str());
            continue;
        }
        std::string arguments;
        if (command->endWord != "endline") {
            for (;;) {
                ReadWord();
                // The word read last before the end of the data is dropped:
                // content may rely on a block that closes at the end of file.
                if (m_word == command->endWord || m_position >= m_size)
                    break;
                arguments += m_word;
                arguments += ' ';
            }
        } else {
            // A one-line command sees no comments: the words after a "//" on
            // its line are its arguments too.
            while (m_position < m_size && data[m_position] != '\n') {
                if (IsWordChar(data[m_position])) {
                    arguments += TakeWord(data, m_size, m_position);
                    arguments += ' ';
                } else {
                    ++m_position;
                }
            }
            if (m_position < m_size)
                ++m_position; // the newline
        }
        command->handler(arguments);
    }
}

std::string GetNextArg(const std::string& arguments, int& position)
{
    const char* data = arguments.data();
    const int size = static_cast<int>(arguments.size());
    if (position < 0)
        position = 0;
    for (;;) {
        SkipToWord(data, size, position);
        if (position >= size)
            return {};
        std::string word = TakeWord(data, size, position);
        if (word.front() != '"')
            return word;
        word.erase(0, 1);
        if (!word.empty() && word.back() == '"')
            word.pop_back();
        if (!word.empty())
            return word;
        // An empty quoted word is passed over.
    }
}

void OnLoadFiles(const std::string& arguments)
{
    int position = 0;
    for (std::string name = GetNextArg(arguments, position);
         !name.empty() && !DeclarationStopAsked(); name = GetNextArg(arguments, position)) {
        CCommandLoader loader;
        if (!loader.Open(name, -1)) {
            LogPrintf("- Cannot load file \"%s\"", name.c_str());
            continue;
        }
        if (loader.File() != nullptr && IsRunning(*loader.File())) {
            LogPrintf("- Cannot load file \"%s\"", name.c_str());
            LogPrintf("- load_files: \"%s\" is being loaded already", name.c_str());
            continue;
        }
        if (static_cast<int>(t_runningFiles.size()) > kMaxLoadDepth) {
            LogPrintf("- Cannot load file \"%s\"", name.c_str());
            LogPrintf("- load_files nested more than %i deep", kMaxLoadDepth);
            continue;
        }
        loader.Run();
    }
}

void OnZrtEntry(const std::string& arguments)
{
    CZrtEngine& engine = CZrtEngine::Instance();
    int position = 0;
    for (std::string name = GetNextArg(arguments, position);
         !name.empty() && !DeclarationStopAsked(); name = GetNextArg(arguments, position)) {
        LogPrintf(": Loader: zrt_entry  %s", name.c_str());
        const std::unique_ptr<CMemoryFile> file = g_fileSystem.Open(name, -1);
        if (!file || file->Size() <= 0)
            continue;
        const std::string source(reinterpret_cast<const char*>(file->Data()),
                                 static_cast<size_t>(file->Size()));
        if (!engine.LoadSource(source)) {
            LogPrintf("- zrt_entry: the script \"%s\" does not load", name.c_str());
            continue;
        }
        // Posting a missing "main" would leave nothing to wait for.
        if (engine.FindFunction("main") == nullptr) {
            LogPrintf("- zrt_entry: the script \"%s\" has no function \"main\"", name.c_str());
            continue;
        }
        engine.SetProcessGroup(1);
        auto waiting = std::make_shared<std::atomic<bool>>(true);
        engine.PostCall("main", new CEntryWaiter(waiting), {});
        // The script thread may be suspended or stopped, or "main" may never
        // end: the wait is bounded so that loading never stops for ever.
        int waited = 0;
        while (*waiting && waited < kZrtEntryWaitMs && !DeclarationStopAsked()) {
            platform::SleepMs(5);
            waited += 5;
        }
        if (*waiting && !DeclarationStopAsked())
            LogPrintf("- zrt_entry: \"main\" of \"%s\" has not ended after %i ms, loading goes on",
                      name.c_str(), kZrtEntryWaitMs);
    }
}

void OnZrtRun(const std::string& arguments)
{
    int position = 0;
    const std::string text = GetNextArg(arguments, position);
    CZrtEngine::Instance().RunText(text, {});
}
