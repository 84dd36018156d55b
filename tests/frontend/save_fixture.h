// Shared set-up of the high-score, save-file and score-page tests: a private
// data folder, a fresh episode list, record table and save file per test, and
// a capture of the log.
#pragma once

#include "engine/log.h"
#include "frontend/episode_view.h"
#include "frontend/player_link.h"
#include "frontend/records.h"
#include "frontend/save_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace save_test
{

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    const std::string text = ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class SaveFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tessarine-saves-XXXXXX";
        m_folder = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
        m_logPath = m_folder + "/log.txt";
        g_log.SetWork(true);
        g_log.SetImmediateWrite(true);
        g_log.Open(m_logPath);
        Reset();
    }
    void TearDown() override
    {
        Reset();
        g_log.Close();
        std::system(
            ("chmod -R u+w '" + m_folder + "' 2>/dev/null; rm -rf '" + m_folder + "'").c_str());
    }

    // Everything back to a fresh start of the program: no episodes, no
    // table, no save file object, the player's defaults.
    static void Reset()
    {
        CSaveFile::DestroyInstance();
        CRecordTable::DestroyInstance();
        episode_view::Clear();
        player_link::SetSettings({});
        player_link::SetGame({});
        player_link::SetDefaultRecordName("Player");
    }
    // A new program run over the same files and declarations: the save file
    // and the table are made again and the start-up steps run.
    static void Restart()
    {
        CSaveFile::DestroyInstance();
        CRecordTable::DestroyInstance();
        player_link::SetSettings({});
        player_link::SetGame({});
        CSaveFile& file = CSaveFile::CreateInstance();
        file.ApplySettings();
        file.ReadEpisodes();
        file.Init();
    }

    std::string SavePath() const { return m_folder + "/tessarine/saves/save.tsr"; }
    std::string Log() const { return ReadFile(m_logPath); }

    std::string m_folder;
    std::string m_logPath;
};

} // namespace save_test
