#pragma once

#include <cstdint>

#include "score/model/theory/duration.h"

namespace varnelo {

enum class TimeSignatureKind : int32_t { Common = 0, AllaBreve = 1, Numeric = 2, Free = 3 };

struct TimeSignature {
    TimeSignatureKind kind = TimeSignatureKind::Numeric;
    int beats = 4;
    int unit = 4;

    int BeatTicks() const { return unit > 0 ? WholeTicks / unit : 0; }
    int MeasureTicks() const { return BeatTicks() * beats; }

    /// Alla breve counts as 2/2 and free time as 4/4, whatever numbers came with them.
    void Normalize() {
        if (kind == TimeSignatureKind::AllaBreve) beats = unit = 2;
        if (kind == TimeSignatureKind::Free) beats = unit = 4;
    }

    bool operator==(const TimeSignature&) const = default;
};

}  // namespace varnelo
