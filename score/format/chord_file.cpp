/*
 * Loads and saves lists of chord diagrams by converting each one to or from a DiagramRecord, with
 * DescribeDiagram naming the fields for both directions.
 */
#include "score/format/chord_file.h"

#include "score/format/elements/diagram_element.h"
#include "score/format/staff_clipboard_block.h"

namespace varnelo {

std::vector<ChordSymbolData> ChordFile::Load() {
    std::vector<ChordSymbolData> chords;
    // Load's result is not used; chords lives outside the callback and is returned either way.
    file_.Load([&](const Element& root) {
        for (const Element& element : root) {
            DiagramRecord record;
            FieldReader::ReadChildren(element, record, DescribeDiagram);
            chords.push_back(record.ToData());
        }
        return true;
    });
    return chords;
}

bool ChordFile::Save(std::span<const ChordSymbolData> chords) {
    return file_.Save([&](StructuredWriter& writer) {
        for (const ChordSymbolData& chord : chords) {
            FieldWriter(writer).Group(DiagramId::Diagram, DiagramRecord::From(chord), DescribeDiagram);
        }
    });
}

}  // namespace varnelo
