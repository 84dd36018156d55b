// Test helpers shared by the engine's foundation tests: a temporary folder
// and a capture of the log's lines.
#pragma once

#include "engine/log.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace engine_test
{

struct TempFolder {
    std::string path;
    TempFolder()
    {
        char pattern[] = "/tmp/tessarine-engine-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    // Writes a file below the folder (making its folders); gives its path.
    std::string Write(const std::string& relative, const std::string& text) const
    {
        const std::string full = path + "/" + relative;
        std::system(("mkdir -p '" + full.substr(0, full.rfind('/')) + "'").c_str());
        std::ofstream(full, std::ios::binary) << text;
        return full;
    }
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sends the log into a file of its own for one scope and hands back the texts
// written (without their time stamps).
struct LogCapture {
    TempFolder folder;
    std::string path = folder.path + "/log.txt";
    LogCapture()
    {
        g_log.SetWork(true);
        g_log.SetImmediateWrite(true);
        g_log.Open(path);
    }
    ~LogCapture()
    {
        g_log.Close();
        g_log.SetImmediateWrite(false);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        std::istringstream in(ReadText(path));
        for (std::string line; std::getline(in, line);)
            texts.push_back(line.size() >= 12 ? line.substr(12) : line);
        return texts;
    }
    bool Has(const std::string& text) const
    {
        for (const std::string& t : Texts()) {
            if (t == text)
                return true;
        }
        return false;
    }
    bool HasPrefix(const std::string& prefix) const
    {
        for (const std::string& t : Texts()) {
            if (t.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }
};

} // namespace engine_test
