// The score page: an HTML file listing every high-score table, which
// SendOnline writes and opens. True when the whole page was written.
#pragma once

#include <string>

bool WriteScoresPage(const std::string& path);
