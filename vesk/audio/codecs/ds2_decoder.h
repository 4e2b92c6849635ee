#pragma once

#include <optional>
#include <vector>

#include "decoder_workers.h"
#include "vesk/core/byte_stream.h"

namespace vesk {

/// The numbers that turn the codes of one DS2 mode into speech.
struct Ds2ModeTables {
    /// One codebook per reflection coefficient, 2^bits entries each, in -1..1.
    std::vector<std::vector<float>> reflection;
    /// Indexed by the pitch gain code.
    std::vector<float> pitchGain;
    /// Indexed by the pulse gain code, in sample units.
    std::vector<float> pulseGain;
};

struct Ds2Tables {
    Ds2ModeTables standardPlay;
    Ds2ModeTables qualityPlay;
};

/// The sizes that the tables of each mode must have.
bool HasDs2TableSizes(const Ds2Tables& tables);

/// From the installed tables component, if there is one and it is whole.
std::optional<Ds2Tables> LoadInstalledDs2Tables();

/// Decodes with the given tables rather than the installed ones.
[[nodiscard]] TaskResult DecodeDs2File(TaskContext& task, Ds2DecodeRequest& request, const Ds2Tables& tables);

}  // namespace vesk
