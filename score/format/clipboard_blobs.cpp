/*
 * Turns parts of a score into clipboard bytes and reads such bytes back. Each writer collects a
 * StaffClipboardBlock and passes WriteBlob a callback that writes the chosen sections into a
 * structured container in memory. Reading goes through the sections one by one and gathers them in
 * one ClipboardContents, whichever writer made them.
 */
#include "score/format/clipboard_blobs.h"

#include <algorithm>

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
    // Close comes before Take, and its result decides whether there is a blob at all, so a failed
    // write never yields partial bytes.
    if (!writer.Close()) return std::nullopt;
    return sink.Take();
}

// Used for both writing and reading, which keeps the field's id and bounds the same on both sides.
constexpr auto DescribeSourceStaff = [](auto& io, auto& staffIndex) {
    io.Field(ClipboardId::SourceStaff, staffIndex, Bounds{0, int{limits::MostStaves}});
};

/// Of what a selection blob carries; handbell marks and simile marks it does not.
bool HoldsSelectedObject(const StaffClipboardBlock& block) {
    const auto& ranges = block.rangeMarkings;
    return !block.events.empty() || !block.textEvents.empty() || !block.slurs.empty() || !block.texts.empty() ||
           !block.dynamics.empty() || !block.tuplets.empty() || !block.jumpMarks.empty() ||
           !block.chordSymbols.empty() || !block.tempoChanges.empty() ||
           std::ranges::any_of(ranges, [](const auto& markings) { return !markings.empty(); });
}

/// The simile marks of the range's staff from its first bar to the end of the score, of those kinds that the range is
/// long enough for. A paste passes them over.
std::vector<SimileRecord> SimileMarksFrom(const Score& score, const ScoreRange& range) {
    std::vector<SimileRecord> marks;
    if (range.firstStaff < 0 || range.firstStaff >= score.StaffCount()) return marks;
    // A range that starts before the score is read from measure 0. The slice runs on to the end of
    // the score, not of the range.
    for (const Measure& measure : score.measures.Slice(std::max(range.firstMeasure, 0), AtEnd)) {
        const SimileMark* mark = measure.staffMeasures[range.firstStaff].simileMark.get();
        if (!mark || mark->MeasureCount() > range.measureCount) continue;
        // Stored relative to the range, as staff 0: with a range from measure 4, a mark in measure
        // 6 is written at measure 2.
        marks.push_back({mark->kind, {0, measure.index - range.firstMeasure}, mark->offset});
    }
    return marks;
}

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
    StaffClipboardBlock block = CollectBlock(score, range);
    // Replaces whatever CollectBlock put there, so it has to follow that call.
    block.simileMarks = SimileMarksFrom(score, range);
    return WriteBlob([&](StructuredWriter& writer) {
        FieldWriter(writer).Group(SourceStaff, staffIndex, DescribeSourceStaff);
        WriteMeasureSection(writer, score, range);
        WriteContentSections(
            writer, block,
            {Events, Slurs, Texts, Dynamics, Hairpins, OctaveLines, PedalLines, Tuplets, ChordSymbols, SimileMarks,
             Links, ShiftSlides, StringArticulations, PalmMuteLines, VibratoLines, HandbellMarks, MeasureSpans});
    });
}

std::optional<ByteBuffer> WriteSelectionBlob(const CopiedObjects& objects) {
    const StaffClipboardBlock block = CollectBlock(objects);
    // Tested before writing, so an empty selection gives no blob rather than one with empty
    // sections.
    if (!HoldsSelectedObject(block)) return std::nullopt;
    return WriteBlob([&](StructuredWriter& writer) {
        WriteContentSections(writer, block, {Events});
        // Loose lyrics get their section only when there are some, right after the events.
        if (!block.textEvents.empty()) WriteContentSections(writer, block, {LooseLyrics});
        WriteContentSections(writer, block,
                             {Slurs, Texts, Dynamics, Tuplets, Hairpins, OctaveLines, PedalLines, SectionId::JumpMark,
                              ChordSymbols, TempoChanges, PalmMuteLines, VibratoLines});
    });
}

std::optional<ClipboardContents> ReadClipboardBlob(ByteSpan bytes) {
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Clipboard);
    if (!reader.Ok()) return std::nullopt;

    ClipboardContents contents;
    for (const Element& section : reader.Root()) {
        FieldReader(section).Group(SourceStaff, contents.sourceStaff, DescribeSourceStaff);
        // A later measure section would replace an earlier one.
        if (section.Is(Measures)) contents.measures = ReadMeasureSection(section);
        // Both kinds are written by WriteStaffBlob but skipped here, so they never reach the
        // block.
        if (!section.Is(SimileMarks) && !section.Is(MeasureSpans)) ReadContentSection(section, contents.block);
    }
    return contents;
}

}  // namespace varnelo
