/*
 * Turns a MIDI file or sequence into a laid-out score. The source is first preprocessed into
 * tracks that stand for one staff each; the staves are added, and only then does a `MeasureGrid`
 * append measures while the notes, and if wanted the pedals, are written. Clefs and engraving
 * follow once the notes stand. Track, clef choice and staff are matched by index alone, so their
 * order must not change in between. A phase that does not end in Done passes its result straight
 * up and leaves the score partly filled.
 */
#include "interchange/midi/midi_import.h"

#include <algorithm>
#include <new>

#include "interchange/import_status.h"
#include "interchange/midi/preprocessing.h"
#include "interchange/midi/track_notation.h"
#include "score/engrave/layout/accidentals.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/engrave/layout/spacing.h"
#include "score/model/traversal.h"
#include "vesk/audio/midi_file.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

// Where the phases start on the progress bar.
constexpr double NotesStart = 0.3;
constexpr double PedalsStart = 0.8;
constexpr double ClefsStart = 0.9;

// Only percussion decides the staff type here; the other clef choices wait for `ApplyClefChoice`.
// A track without a program change gets program 0.
void AddStaffFor(const MidiTrack& track, MidiClefChoice clef, Score& score) {
    ScorePart& part = score.InsertPart(std::make_unique<ScorePart>(track.name));
    const StaffType type = clef == MidiClefChoice::Percussion ? StaffType::Percussion : StaffType::Standard;
    score.InsertStaff(std::make_unique<Staff>(type), part).SetProgram(FirstProgramNumber(track).value_or(0));
}

/// Of the events that can need a measure.
int LastNotatedTick(const MidiSequence& sequence, bool withPedals) {
    int last = 0;
    for (const MidiTrack& track : sequence.Tracks()) {
        for (const MidiEvent& event : track.events) {
            // Sustain events count only when pedals are written, or a late one would add to the
            // measure count for nothing.
            const bool counts = event.IsNoteMessage() || (withPedals && event.IsControl(MidiController::Sustain));
            if (counts) last = std::max(last, event.time);
        }
    }
    return last;
}

MidiImportResult NotateTracks(const PreparedMidi& prepared, const MidiImportOptions& options, Score& score,
                              TaskContext& task) {
    const MidiSequence& sequence = prepared.sequence;
    MeasureGrid grid(sequence, options, score);
    const int lastTick = LastNotatedTick(sequence, options.pedals);
    // Asking for the index appends nothing, so the size is judged before any measure is built.
    // With 480 ticks to the quarter in 4/4, a last tick of 1918 gives one measure and 1919 already
    // gives two.
    const int64_t measureCount = grid.MeasureIndexAtTick(lastTick) + 1;
    // A piece longer than a score can hold is a file that cannot be read as one.
    if (lastTick >= LastMidiFileTick || !IsImportableSize(score.StaffCount(), measureCount)) {
        return {TaskResult::Failed, MidiImportFailure::Unreadable};
    }

    task.SetStatusText(L"Noten verwerken", DetailLine);
    for (const Staff& staff : score.staves) {
        // With four staves, the third starts at 0.3 + 0.5 * 2 / 4 = 0.55.
        task.SetProgress(NotesStart + (PedalsStart - NotesStart) * staff.index / score.StaffCount());
        if (task.IsCancelled()) return {TaskResult::Cancelled};
        const TaskResult result = NotateTrack(prepared.StaffTrack(staff.index), staff, grid, options.triplets, task);
        if (result != TaskResult::Done) return {result, MidiImportFailure::Unreadable};
    }
    task.SetProgress(PedalsStart);
    if (options.pedals) {
        task.SetStatusText(L"Pedalen verwerken", DetailLine);
        for (const Staff& staff : score.staves) NotatePedals(prepared.StaffTrack(staff.index), staff, grid);
    }
    // The grid appends measures only when asked for one, so tracks that gave nothing to write
    // leave none, and `BuildScore` needs a last measure for its final bar line.
    if (score.MeasureCount() == 0) return {TaskResult::Failed, MidiImportFailure::Unreadable};
    return {};
}

