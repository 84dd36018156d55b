// Interim: the score page's writer comes with the high scores and the save
// file; until then no page is written, and SendOnline opens nothing.
#include "api/score_page.h"

bool WriteScoresPage(const std::string&)
{
    return false;
}
