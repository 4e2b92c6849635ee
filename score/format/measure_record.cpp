/*
 * Carries measures without their events between a score and the stored section, by way of records.
 * One description of the fields serves writing and reading, while the fields of earlier versions
 * are only read. Writing takes a record from each measure of a range. Reading only fills records,
 * which become measures when MakeMeasure is given a score that already has its staves. In between,
 * IsPlausibleSize lets a caller refuse the count before that memory is taken.
 */
#include "score/format/measure_record.h"

#include "score/format/elements/fields.h"

namespace varnelo {
namespace {

constexpr auto DescribeSignature = [](auto& io, auto& staff) {
    io.Field(MeasureId::Clef, staff.clef);
    io.Field(MeasureId::Key, staff.key);
};

// The old ending flags and passes only wait in the properties here; they become measure spans once
// the measures are in a score.
void ReadOldMeasureFields(FieldReader& io, MeasureProperties& measure) {
    constexpr int OldSystemBreak = 2;
    // Code 2 becomes a system break, and any other code clears the break.
    io.Convert<int>(MeasureId::OldBreak, [&](int code) {
        measure.breakKind = code == OldSystemBreak ? BreakKind::System : BreakKind::None;
    });
    io.Field(MeasureId::OldEndingPasses, measure.endingPasses.value, Bounds{0, VoltaPasses::MaxPass});
    io.Field(MeasureId::OldEndingFlags, measure.endingFlags);
}

constexpr auto DescribeMeasure = [](auto& io, auto& record) {
    auto& measure = record.properties;
    io.Field(MeasureId::Width, measure.width, limits::Length);
    io.Field(MeasureId::BarlineStyle, measure.barlineStyle);
    io.Field(MeasureId::TimeKind, measure.timeSignature.kind);
    io.Field(MeasureId::Beats, measure.timeSignature.beats, limits::Beats);
    io.Field(MeasureId::Unit, measure.timeSignature.unit, limits::BeatUnit);
    io.Field(MeasureId::Break, measure.breakKind);
    io.Field(MeasureId::JumpMark, measure.jumpMark);
    io.Field(MeasureId::JumpMarkOffset, measure.jumpMarkOffset);
    io.Field(MeasureId::MultiMeasureLength, measure.multiMeasureLength, limits::MultiMeasureLength);
    io.Field(MeasureId::Tempo, measure.tempo.bpm, limits::BeatsPerMinute);
    io.Field(MeasureId::TempoBeat, measure.tempo.beat, limits::TempoBeat);
    io.Field(MeasureId::HasTempoMark, measure.hasTempoMark);
    io.Field(MeasureId::TempoMarkX, measure.tempoMarkX);
    io.Field(MeasureId::TempoMarkY, measure.tempoMarkY);
    io.Field(MeasureId::ShowTempoText, measure.showTempoText);
    io.ShortText(MeasureId::TempoText, measure.tempoText, false);
    io.Field(MeasureId::ShowTempoMark, measure.showTempoMark);
    io.Field(MeasureId::StartBarlineStyle, measure.startBarlineStyle);
    io.Field(MeasureId::BarNumberX, measure.barNumberOffset.x);
    io.Field(MeasureId::BarNumberY, measure.barNumberOffset.y);
    io.List(MeasureId::Staves, MeasureId::Staff, record.staves, DescribeSignature);
    if constexpr (IsReading<decltype(io)>) ReadOldMeasureFields(io, measure);
};

}  // namespace

MeasureRecord MeasureRecord::From(const Measure& measure) {
    MeasureRecord record{measure, {}};
    // A mark at x 2 with staff size 7 is recorded as 14. MakeMeasure at staff size 5 turns that
    // into 2.8, the same place on paper. Only the record's copy is scaled, not the measure.
    record.properties.tempoMarkX *= measure.score->staffSize;
    record.properties.tempoMarkY *= measure.score->staffSize;
    for (const StaffMeasure& staffMeasure : measure.staffMeasures) {
        record.staves.push_back({staffMeasure.clef, staffMeasure.key});
    }
    return record;
}

std::unique_ptr<Measure> MeasureRecord::MakeMeasure(Score& score) const {
    std::unique_ptr<Measure> measure = score.NewMeasure();
    static_cast<MeasureProperties&>(*measure) = properties;
    measure->tempoMarkX /= score.staffSize;
    measure->tempoMarkY /= score.staffSize;
    // For common time the stored beats and unit are dropped in favour of the type's defaults.
    if (properties.timeSignature.kind == TimeSignatureKind::Common)
        measure->timeSignature = {TimeSignatureKind::Common};
    measure->timeSignature.Normalize();
    // Surplus stored signatures are ignored, and staves without one keep the clef and key that
    // NewMeasure gave them.
    for (size_t index = 0; index < std::min(staves.size(), measure->staffMeasures.size()); ++index) {
        measure->staffMeasures[index].clef = staves[index].clef;
        measure->staffMeasures[index].key = staves[index].key;
    }
    return measure;
}

void WriteMeasureSection(StructuredWriter& writer, const Score& score, const ScoreRange& range) {
    const auto section = writer.Nest(SectionId::Measures);
    for (const Measure& measure : score.measures.Slice(range.firstMeasure, range.measureCount)) {
        FieldWriter(writer).Group(MeasureId::Measure, MeasureRecord::From(measure), DescribeMeasure);
    }
}

std::vector<MeasureRecord> ReadMeasureSection(const Element& section, Tempo firstTempo) {
    std::vector<MeasureRecord> records;
    for (const Element& element : section) {
        MeasureRecord& record = records.emplace_back();
        // Set before the fields are read, so that a stored tempo replaces it.
        if (element.Index() == 0) record.properties.tempo = firstTempo;
        FieldReader::ReadChildren(element, record, DescribeMeasure);
    }
    return records;
}

bool IsPlausibleSize(size_t measureCount, size_t staffCount, uint64_t storedBytes) {
    constexpr uint64_t AlwaysPlausible = 16'384;
    constexpr uint64_t SmallestElement = 12;
    // With 240,000 bytes the limit is 20,000 staff-measures, so 5,000 measures on 4 staves pass
    // and 5,001 do not. The product is taken in 64 bits, after the staff count has been limited,
    // so it cannot wrap to a small number.
    return staffCount <= limits::MostStaves &&
           uint64_t{measureCount} * staffCount <= std::max(AlwaysPlausible, storedBytes / SmallestElement);
}

}  // namespace varnelo
