#include "interchange/midi/measure_grid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace varnelo {
namespace {

/// A file's key signature counts at most seven sharps or flats; any other count is no key of its own, so C.
Key KeyFromSharpsOrFlats(int sharpsOrFlats) {
    constexpr int MostAccidentals = 7;
    return std::abs(sharpsOrFlats) <= MostAccidentals ? KeyFromFifths(sharpsOrFlats) : Key::C;
}

/// A signature without beats, or with a unit finer than a 256th note, makes no bar: the one in force goes on.
bool MakesBars(const MidiTimeSignatureEntry& entry) {
    constexpr uint8_t FinestUnitPower = 8;
    return entry.numerator > 0 && entry.denominatorPower <= FinestUnitPower;
}

}  // namespace

MeasureGrid::MeasureGrid(const MidiSequence& sequence, const MidiImportOptions& options, Score& score)
    : sequence_(sequence), options_(options), score_(score) {
    std::vector<MidiTimeSignatureEntry> entries;
    if (options.timeSignatures) std::ranges::copy_if(sequence.TimeSignatures(), std::back_inserter(entries), MakesBars);
    if (entries.empty() || entries.front().time > 0) AddSegment(0, {});
    for (const MidiTimeSignatureEntry& entry : entries) {
        AddSegment(entry.time, {TimeSignatureKind::Numeric, entry.numerator, 1 << entry.denominatorPower});
    }
}

void MeasureGrid::AddSegment(int start, TimeSignature signature) {
    int64_t firstMeasure = 0;
    if (!segments_.empty()) {
        const Segment& last = segments_.back();
        if (last.start == start) return;
        firstMeasure = last.firstMeasure + static_cast<int64_t>(std::ceil((start - last.start) / last.measureLength));
    }
    const double length = static_cast<double>(sequence_.GetDivision()) * signature.MeasureTicks() / QuarterTicks;
    segments_.push_back({start, firstMeasure, signature, length});
}

int64_t MeasureGrid::MeasureIndexAtTick(int tick) const {
    // The tick before a new signature belongs to the segment it ends, so it stays in a short bar that the signature
    // cuts off.
    const int from = std::max(tick, 0);
    const Segment& segment = *std::prev(std::ranges::upper_bound(segments_, from, {}, &Segment::start));
    const int64_t counted = int64_t{from} + 1 - segment.start;
    return segment.firstMeasure + static_cast<int64_t>(static_cast<double>(counted) / segment.measureLength);
}

Measure& MeasureGrid::MeasureAtTick(int tick) {
    const int64_t index = MeasureIndexAtTick(tick);
    while (score_.MeasureCount() <= index) AppendMeasure();
    return score_.measures[static_cast<size_t>(index)];
}

const MeasureGrid::Segment& MeasureGrid::SegmentOf(const Measure& measure) const {
    return *std::prev(std::ranges::upper_bound(segments_, measure.index, {}, &Segment::firstMeasure));
}

int MeasureGrid::StartOf(const Measure& measure) const {
    const Segment& segment = SegmentOf(measure);
    // The first whole tick at or after the bar line, which lies between two ticks when a measure is not a whole
    // number of them long.
    constexpr double Slack = 1e-9;
    const double barLine = static_cast<double>(measure.index - segment.firstMeasure) * segment.measureLength;
    return segment.start + static_cast<int>(std::ceil(barLine - Slack));
}

int MeasureGrid::ToMidiTicks(double ticks) const {
    return RoundDouble(ticks * sequence_.GetDivision() / QuarterTicks);
}

int MeasureGrid::ToScoreTicks(int midiTicks) const {
    return RoundDouble(static_cast<double>(midiTicks) * QuarterTicks / sequence_.GetDivision());
}

/// A measure that the next signature cuts short is written as long as it lasts where it can be, since a measure plays
/// at least its signature's length and would put everything after it late.
TimeSignature MeasureGrid::SignatureOf(const Measure& measure) const {
    constexpr int ShortestUnit = 64;
    const auto next = std::ranges::upper_bound(segments_, measure.index, {}, &Segment::firstMeasure);
    const TimeSignature signature = std::prev(next)->signature;
    if (next == segments_.end() || next->firstMeasure != measure.index + 1) return signature;
    const int ticks = ToScoreTicks(next->start - StartOf(measure));
    if (ticks <= 0 || ticks >= signature.MeasureTicks()) return signature;
    for (int unit = signature.unit; unit <= ShortestUnit; unit *= 2) {
        if (ticks * unit % WholeTicks == 0) return {TimeSignatureKind::Numeric, ticks * unit / WholeTicks, unit};
    }
    return signature;
}

void MeasureGrid::AppendMeasure() {
    Measure& measure = score_.InsertMeasure(score_.NewMeasure(ImportedMeasureWidth));
    measure.SetTimeSignature(SignatureOf(measure));
    if (options_.tempo) SetTempo(measure);
    if (!options_.keySignatures) return;
    const Key key = KeyFromSharpsOrFlats(sequence_.KeySignatureAt(StartOf(measure)).sharpsOrFlats);
    for (StaffMeasure& staffMeasure : measure.staffMeasures) staffMeasure.SetKey(key);
}

void MeasureGrid::SetTempo(Measure& measure) const {
    // As fast as a stored score holds; a faster one would leave a file that cannot be opened again.
    constexpr double Fastest = 100'000;
    const std::vector<MidiTempoEntry>& map = sequence_.TempoMap();
    const auto later = std::ranges::upper_bound(map, StartOf(measure), {}, &MidiTempoEntry::time);
    const MidiTempoEntry inForce = later == map.begin() ? MidiTempoEntry() : *std::prev(later);
    const Tempo tempo{static_cast<int>(std::min(inForce.QuartersPerMinute(), Fastest))};
    const bool changes = !measure.Previous() || measure.Previous()->tempo != tempo;
    measure.SetTempoMark({.tempo = tempo, .hasTempoMark = changes, .showTempoMark = changes});
}

}  // namespace varnelo
