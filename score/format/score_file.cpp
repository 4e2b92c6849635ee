/*
 * Loads and saves whole scores, choosing the reader by the format version and writing only the
 * current format. In that format, parts, staves and measures go into the score as their sections
 * are met, while events and other content are gathered and placed after the last section. Files of
 * earlier versions are handed to ReadOlderScore. The result of loading tells unreadable, damaged,
 * incomplete and whole files apart, and running out of memory becomes an ordinary failure in both
 * directions. The functions that take a path or return bytes wrap ReadScore and WriteScore.
 */
#include "score/format/score_file.h"

#include <algorithm>
#include <new>

#include "score/format/elements/content_sections.h"
#include "score/format/elements/header_section.h"
#include "score/format/elements/instrument_sections.h"
#include "score/format/elements/system_section.h"
#include "score/format/measure_record.h"
#include "score/format/older_format.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"

namespace varnelo {
namespace {

/// Earlier versions stored a volta bracket as flags on its measures.
void ConvertEndingsToSpans(Score& score) {
    // These carry over from measure to measure until a span is made. With Starts on measure 4, and
    // Ends and the passes on measure 5, nothing is made at 4, and at 5 a span from 4 to 5.
    Measure* first = nullptr;
    Measure* last = nullptr;
    bool openEnd = false;
    for (Measure& measure : score.measures) {
        // The old values are taken out of the measure, so that afterwards the bracket exists only
        // as a span.
        const EndingFlags flags = std::exchange(measure.endingFlags, EndingFlags::None);
        const VoltaPasses passes = std::exchange(measure.endingPasses, {});
        if (HasFlag(flags, EndingFlags::Starts)) first = &measure;
        if (HasFlag(flags, EndingFlags::Ends)) last = &measure;
        if (HasFlag(flags, EndingFlags::OpenEnd)) openEnd = true;
        // An end before the start makes no span; both are kept until a later measure replaces one
        // of them.
        if (passes.IsEmpty() || !first || !last || last->index < first->index) continue;
        score.NewMeasureSpan(passes, std::exchange(openEnd, false)).SetRange(*first, *last);
        first = last = nullptr;
    }
}

/// Reads the sections of the current format.
class SectionReader {
public:
    SectionReader(Score& score, const LoadOptions& options, uint64_t fileSize)
        : score_(score), options_(options), fileSize_(fileSize) {}

    /// False when something had to be left out.
    bool ReadAll(const Element& root) {
        bool whole = true;
        for (const Element& section : root) {
            // Does not short-circuit: after a section that fails, the following ones are still
            // read.
            whole &= Read(section);
            if (HasNothingToHoldContent()) {
                whole = false;
                break;
            }
        }
        // Placed only now, when the parts, staves and measures that the content refers to have
        // been read.
        for (TrimEntries& trim : PlaceBlock(contents_, score_).trims) ReleaseTrimEntries(score_, trim);
        return whole;
    }

private:
    /// Each of these numbers what the later ones refer to, so they must come once and in this order.
    enum class Stage { Start, Parts, Staves, Measures, Events };

    bool Enter(Stage stage) {
        // After Measures, neither a second Measures nor a late Staves is let in. A stage counts as
        // entered even if its section then cannot be read, so a second one cannot make up for it.
        if (stage <= stage_) return false;
        stage_ = stage;
        return true;
    }

    /// Without staves or measures the rest of the file has nowhere to go, and the score is damaged.
    bool HasNothingToHoldContent() const {
        return (stage_ >= Stage::Staves && score_.staves.empty()) ||
               (stage_ >= Stage::Measures && score_.measures.empty());
    }

    bool Read(const Element& section) {
        switch (section.Id<SectionId>()) {
            case SectionId::Header:
                ReadHeader(section);
                return true;
            case SectionId::DrumKits:
                return ReadDrumKitSection(section, score_);
            case SectionId::Parts:
                return Enter(Stage::Parts) && ReadPartSection(section, score_);
            case SectionId::Staves:
                return Enter(Stage::Staves) && ReadStaffSection(section, score_);
            case SectionId::Measures:
                return Enter(Stage::Measures) && ReadMeasures(section);
            case SectionId::Systems:
                ReadSystemSection(section, score_);
                return true;
            case SectionId::LinkedStaves:
                ReadLinkedStaves(section, score_);
                return true;
            case SectionId::Events:
                // A second events section is left out, as its events would upset the numbering.
                // Other content sections have no stage and are gathered wherever they come.
                if (!Enter(Stage::Events)) return false;
                [[fallthrough]];
            default:
                ReadContentSection(section, contents_);
                return true;
        }
    }

    void ReadHeader(const Element& section) {
        const WideString storedPath = ReadScoreHeader(section, score_);
        if (options_.takeStoredPath) score_.SetPathText(storedPath);
        for (const Element& child : section) {
            if (child.Is(SectionId::LinkedStaves)) ReadLinkedStaves(child, score_);
        }
    }

