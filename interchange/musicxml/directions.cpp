/*
 * Turns MusicXML directions into tempos and jump marks set on the measure at once, and into
 * dynamics, words and lines collected for later placing. Dynamics and words wait until AnchorAt
 * hands them to an event that follows, while an open line takes in the events of its staff until
 * its stop. Calls must therefore come in document order, with EndPart between parts. Finished
 * entries lie in the shared markings, and some are referred to by their index there.
 */
#include "interchange/musicxml/directions.h"

#include <algorithm>
#include <utility>

namespace varnelo::musicxml {
namespace {

/// A mark that one direction shows stays shown when another sets the tempo again.
void SetTempo(Measure& measure, Tempo tempo, bool show) {
    measure.SetTempoMark({.tempo = tempo, .hasTempoMark = true, .showTempoMark = show || measure.showTempoMark});
}

}  // namespace

void ReadSound(const XmlNode& sound, Measure& measure) {
    constexpr int Slowest = 5;
    constexpr int Fastest = 280;
    const int bpm = IntAttribute(sound, L"tempo", 0);
    if (bpm >= Slowest && bpm <= Fastest) SetTempo(measure, {bpm, QuarterTicks}, false);
}

void Directions::ReadDirection(const XmlNode& direction, const ScorePart& part, Measure& measure) {
    using Reader = void (Directions::*)(const XmlNode&, const Place&);
    // Every kind, in the order in which they are looked for: the first one present decides, read or not.
    static constexpr Keyword<Reader> Readers[]{{L"accordion-registration", nullptr},
                                               {L"bracket", nullptr},
                                               {L"coda", &Directions::ReadCoda},
                                               {L"damp", nullptr},
                                               {L"damp-all", nullptr},
                                               {L"dashes", nullptr},
                                               {L"dynamics", &Directions::ReadDirectionDynamics},
                                               {L"eyeglasses", nullptr},
                                               {L"harp-pedals", nullptr},
                                               {L"image", nullptr},
                                               {L"metronome", &Directions::ReadMetronome},
                                               {L"octave-shift", &Directions::ReadOctaveShift},
                                               {L"other-direction", nullptr},
                                               {L"pedal", &Directions::ReadPedal},
                                               {L"percussion", nullptr},
                                               {L"principal-voice", nullptr},
                                               {L"rehearsal", nullptr},
                                               {L"scordatura", nullptr},
                                               {L"segno", &Directions::ReadSegno},
                                               {L"string-mute", nullptr},
                                               {L"wedge", &Directions::ReadWedge},
                                               {L"words", &Directions::ReadWords}};
    // Read before the staff is checked, so a tempo counts even where the staff number fits no
    // staff of the part, and before the metronome, whose tempo then replaces this one in the same
    // measure.
    ReadSound(Child(direction, L"sound"), measure);

    const int staff = ReadStaffNumber(direction);
    // ReadStaffNumber gives 0 without a staff element but -1 for a written 0, so both ends need
    // the check before the number indexes the staves.
    if (staff < 0 || staff >= part.StaffCount()) return;
    const Place place{measure.staffMeasures[part.staves[staff]->index], staff,
                      direction.GetAttribute(L"placement") == L"below" ? Placement::Below : Placement::Above};
    const XmlNode& type = Child(direction, L"direction-type");
    for (const auto& [name, read] : Readers) {
        // Table order wins over document order: a direction type with both words and dynamics
        // yields only the dynamics, and one with a bracket and words yields nothing, as the
        // bracket's row has no reader.
        if (const XmlNode* element = type.FindChild(name)) {
            if (read) (this->*read)(*element, place);
            return;
        }
    }
}

void Directions::EndPart() {
    openLines_.clear();
    // Without this, a line that opens and stops before the first event of the next part would take
    // an event of this part as its preceding one.
    lastEvent_ = nullptr;
}

void Directions::AnchorAt(Chord& event, const MusicXmlNote& record) {
    if (record.dynamics != DynamicKind::None) {
        waitingDynamics_.push_back({record.dynamics, event.StemPointsDown() ? Placement::Below : Placement::Above});
    }
    if (!waitingDynamics_.empty()) {
        // The size before the push is the index of the entry about to be added: with three entries
        // stored, 3 is noted and the new one lands there. An index stays right when the vector
        // grows and moves its entries, which a pointer would not.
        dynamicsOfEvent_.insert_or_assign(&event, markings_.dynamics.size());
        markings_.dynamics.push_back({&event, std::exchange(waitingDynamics_, {})});
    }

    // Extracting removes the staff's list, so a text goes to one event only. Words that no event
    // follows keep a null anchor, and PlaceWords passes over them.
    if (auto waiting = waitingWords_.extract(record.staff)) {
        for (const size_t index : waiting.mapped()) markings_.words[index].anchor = &event;
    }
    for (PendingLine& line : openLines_) {
        if (line.startMeasure->staff != event.GetStaff()) continue;
        if (!line.firstEvent) line.firstEvent = &event;
        line.lastEvent = &event;
    }
    lastEvent_ = &event;
}

void Directions::AttachChordNoteDynamics(const Chord& event, const MusicXmlNote& record) {
    if (record.dynamics == DynamicKind::None) return;
    // A chord note on another staff joins an event of that staff, whose marks may lie several records back; looked up,
    // not searched for, as a search through all marks for each chord note would grow with the square of their count.
    const auto ofEvent = dynamicsOfEvent_.find(&event);
    if (ofEvent == dynamicsOfEvent_.end()) return;
    markings_.dynamics[ofEvent->second].marks.push_back(
        {record.dynamics, record.stem == StemDirection::Up ? Placement::Above : Placement::Below});
}

void Directions::KeepLyrics(Chord& event, const std::vector<Syllable>& lines) {
    if (!lines.empty()) markings_.lyrics.push_back({&event, lines});
}

void Directions::ReadCoda(const XmlNode&, const Place& place) {
    place.staffMeasure.measure->SetJumpMark(JumpMark::Coda);
}

void Directions::ReadSegno(const XmlNode&, const Place& place) {
    place.staffMeasure.measure->SetJumpMark(JumpMark::Segno);
}

void Directions::ReadDirectionDynamics(const XmlNode& dynamics, const Place& place) {
    const DynamicKind kind = ReadDynamicKind(dynamics);
    if (kind != DynamicKind::None && !dynamics.HasChild(L"other-dynamics"))
        waitingDynamics_.push_back({kind, place.side});
}

void Directions::ReadMetronome(const XmlNode& metronome, const Place& place) {
    constexpr int DefaultBpm = 120;
    constexpr int MostBeatsPerMinute = 100'000;
    // A beat unit of any other name counts as one step shorter than the 64th.
    constexpr int OtherUnitTicks = WholeTicks >> 7;
    // No beat unit at all means a quarter, while one that ReadNoteType does not know gives nothing
    // here and falls to OtherUnitTicks below.
    const std::optional<DurationCode> code =
        metronome.HasChild(L"beat-unit") ? ReadNoteType(ChildWord(metronome, L"beat-unit")) : DurationCode::Quarter;
    const int bpm = ChildInt(metronome, L"per-minute").value_or(DefaultBpm);
    // A tempo of no beats a minute would make every beat endless when played, and one beyond what a stored score
    // holds would leave a file that cannot be opened again.
    if (bpm < 1 || bpm > MostBeatsPerMinute) return;
    // A dot after the beat unit is not counted.
    SetTempo(*place.staffMeasure.measure, {bpm, code ? DurationToTicks(*code, 0) : OtherUnitTicks}, true);
}

void Directions::ReadWords(const XmlNode& words, const Place& place) {
    if (words.GetText().empty()) return;
    FontSpec font = wordFont_;
    ApplyFontSize(words, font);
    ApplyFontStyle(words, font);
    // This is the index of the entry pushed on the next line, so the two must keep this order. The
    // words are stored at once without an anchor, which AnchorAt fills in.
    waitingWords_[place.staffInPart].push_back(markings_.words.size());
    markings_.words.push_back({words.GetText(), std::move(font), place.side, place.staffInPart});
}

void Directions::ReadOctaveShift(const XmlNode& shift, const Place& place) {
    constexpr int OneOctave = 8;
    constexpr int TwoOctaves = 15;
    const int number = IntAttribute(shift, L"number", 1);
    // A shift of more than two octaves is none at all, and neither is its stop.
    const int size = IntAttribute(shift, L"size", 0);
    if (size > TwoOctaves) return;
    const TypeCode type = ReadTypeAttribute(shift);
    // A stop without a size reads as 0 and gets through to close its line, whereas a start without
    // one is refused below.
    if (type == TypeCode::Stop) return CloseLine(RangeKind::OctaveLine, number, place);
    if ((size != OneOctave && size != TwoOctaves) || (type != TypeCode::Down && type != TypeCode::Up)) return;

    // The type tells where the notes are written: "down" sounds higher.
    using enum OctaveLineType;
    const OctaveLineType higher = size == OneOctave ? OctaveUp : TwoOctavesUp;
    const OctaveLineType lower = size == OneOctave ? OctaveDown : TwoOctavesDown;
    OpenLine(RangeKind::OctaveLine, type == TypeCode::Down ? higher : lower, number, place);
}

void Directions::ReadWedge(const XmlNode& wedge, const Place& place) {
    const int number = IntAttribute(wedge, L"number", 1);
    const TypeCode type = ReadTypeAttribute(wedge);
    if (type == TypeCode::Stop) CloseLine(RangeKind::Hairpin, number, place);
    if (type == TypeCode::Crescendo) OpenLine(RangeKind::Hairpin, HairpinType::Crescendo, number, place);
    if (type == TypeCode::Diminuendo) OpenLine(RangeKind::Hairpin, HairpinType::Diminuendo, number, place);
}

void Directions::ReadPedal(const XmlNode& pedal, const Place& place) {
    static constexpr Keyword<PedalStyle> Styles[]{{L"yes", PedalStyle::SignAndHook},
                                                  {L"no", PedalStyle::SignAndRelease}};
    const std::optional<PedalStyle> style = LookUp(Styles, pedal.GetAttribute(L"line"));
    if (!style) return;
    const TypeCode type = ReadTypeAttribute(pedal);
    // Pedals all go by number 1, so a stop ends whichever pedal line is open on the staff.
    if (type == TypeCode::Stop) CloseLine(RangeKind::PedalLine, 1, place);
    if (type == TypeCode::Start) OpenLine(RangeKind::PedalLine, *style, 1, place);
}

template <class Subtype>
void Directions::OpenLine(RangeKind kind, Subtype subtype, int number, const Place& place) {
    constexpr size_t MostOpenLines = 64;  // Every event visits them all.
    if (number < 1) return;
    // At the limit the line opened longest ago gives way and never reaches the markings, which
    // bounds the work of AnchorAt.
    if (openLines_.size() == MostOpenLines) openLines_.erase(openLines_.begin());
    openLines_.push_back({kind, static_cast<int32_t>(subtype), number, place.side, &place.staffMeasure});
    // Lines reach the markings in the order they stop, so this count is what lets PlaceMarkings
    // sort them by the order they opened.
    openLines_.back().opened = markings_.linesOpened++;
}

// Ends every open line of this kind, number and staff, so two opened under one number stop
// together. A stop that fits none changes nothing.
void Directions::CloseLine(RangeKind kind, int number, const Place& place) {
    for (PendingLine& line : openLines_) {
        if (line.kind != kind || line.number != number || line.startMeasure->staff != place.staffMeasure.staff)
            continue;
        // A non-null end measure also marks the line for removal after the loop, as erasing it
        // here would upset the iteration. It and the preceding event must be set before the line
        // is copied into the markings.
        line.endMeasure = &place.staffMeasure;
        line.precedingEvent = lastEvent_;
        markings_.lines.push_back(line);
    }
    std::erase_if(openLines_, [](const PendingLine& line) { return line.endMeasure != nullptr; });
}

}  // namespace varnelo::musicxml
