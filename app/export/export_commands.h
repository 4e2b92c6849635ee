#pragma once

#include <functional>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

class MainScoreWindow;
class ScoreTab;
class ScoreTabs;
struct ExportServices;

/// Saves the score under that path, and answers whether it could.
using SaveScore = std::function<bool(ScoreTab& tab, const WideString& path)>;

/// The commands that ask where to export the active score to. Their pickers offer score files too.
void AddExportCommands(MainScoreWindow& window, const ScoreTabs& tabs, const ExportServices& services,
                       SaveScore saveScore);

}  // namespace varnelo
