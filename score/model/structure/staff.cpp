/*
 * Describes a staff's shape, maps between heights, staff positions, strings and pitches, and
 * groups staves into parts. Heights are measured downwards from the top line, in units where an
 * ordinary five-line staff is 1 high; positions count half spaces upwards from the bottom line, so
 * a tablature string is its position divided by 2. Edits that change the height read the old
 * height first, apply the change, then shift what hangs below the top line by the difference. Most
 * setters finish by marking the staff's voices and the whole score as dirty.
 */
#include "score/model/structure/staff.h"

#include <algorithm>

#include "score/model/instruments/tuning_presets.h"
#include "score/model/traversal.h"

namespace varnelo {

namespace {

constexpr int StandardLines = 5;
/// Tablature and numbers need more room between the lines than noteheads do.
constexpr float DigitScale = 1.5f;

/// What stands above the top line stays where it is.
void OffsetIfBelow(Attachment& position, float dy) {
    // Marks within the staff move too; one at exactly 0 stays.
    if (position.y > 0) position.y += dy;
}

template <class Object>
void OffsetObjects(const OwnedList<Object>& objects, float dy) {
    for (Object& object : objects) {
        OffsetIfBelow(object, dy);
        object.MarkDirty();
    }
}

// Testing the start measure moves a marking once, however many measures list it. All its anchors
// move then, including those in later measures.
void OffsetLines(const StaffMeasure& staffMeasure, float dy) {
    for (const RangeKind kind : {RangeKind::Hairpin, RangeKind::OctaveLine, RangeKind::PedalLine}) {
        for (RangeMarking* marking : staffMeasure.rangeMarkings[kind]) {
            if (marking->Start().staffMeasure != &staffMeasure) continue;
            for (SpanAnchor& anchor : marking->anchors) OffsetIfBelow(anchor, dy);
            marking->MarkDirty();
        }
    }
}

}  // namespace

Staff::Staff(StaffType staffType, int lineCount) {
    // A count of zero or less means the default for the type.
    ApplyKind(staffType, lineCount > 0 ? lineCount : DefaultLineCount(staffType));
}

int Staff::DefaultLineCount(StaffType type) {
    constexpr int GuitarStrings = 6;
    if (type == StaffType::Tablature) return GuitarStrings;
    return type == StaffType::Numbered ? 1 : StandardLines;
}

Score* Staff::GetScore() const {
    return part ? part->score : nullptr;
}

bool Staff::IsVisible() const {
    return part && part->visible;
}

// Six tablature lines give 1.5 * 5 / 4 = 1.875, four give 1.125. Other types are 1 high whatever
// their line count, and collapsing overrides everything.
float Staff::HeightFactor() const {
    constexpr float CollapsedHeight = 0.1f;
    if (collapsed) return CollapsedHeight;
    if (type != StaffType::Tablature || lines < 2) return 1;
    return scale * static_cast<float>(lines - 1) / (StandardLines - 1);
}

// On five lines, position 0 gives 1, the bottom line, and position 8 gives 0, the top line.
// Positions above 8 come out negative.
float Staff::LineOffset(int position) const {
    if (lines <= 0) return 0;
    // A single line has no spaces to divide by, so every position falls on the middle.
    if (lines == 1) return 0.5f;
    return HeightFactor() * (1 - static_cast<float>(position) / 2 / static_cast<float>(lines - 1));
}

// The reverse of `LineOffset`, rounded to the nearest position. On five lines a y of 0.25 gives
// 0.75 * 8 = 6.
int Staff::PositionAt(float y) const {
    const int spaces = std::max(lines - 1, 0);
    if (type == StaffType::Standard || type == StaffType::Percussion) {
        const int position = RoundFloat((1 - y) * static_cast<float>(2 * spaces));
        return std::clamp(position, LowestStaffPosition, HighestStaffPosition);
    }
    if (type != StaffType::Tablature && type != StaffType::Numbered) return 0;
    // Digits sit on lines, so the result is even and stays within the staff. On six tablature
    // lines a y of 0.75 is 0.75 / 1.875 * 5 = 2 lines down, which gives position 6.
    const int linesDown = RoundFloat(y / HeightFactor() * static_cast<float>(spaces));
    return 2 * (spaces - std::clamp(linesDown, 0, spaces));
}

int Staff::FretCount() const {
    constexpr int FretsWithoutTuning = 24;
    return tuning ? tuning->fretCount : FretsWithoutTuning;
}

// Position 6 is string 3, and an odd position falls to the string below. Without such a string the
// fret itself is the answer.
int Staff::PitchAtPosition(int position, int fret) const {
    const bool hasString = tuning && position >= 0 && position / 2 < tuning->StringCount();
    return hasString ? tuning->OpenPitch(position / 2) + fret : fret;
}

// A preferred string wins if it can play the pitch between the open string and the last fret; a
// negative index means no preference. Otherwise the lowest usable fret wins. With open strings 40,
// 45 and 50, pitch 52 goes to string 2, fret 2.
StringChoice Staff::ChooseStringForPitch(int pitch, int preferredString) const {
    const int stringCount = tuning ? tuning->StringCount() : 0;
    const bool hasPreference = preferredString >= 0 && preferredString < lines;
    if (stringCount == 0) return {hasPreference ? preferredString : 0, 0};

    const auto choiceOn = [&](int string) { return StringChoice{string, pitch - tuning->OpenPitch(string)}; };
    if (hasPreference && preferredString < stringCount) {
        const StringChoice preferred = choiceOn(preferredString);
        if (preferred.fret >= 0 && preferred.fret <= tuning->fretCount) return preferred;
    }
    std::optional<StringChoice> best;
    for (int string = stringCount - 1; string >= 0; --string) {
        const StringChoice choice = choiceOn(string);
        // The strict comparison, with the loop running downwards, gives a tie to the string with
        // the higher index. The search sets no upper limit on the fret.
        if (choice.fret >= tuning->lowestFret && (!best || choice.fret < best->fret)) best = choice;
    }
    // When the pitch is too low for every string, string 0 is answered with a fret below the
    // lowest one, possibly negative.
    return best.value_or(choiceOn(0));
}

std::vector<int> Staff::StringPositionsForPitch(int pitch) const {
    std::vector<int> positions;
    for (int string = lines - 1; string >= 0; --string) {
        // A string qualifies when asking for it by preference gives it back. Without a tuning
        // every line qualifies.
        if (ChooseStringForPitch(pitch, string).string == string) positions.push_back(2 * string);
    }
    return positions;
}

const DrumKit& Staff::GetDrumKit() const {
    const Score* score = GetScore();
    return score ? score->GetDrumKit(drumKitId) : DefaultDrumKit();
}

// Changes the shape without moving elements or marking anything dirty; callers do that. A tuning
// outlives a change to another type, so a return to tablature finds its strings again.
void Staff::ApplyKind(StaffType newType, int lineCount) {
    switch (newType) {
        case StaffType::Standard:
            lines = StandardLines;
            scale = 1;
            break;
        case StaffType::Tablature:
            lines = std::clamp(lineCount, 1, Tuning::MaxStrings);
            scale = DigitScale;
            // Existing strings are resized to the line count rather than replaced; a preset for
            // the program is fetched when there are none.
            if (tuning && tuning->StringCount() > 0) {
                tuning->Resize(lines);
            } else {
                tuning = TuningPresets::Instance().TuningForProgram(program, lines);
            }
            break;
        case StaffType::Percussion:
            // Percussion has 1, 3 or 5 lines; other counts become 5.
            lines = lineCount == 1 || lineCount == 3 ? lineCount : StandardLines;
            scale = 1;
            drumKitId = DrumKit::StandardId;
            break;
        case StaffType::Numbered:
            lines = lineCount;
            scale = DigitScale;
            break;
        default:
            // An unknown type leaves the staff as it was, its type included.
            return;
    }
    type = newType;
}

void Staff::SetTypeAndLines(StaffType newType, int lineCount, bool keepLayout) {
    if (lineCount == 0) lineCount = DefaultLineCount(newType);
    if (newType == type && lineCount == lines) return;
    // Read before `ApplyKind` overwrites the lines and scale it depends on. From five standard
    // lines to six tablature lines the difference is 0.875; a collapsed staff keeps its height, so
    // nothing moves.
    const float oldHeight = HeightFactor();
    ApplyKind(newType, lineCount);
    if (keepLayout) OffsetElements(HeightFactor() - oldHeight);
    MarkDirty();
}

void Staff::SetCollapsed(bool isCollapsed) {
    if (isCollapsed == collapsed) return;
    const float oldHeight = HeightFactor();
    collapsed = isCollapsed;
    // Collapsing a standard staff gives 0.1 - 1 = -0.9, so a text at 1.5 moves to 0.6.
    OffsetElements(HeightFactor() - oldHeight);
    MarkDirty();
}

void Staff::SetProgram(int newProgram) {
    program = newProgram;
    MarkDirty();
}

void Staff::SetNameAndTuning(std::wstring_view name, const Tuning& newTuning) {
    tuningName = name.substr(0, MaxShortTextLength);
    tuning = newTuning;
    // Tablature draws a line for each string, so the count follows the tuning. Other types keep
    // their lines.
    if (type == StaffType::Tablature && newTuning.StringCount() > 0) lines = newTuning.StringCount();
    MarkDirty();
}

void Staff::ClearNameAndTuning() {
    tuningName.clear();
    // Must come before the reset, as it asks whether there was a tuning to clear.
    if (tuning && type == StaffType::Tablature) lines = DefaultLineCount(type);
    tuning.reset();
    MarkDirty();
}

void Staff::SetDrumKit(int id) {
    drumKitId = id;
    MarkDirty();
}

void Staff::SetProperties(const StaffProperties& properties) {
    static_cast<StaffProperties&>(*this) = properties;
    MarkDirty();
}

void Staff::OffsetElements(float dy) {
    // Leaves early so that objects are not marked dirty for no movement.
    if (IsNearZero(dy)) return;
    ForEachStaffMeasure(*this, [&](StaffMeasure& staffMeasure) {
        OffsetObjects(staffMeasure.texts, dy);
        OffsetObjects(staffMeasure.dynamics, dy);
        OffsetObjects(staffMeasure.chordSymbols, dy);
        ForEachChord(staffMeasure, [&](const Chord& chord) { OffsetObjects(chord.lyrics, dy); });
        OffsetLines(staffMeasure, dy);
        // Tempo changes belong to the measure, not to a staff. Moving them with the first staff
        // alone keeps them from shifting again for others.
        if (index == 0) OffsetObjects(staffMeasure.measure->tempoChanges, dy);
    });
}

void Staff::MarkDirty() {
    ForEachStaffMeasure(*this, [](StaffMeasure& staffMeasure) { staffMeasure.MarkAllVoicesDirty(); });
    if (Score* score = GetScore()) score->MarkAllDirty();
}

// The link goes one way: the other staff's list is not touched. The newest link comes first, and a
// link to itself or a repeated one is ignored.
void Staff::AddLinkedStaff(Staff& other) {
    if (&other == this || std::ranges::count(linkedStaves, &other) > 0) return;
    linkedStaves.insert(linkedStaves.begin(), &other);
    if (Score* score = GetScore()) score->MarkDirty();
}

void Staff::RemoveLinkedStaff(const Staff& other) {
    // The score is marked only if a link was really removed.
    if (std::erase(linkedStaves, &other) > 0 && GetScore()) GetScore()->MarkDirty();
}

void ScorePart::SetNames(WideString fullName, WideString abbreviation) {
    name = std::move(fullName);
    shortName = std::move(abbreviation);
    dirty = true;
    if (score) score->MarkAllDirty();
}

void ScorePart::SetVisible(bool isVisible) {
    if (isVisible == visible) return;
    visible = isVisible;
    // Out of a score there is no layout to drop, so the flag is enough.
    if (!score) return;
    for (Staff* staff : staves) {
        ForEachStaffMeasure(*staff, [](StaffMeasure& staffMeasure) { staffMeasure.FreeLayout(); });
        staff->MarkDirty();
    }
    // These lists are shared by all parts, so they are freed for every measure of the score.
    for (Measure& measure : score->measures) measure.FreeLayoutLists();
    for (System& system : score->Systems()) system.layout.MarkAll();
    score->MarkAllDirty();
}

float ScorePart::HeightOnSystem(const System& system) const {
    float height = 0;
    for (const Staff* staff : staves) {
        if (!system.IsStaffVisible(staff->index)) continue;
        // The offset goes between visible staves, not before the first. Two standard staves with
        // an offset of 1.5 make 1 + 1.5 + 1 = 3.5.
        if (height > 0) height += system.StaffOffset(staff->index);
        height += staff->HeightFactor();
    }
    return height;
}

std::wstring_view ScorePart::LabelText(const System& system) const {
    if (system.labelMode == LabelMode::None) return {};
    // Falls back to the full name when there is no abbreviation. The view points into the part's
    // own strings, so it must not be kept across `SetNames`.
    return system.labelMode == LabelMode::Short && !shortName.empty() ? shortName : name;
}

}  // namespace varnelo
