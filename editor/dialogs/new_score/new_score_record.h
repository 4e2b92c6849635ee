#pragma once

#include <optional>

#include "editor/dialogs/new_score/template_catalogue.h"

namespace varnelo {

/// A time signature and a key, each of which may be unknown.
struct Signatures {
    std::optional<TimeSignature> time;
    std::optional<Key> key;

    bool operator==(const Signatures&) const = default;
};

/// All that the user chooses in the wizard.
struct NewScoreRecord {
    /// Also finds out the signatures that a template file has throughout.
    void SetTemplate(const TemplateSource& newSource);
    /// Fills an empty score, which is then laid out, not saved and without a file. False when the template cannot be
    /// read.
    [[nodiscard]] bool Fill(Score& score) const;

    TemplateSource source = BuiltInTemplateId::Treble;
    Signatures ofTemplate;
    Signatures chosen;

    WideString title = L"Naamloze Partituur";
    WideString lyricist;
    WideString composer;
    WideString rightsNotice;

    // With 0 the template stays as it is.
    int measureCount = 0;
    int measuresPerLine = 0;
    int systemsPerPage = 0;
};

}  // namespace varnelo
