#pragma once

#include <span>
#include <vector>

#include "score/format/preset_file.h"
#include "score/model/score.h"

namespace varnelo {

/// A file of chord diagrams for the chord palette: the user's own, or built-in ones that the user changed.
class ChordFile {
public:
    explicit ChordFile(WideString path) : file_(std::move(path)) {}

    /// Whatever could be read.
    std::vector<ChordSymbolData> Load();
    [[nodiscard]] bool Save(std::span<const ChordSymbolData> chords);

private:
    PresetFile file_;
};

}  // namespace varnelo