// Must run after the notes are written, since the automatic choice asks each measure for its own
// guess and the clef may change from bar to bar. Percussion staves got their type in `AddStaffFor`
// and leave at the type test, so they are given no clef here.
void ApplyClefChoice(Staff& staff, MidiClefChoice choice) {
    if (choice == MidiClefChoice::Tablature) staff.SetTypeAndLines(StaffType::Tablature, 0, true);
    if (staff.type != StaffType::Standard) return;
    const auto clefOf = [&](const StaffMeasure& staffMeasure) {
        switch (choice) {
            case MidiClefChoice::Treble:
                return Clef::Treble;
            case MidiClefChoice::Bass:
                return Clef::Bass;
            case MidiClefChoice::Alto:
                return Clef::Alto;
            default:
                return staffMeasure.GuessClef();
        }
    };
    ForEachStaffMeasure(staff, [&](StaffMeasure& staffMeasure) { staffMeasure.SetClef(clefOf(staffMeasure), false); });
}

// The second relayout takes in whatever placing the accidentals and respacing have left dirty.
void Engrave(Score& score) {
    RelayoutIfDirty(score);
    ForEachEvent(score, [](Event& event) { PlaceAccidentals(event); });
    RespaceAll(score);
    RelayoutIfDirty(score);
}

MidiImportResult BuildScore(const PreparedMidi& prepared, const MidiImportOptions& options, Score& score,
                            TaskContext& task) {
    const MidiSequence& sequence = prepared.sequence;
    // One measure is the least a score can have, so this tests the number of staves alone.
    if (!IsImportableSize(sequence.GetTrackCount(), 1)) return {TaskResult::Failed, MidiImportFailure::TooManyTracks};
    for (int index = 0; index < sequence.GetTrackCount(); ++index) {
        AddStaffFor(prepared.StaffTrack(index), prepared.clefs[index], score);
    }
    // A sequence without tracks is no failure: it becomes one nameless staff with one empty
    // measure. `prepared.clefs` is empty then, so the clef loop below does nothing.
    if (score.StaffCount() == 0) {
        AddStaffFor({}, MidiClefChoice::Automatic, score);
        score.InsertMeasure(score.NewMeasure(ImportedMeasureWidth));
    } else if (const MidiImportResult notated = NotateTracks(prepared, options, score, task);
               notated.result != TaskResult::Done) {
        return notated;
    }
    score.measures.back().SetBarlineStyle(BarlineStyle::Final);

    task.SetProgress(ClefsStart);
    task.SetStatusText(L"Sleutels verwerken", DetailLine);
    for (size_t index = 0; index < prepared.clefs.size(); ++index)
        ApplyClefChoice(score.staves[index], prepared.clefs[index]);
    task.SetStatusText(L"MIDI-bestand importeren afwerken", DetailLine);
    Engrave(score);
    task.SetProgress(1);
    return {};
}

/// The file's name without its last extension. A name whose only dot is its first character has none.
WideString TitleOfFile(std::wstring_view path) {
    WideString name = GetFileNamePart(path);
    const size_t dot = name.rfind(L'.');
    if (dot != WideString::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

MidiImportResult ImportMidiFile(const WideString& path, const MidiImportOptions& options, Score& score,
                                TaskContext& task) {
    constexpr unsigned LongestPath = 50;
    ShowImportedPath(task, path, LongestPath);
    task.SetProgress(0);
    MidiSequence sequence;
    if (!ReadMidiFile(path, sequence)) return {TaskResult::Failed, MidiImportFailure::Unreadable};
    return ImportMidiIntoScore(sequence, options, TitleOfFile(path), score, task);
}

MidiImportResult ImportMidiIntoScore(const MidiSequence& source, const MidiImportOptions& options,
                                     const WideString& title, Score& score, TaskContext& task) {
    task.SetStatusText(L"MIDI-bestand Voorverwerken", DetailLine);
    try {
        score.SetTitle(title);
        PreparedMidi prepared =
            PreprocessMidiForImport(source, options, [&task](double fraction) { task.SetProgress(fraction); });
        // Regrouped channels come untidied; the metre is read the same way either way.
        prepared.sequence.TidyTimeSignatures();
        // Preprocessing stops adding tracks once it is past the limit, so the count here may be
        // lower than what the options asked for, but it still exceeds the limit.
        if (prepared.sequence.GetTrackCount() > MostImportedStaves)
            return {TaskResult::Failed, MidiImportFailure::TooManyTracks};
        return BuildScore(prepared, options, score, task);
    } catch (const std::bad_alloc&) {
        // Running out of memory in any phase, from preprocessing to engraving, ends as an ordinary
        // failure.
        return {TaskResult::Failed, MidiImportFailure::Unreadable};
    }
}

}  // namespace varnelo
