/*
 * Applies one attributes element to the staves of a part and to a single measure. Staves are added
 * first, because clefs and staff details then find theirs by number; time and key follow. Clefs
 * come before staff details, since a clef can turn a staff into tablature and string tunings are
 * taken only by such a staff. The staff's type and tuning belong to the whole staff, while time,
 * key and clef are set on the given measure.
 */
#include "interchange/musicxml/measure_attributes.h"

#include <algorithm>

#include "interchange/musicxml/element_values.h"

namespace varnelo::musicxml {
namespace {

// Only ever adds: a wanted count at or below the present one changes nothing. The part must
// already have a staff, as each new one copies its program and keys.
void AddStaves(ScorePart& part, int wanted) {
    constexpr int MostStavesInPart = 32;
    while (part.StaffCount() < std::min(wanted, MostStavesInPart)) {
        const Staff& first = *part.staves.front();
        Staff& staff = part.score->InsertStaff(std::make_unique<Staff>(), part);
        staff.program = first.program;
        for (const Measure& measure : part.score->measures) {
            // Every measure of the score is covered, so the new staff agrees with the first one in
            // measures read earlier too.
            measure.staffMeasures[staff.index].key = measure.staffMeasures[first.index].key;
        }
    }
}

/// Nothing for numbers that make no measure.
std::optional<TimeSignature> ReadTime(const XmlNode& time) {
    constexpr int MostBeats = 255;
    const std::wstring_view symbol = time.GetAttribute(L"symbol");
    // The symbol outranks the written numbers: "common" gives 4/4 whatever beats says.
    if (symbol == L"common") return TimeSignature{TimeSignatureKind::Common, 4, 4};
    if (symbol == L"cut") return TimeSignature{TimeSignatureKind::AllaBreve, 2, 2};
    const int beats = ChildInt(time, L"beats").value_or(4);
    const int unit = ChildInt(time, L"beat-type").value_or(4);
    if (beats < 1 || beats > MostBeats || unit < 1 || unit > WholeTicks) return std::nullopt;
    return TimeSignature{TimeSignatureKind::Numeric, beats, unit};
}

Key ReadKeyCode(const XmlNode& key) {
    return KeyFromFifths(ChildInt(key, L"fifths").value_or(0));
}

// A C clef on any line but the fourth, or without a line, becomes alto.
std::optional<Clef> ReadClefCode(const XmlNode& clef) {
    constexpr int TenorLine = 4;
    const std::wstring_view sign = ChildWord(clef, L"sign");
    if (sign == L"G") return ChildInt(clef, L"clef-octave-change") == -1 ? Clef::TrebleOctaveDown : Clef::Treble;
    if (sign == L"C") return ChildInt(clef, L"line") == TenorLine ? Clef::Tenor : Clef::Alto;
    static constexpr Keyword<Clef> Others[]{
        {L"F", Clef::Bass}, {L"percussion", Clef::Percussion}, {L"TAB", Clef::Tablature}};
    return LookUp(Others, sign);
}

void ApplyClef(const XmlNode& element, Staff& staff, const Measure& measure) {
    const std::optional<Clef> clef = ReadClefCode(element);
    if (!clef) return;
    // Each clef gives its kind of staff with its usual number of lines; what hangs below the staff moves with its new
    // height.
    const StaffType type = ClefStaffType(*clef);
    // Read before the type is set, so that the kit put back below is the one the staff had.
    const int kitId = staff.drumKitId;
    staff.SetTypeAndLines(type, 0, true);
    if (type == StaffType::Percussion && kitId >= DrumKit::FirstCustomId) staff.SetDrumKit(kitId);
    if (type == StaffType::Standard) {
        measure.staffMeasures[staff.index].SetClef(*clef, false);
    }
}

std::optional<int> ReadStaffTuning(const XmlNode& tuning) {
    const std::optional<int> step = ReadStep(tuning, L"tuning-step", L"tuning-octave");
    if (!step || !tuning.HasChild(L"tuning-octave")) return std::nullopt;
    return DiatonicToMidi(*step, 0, Accidental::None);
}

void ApplyStaffDetails(const XmlNode& details, Staff& staff) {
    constexpr int FewestStrings = 3;
    if (staff.type != StaffType::Tablature || !staff.tuning) return;
    int lines = ChildInt(details, L"staff-lines").value_or(0);
    // A missing count reads as 0 and so also ends up with the default.
    if (lines < FewestStrings || lines > Tuning::MaxStrings) lines = Staff::DefaultLineCount(StaffType::Tablature);

    Tuning tuning = *staff.tuning;
    tuning.Resize(lines);
    for (const XmlNode& string : details.Children(L"staff-tuning")) {
        // Counted from the lowest string.
        const int line = IntAttribute(string, L"line", 0);
        const std::optional<int> pitch = ReadStaffTuning(string);
        if (line >= 1 && line <= lines && pitch && *pitch < PitchCount) tuning.SetStringPitch(lines - line, *pitch);
    }
    staff.SetNameAndTuning({}, tuning);
}

/// Stops at the first child that names a staff that the part does not have.
template <class Apply>
void ForEachNumberedChild(const XmlNode& attributes, std::wstring_view name, const ScorePart& part, Apply apply) {
    for (const XmlNode& child : attributes.Children(name)) {
        // A child without a number belongs to the first staff.
        const int number = IntAttribute(child, L"number", 1);
        if (number < 1 || number > part.StaffCount()) return;
        apply(child, *part.staves[number - 1]);
    }
}

}  // namespace

void ReadAttributes(const XmlNode& attributes, ScorePart& part, Measure& measure) {
    AddStaves(part, ChildInt(attributes, L"staves").value_or(1));
    if (const XmlNode* time = attributes.FindChild(L"time")) {
        // An unusable time signature leaves the measure with the one it has.
        measure.SetTimeSignature(ReadTime(*time).value_or(measure.timeSignature));
    }
    if (const XmlNode* key = attributes.FindChild(L"key")) {
        for (const Staff* staff : part.staves) measure.staffMeasures[staff->index].SetKey(ReadKeyCode(*key));
    }
    ForEachNumberedChild(attributes, L"clef", part,
                         [&](const XmlNode& clef, Staff& staff) { ApplyClef(clef, staff, measure); });
    ForEachNumberedChild(attributes, L"staff-details", part, ApplyStaffDetails);
}

}  // namespace varnelo::musicxml
