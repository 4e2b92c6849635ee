#include "score/format/clipboard_blobs.h"

#include "score/format/elements/content_sections.h"
#include "score/format/elements/fields.h"

namespace varnelo {
namespace {

using enum SectionId;

template <class WriteSections>
std::optional<ByteBuffer> WriteBlob(WriteSections writeSections) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Clipboard, ScoreFormatVersion);
    writeSections(writer);
    if (!writer.Close()) return std::nullopt;
    return sink.Take();
}

constexpr auto DescribeSourceStaff = [](auto& io, auto& staffIndex) {
    io.Field(ClipboardId::SourceStaff, staffIndex, Bounds{0, int{limits::MostStaves}});
};

}  // namespace

std::optional<ByteBuffer> WriteBarsBlob(const Score& score, int firstMeasure, int measureCount) {
    const ScoreRange range{firstMeasure, measureCount};
    return WriteBlob([&](StructuredWriter& writer) {
        WriteMeasureSection(writer, score, range);
        WriteContentSections(
            writer, CollectBlock(score, range),
            {Events, Slurs, Texts, Dynamics, Hairpins, OctaveLines, PedalLines, Tuplets, ChordSymbols, TempoChanges,
             ShiftSlides, StringArticulations, Links, PalmMuteLines, VibratoLines, HandbellMarks});
    });
}

std::optional<ByteBuffer> WriteStaffBlob(const Score& score, int staffIndex, int firstMeasure, int measureCount) {
    const ScoreRange range{firstMeasure, measureCount, staffIndex, 1};
    return WriteBlob([&](StructuredWriter& writer) {
        FieldWriter(writer).Group(SourceStaff, staffIndex, DescribeSourceStaff);
        WriteMeasureSection(writer, score, range);
        WriteContentSections(
            writer, CollectBlock(score, range),
            {Events, Slurs, Texts, Dynamics, Hairpins, OctaveLines, PedalLines, Tuplets, ChordSymbols, SimileMarks,
             Links, ShiftSlides, StringArticulations, PalmMuteLines, VibratoLines, HandbellMarks, MeasureSpans});
    });
}

std::optional<ByteBuffer> WriteSelectionBlob(const CopiedObjects& objects) {
    if (objects.IsEmpty()) return std::nullopt;
    const StaffClipboardBlock block = CollectBlock(objects);
    // Texts alone go without the sections of everything else, for the paste of texts onto other notes.
    const bool onlyTexts = objects.ScoreObjects::IsEmpty() && !objects.jumpMarkMeasure;
    return WriteBlob([&](StructuredWriter& writer) {
        if (onlyTexts) return WriteContentSections(writer, block, {LooseLyrics});
        WriteContentSections(writer, block, {Events});
        if (!block.looseLyrics.empty()) WriteContentSections(writer, block, {LooseLyrics});
        WriteContentSections(writer, block, {Slurs, Texts, Dynamics, Tuplets, Hairpins, OctaveLines, PedalLines});
        if (objects.jumpMarkMeasure) WriteContentSections(writer, block, {SectionId::JumpMark});
        WriteContentSections(writer, block, {ChordSymbols, TempoChanges, PalmMuteLines, VibratoLines});
    });
}

std::optional<ClipboardContents> ReadClipboardBlob(ByteSpan bytes) {
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Clipboard);
    if (!reader.Ok()) return std::nullopt;

    ClipboardContents contents;
    for (const Element& section : reader.Root()) {
        FieldReader(section).Group(SourceStaff, contents.sourceStaff, DescribeSourceStaff);
        if (section.Is(Measures)) contents.measures = ReadMeasureSection(section);
        if (!section.Is(SimileMarks) && !section.Is(MeasureSpans)) ReadContentSection(section, contents.block);
    }
    std::erase_if(contents.block.looseLyrics,
                  [](const LyricRecord& lyric) { return lyric.voice == NoNumber || !lyric.MakeLyric(); });
    return contents;
}

}  // namespace varnelo
