/*
 * Stores a tuning as one group of fields and rebuilds it only when its values fit together. Both
 * directions go through a plain record of ints and one shared description of its fields, so the
 * written and the read layout cannot drift apart. Reading fills the record first and checks it as
 * a whole before a Tuning is made from it.
 */
#include "score/format/elements/tuning_element.h"

#include "score/format/elements/fields.h"

namespace varnelo {
namespace {

struct TuningRecord {
    int program = 0;
    int family = 0;
    int stringCount = 0;
    int fretCount = 0;
    int lowestFret = 0;
    std::optional<ByteBuffer> pitches;
};

constexpr auto DescribeTuning = [](auto& io, auto& tuning) {
    io.Field(TuningId::Program, tuning.program);
    io.FieldUnless(0, TuningId::Family, tuning.family);
    io.Field(TuningId::StringCount, tuning.stringCount);
    io.Field(TuningId::FretCount, tuning.fretCount);
    io.FieldUnless(0, TuningId::LowestFret, tuning.lowestFret);
    io.Bytes(TuningId::Pitches, tuning.pitches);
};

// The pitches must be known to exist before their number is compared. Six strings with only five
// stored pitches are refused.
bool IsSound(const TuningRecord& record) {
    return std::ranges::all_of(std::array{record.program, record.family, record.fretCount, record.lowestFret},
                               limits::Byte) &&
           limits::Strings(record.stringCount) && record.pitches && std::ssize(*record.pitches) == record.stringCount &&
           std::ranges::all_of(*record.pitches, limits::MidiValue);
}

}  // namespace

void WriteTuning(StructuredWriter& writer, const Tuning& tuning) {
    const TuningRecord record{tuning.program,       tuning.family,
                              tuning.StringCount(), tuning.fretCount,
                              tuning.lowestFret,    ByteBuffer(tuning.Pitches().begin(), tuning.Pitches().end())};
    FieldWriter(writer).Group(TuningId::Tuning, record, DescribeTuning);
}

std::optional<Tuning> ReadTuning(const Element& element) {
    TuningRecord record;
    FieldReader::ReadChildren(element, record, DescribeTuning);
    if (!IsSound(record)) return std::nullopt;
    Tuning tuning(record.program, record.family, *record.pitches, record.fretCount);
    // The constructor does not take this one. The cast loses nothing, because IsSound has limited
    // the value to a byte.
    tuning.lowestFret = static_cast<uint8_t>(record.lowestFret);
    return tuning;
}

}  // namespace varnelo