    bool ReadMeasures(const Element& section) {
        const std::vector<MeasureRecord> records = ReadMeasureSection(section, score_.tempo);
        // A section that is cut off still has its size field, which can claim any size.
        const uint64_t storedBytes = std::min(section.Size(), fileSize_);
        // MakeMeasure creates a staff-measure for each staff, so the staves must be there, and the
        // size is judged before the first one is made.
        if (score_.staves.empty() || !IsPlausibleSize(records.size(), score_.staves.size(), storedBytes)) return false;
        MeasureRun run;
        for (const MeasureRecord& record : records) run.measures.Append(record.MakeMeasure(score_));
        score_.InsertMeasures(std::move(run));
        // Follows the insertion because it walks the score's own measures and compares their
        // indexes.
        ConvertEndingsToSpans(score_);
        return true;
    }

    Score& score_;
    const LoadOptions& options_;
    const uint64_t fileSize_;
    Stage stage_ = Stage::Start;
    StaffClipboardBlock contents_;
};

void WriteSections(StructuredWriter& writer, const Score& score) {
    using enum SectionId;
    // Parts, staves, measures and events must be written in this order, since Enter refuses a
    // stage that comes late.
    WriteScoreHeader(writer, score);
    WriteDrumKitSection(writer, score);
    WritePartSection(writer, score);
    WriteStaffSection(writer, score);
    WriteMeasureSection(writer, score, {});
    WriteSystemSection(writer, score);
    StaffClipboardBlock contents;
    {
        // Lives in a block of its own, so that the events section is closed before the next one
        // begins.
        const auto events = writer.Nest(Events);
        // Each event is written as it is collected. The rest of the content comes back in the
        // block and goes into the sections below.
        contents = CollectBlock(score, [&](const EventRecord& event) { WriteEventRecord(writer, event); });
    }
    WriteContentSections(writer, contents,
                         {Slurs, Texts, Dynamics, Hairpins, OctaveLines, PedalLines, Tuplets, ChordSymbols, SimileMarks,
                          Links, TempoChanges, ShiftSlides, StringArticulations, PalmMuteLines, VibratoLines});
    WriteLinkedStaves(writer, score);
    WriteContentSections(writer, contents, {HandbellMarks, MeasureSpans});
}

}  // namespace

LoadStatus ReadScore(Score& score, ByteSource& source, const LoadOptions& options) try {
    StructuredReader reader(source, ContainerKind::Score);
    if (!reader.Ok()) return LoadStatus::Unreadable;
    bool whole = true;
    if (reader.FormatVersion() < ScoreFormatVersion) {
        ReadOlderScore(score, reader.Root(), options.layOut);
    } else {
        whole = SectionReader(score, options, source.Size()).ReadAll(reader.Root());
    }
    whole &= reader.Close();
    // Comes before the test of `whole`, so a score with nothing to show is damaged rather than
    // incomplete, whichever reader filled it.
    if (score.staves.empty() || score.measures.empty()) return LoadStatus::Damaged;
    return whole ? LoadStatus::Loaded : LoadStatus::Incomplete;
} catch (const std::bad_alloc&) {
    // The score may be partly filled at this point.
    return LoadStatus::Damaged;
}

LoadStatus ReadScoreFile(Score& score, const WideString& path, const LoadOptions& options) {
    const std::optional<ByteBuffer> bytes = ReadWholeFile(path, DefaultRetryBudget);
    if (!bytes) return LoadStatus::Unreadable;
    MemoryReader source(*bytes);
    return ReadScore(score, source, options);
}

bool LoadScoreTemplate(Score& score, const WideString& path) {
    // An incomplete template counts as a failure too, although the score has been changed by then.
    return ReadScoreFile(score, path) == LoadStatus::Loaded;
}

bool IsOlderScoreFile(const WideString& path) {
    BufferedFile file(path, DefaultRetryBudget);
    const StructuredReader reader(file, ContainerKind::Score);
    // A file that cannot be read also answers false.
    return reader.Ok() && reader.FormatVersion() < ScoreFormatVersion;
}

bool WriteScore(const Score& score, ByteSink& sink) try {
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    WriteSections(writer, score);
    return writer.Close();
} catch (const std::bad_alloc&) {
    return false;
}

std::optional<ByteBuffer> SerializeScore(const Score& score) {
    MemorySink sink;
    if (!WriteScore(score, sink)) return std::nullopt;
    return sink.Take();
}

bool WriteScoreFile(const Score& score, const WideString& path) {
    SafeFileWriter file(path);
    // WriteScore does not say why it failed. If the file itself is still in order, memory is taken
    // to be the cause; the error is set for the caller, and nothing is committed.
    const bool ranOutOfMemory = !WriteScore(score, file) && file.Ok();
    if (ranOutOfMemory) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return !ranOutOfMemory && file.Commit();
}

}  // namespace varnelo
