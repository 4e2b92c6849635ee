#pragma once

#include <span>

#include "score/model/score.h"

namespace varnelo {

// The scores that need no file. Each function fills an empty score, lays it out and leaves it marked as saved.

enum class BuiltInTemplateId : int32_t {
    Treble = 10000000,
    Tablature = 10000001,
    DrumKit = 10000002,
    FiveStringTablature = 10000003,
    SnareDrum = 10000004,
    Numbered = 10000005
};

/// In staff units.
inline constexpr float NewMeasureWidth = 5.2f;

/// One part and one closed measure. Each clef after the first adds a standard staff.
void InitBlankScore(Score& score, StaffType type, std::span<const Clef> clefs = {});
void InitVoiceAndGuitarScore(Score& score);
/// False, with the score left alone, for an id that names no built-in score.
[[nodiscard]] bool CreateBuiltInTemplateScore(BuiltInTemplateId id, Score& score);

}  // namespace varnelo
