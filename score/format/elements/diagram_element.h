#pragma once

#include "score/format/elements/fields.h"

namespace varnelo {

/// A `DiagramRecord`, in a chord symbol or a chord file.
inline constexpr auto DescribeDiagram = [](auto& io, auto& diagram) {
    io.ShortText(DiagramId::Name, diagram.name);
    io.Field(DiagramId::StringCount, diagram.stringCount, limits::Strings);
    io.FieldIf(diagram.baseFret > 1, DiagramId::BaseFret, diagram.baseFret, limits::Byte);
    io.Bytes(DiagramId::Frets, diagram.frets);
    io.Field(DiagramId::Barres, diagram.fretFlags);
    io.Field(DiagramId::Display, diagram.displayFlags);
    io.Field(DiagramId::Preset, diagram.presetId);
};

}  // namespace varnelo
