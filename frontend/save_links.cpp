#include "frontend/save_links.h"

#include "engine/declarations.h"
#include "engine/subsystem_links.h"
#include "frontend/records.h"
#include "frontend/save_file.h"
#include "frontend/score_page.h"

namespace
{

// Lives in this file so that the program, which calls InstallSaveFileLinks,
// always links the block in.
const CCommand g_onlineScoreCommand(&OnOnlineScore, "online_score", "end_online_score");

} // namespace

void InstallSaveFileLinks()
{
    CSubsystemLinks& links = SubsystemLinks();
    links.createSaveFile = [] { CSaveFile::CreateInstance(); };
    links.saveFileApplySettings = [] { CSaveFile::Instance().ApplySettings(); };
    links.saveFileReadEpisodes = [] { CSaveFile::Instance().ReadEpisodes(); };
    links.saveFileInit = [] { CSaveFile::Instance().Init(); };
    links.saveFileSaveOnExit = [] { CSaveFile::Instance().SaveOnExit(); };
}
