#pragma once

#include <variant>
#include <vector>

#include "editor/dialogs/new_score/blank_scores.h"

namespace varnelo {

/// A built-in score, or the path of a score file.
using TemplateSource = std::variant<BuiltInTemplateId, WideString>;

struct TemplateEntry {
    WideString name;
    TemplateSource source;
};

struct TemplateCatalogue {
    WideString name;
    std::vector<TemplateEntry> entries;
};

/// The blank scores, then the catalogues of "index.xml" in the templates folder, then the examples. What is not on the
/// disk is left out.
std::vector<TemplateCatalogue> ListTemplateCatalogues();

/// Fills an empty score. Any thread may call it.
[[nodiscard]] bool LoadTemplate(const TemplateSource& source, Score& score);

}  // namespace varnelo
