/*
 * Decides which signs a measure shows before its notes and how wide they are. ChooseSigns sets the
 * flags from the score's repeat modes, the measure's place and a comparison with the measure
 * before. ComputeHeaderWidths then gives a width to the signs whose flags are set, so the flags
 * must come first. A width is that of the widest sign on the visible staves.
 */
#include "score/engrave/layout/measure_header.h"

#include "score/engrave/objects/measure/signature_objects.h"

namespace varnelo {
namespace {

constexpr float RepeatSignRoom = 0.4f;

bool IsShown(RepeatMode mode, bool changes, LinePlace place) {
    if (mode == RepeatMode::Hidden) return false;
    // A change shows the sign at any place. A new page also starts a system, so EverySystem covers
    // StartOfPage as well as StartOfSystem.
    return changes || (mode == RepeatMode::EveryPage && place == LinePlace::StartOfPage) ||
           (mode == RepeatMode::EverySystem && place != LinePlace::InsideSystem);
}

/// Whether a value differs from that of the measure before on any staff that is shown.
template <class Member>
bool ChangesOnAnyStaff(const Measure& measure, const Measure* previous, Member member) {
    // The first measure counts as a change, so its signs appear unless their mode is Hidden.
    if (!previous) return true;
    for (int staff = 0; staff < measure.staffMeasures.Count(); ++staff) {
        const StaffMeasure& current = measure.staffMeasures[staff];
        // Staves are paired by index, so the measure before needs at least as many staff-measures.
        // std::invoke accepts a field such as key as well as a method such as EffectiveClef.
        const bool differs = std::invoke(member, current) != std::invoke(member, previous->staffMeasures[staff]);
        if (differs && current.staff->IsVisible()) return true;
    }
    return false;
}

template <class WidthOf>
float WidestOnAnyStaff(const Measure& measure, WidthOf widthOf) {
    float widest = 0;
    for (const StaffMeasure& staffMeasure : measure.staffMeasures) {
        if (staffMeasure.staff->IsVisible()) widest = std::max(widest, widthOf(staffMeasure));
    }
    return widest;
}

float ClefWidth(const StaffMeasure& staffMeasure) {
    constexpr std::array WidthByClef{0.7f, 0.8f, 0.75f, 0.75f, 0.7f, 0.6f, 0.5f, 0.5f, 0.5f};
    // The clef's numeric value picks the width, so the table must keep the order of the enum. A
    // value past its end gets 0.
    const auto index = static_cast<size_t>(staffMeasure.clef);
    return index < WidthByClef.size() ? WidthByClef[index] : 0;
}

/// The key of C is written as the naturals that cancel the one before.
float KeyWidth(const StaffMeasure& staffMeasure) {
    if (staffMeasure.GetStaffType() != StaffType::Standard) return 0;
    // In C after a measure in G, the width is that of G's signature. Without a measure before, C
    // itself is measured.
    const StaffMeasure* cancelled = staffMeasure.key == Key::C ? staffMeasure.Previous() : nullptr;
    return KeySignatureWidth(cancelled ? cancelled->key : staffMeasure.key);
}

MeasureGeometry ChooseSigns(const Measure& measure, LinePlace place) {
    const Score& score = *measure.score;
    const Measure* previous = measure.Previous();
    const bool startsSystem = place != LinePlace::InsideSystem;
    const bool onlyNumbers = score.StaffCount() == 1 && score.staves.front().type == StaffType::Numbered;

    MeasureGeometry header;
    header.showClef =
        !onlyNumbers &&
        IsShown(score.clefRepeat, ChangesOnAnyStaff(measure, previous, &StaffMeasure::EffectiveClef), place);
    header.showKey = IsShown(score.keyRepeat, ChangesOnAnyStaff(measure, previous, &StaffMeasure::key), place);
    header.showTime = IsShown(score.timeRepeat, !previous || previous->timeSignature != measure.timeSignature, place);
    // The first measure has its own start barline. A later one takes the repeat from the barline
    // before it, and only where a system break separates the two.
    header.showStartBarline = previous ? startsSystem && BeginsRepeat(previous->barlineStyle)
                                       : measure.startBarlineStyle == BarlineStyle::BeginRepeat;
    header.showBarNumber = score.barNumberMode == BarNumberMode::EveryMeasure ||
                           (score.barNumberMode == BarNumberMode::EverySystem && previous && startsSystem);
    return header;
}

}  // namespace

MeasureGeometry ComputeHeaderWidths(const Measure& measure, LinePlace place) {
    MeasureGeometry header = ChooseSigns(measure, place);
    if (header.showClef) header.clefWidth = WidestOnAnyStaff(measure, ClefWidth) + SignatureGap;
    if (header.showKey) header.keyWidth = WidestOnAnyStaff(measure, KeyWidth);
    // Unlike the clef, a key without width gets no gap either, so a shown but empty signature
    // takes no room.
    if (header.keyWidth > 0) header.keyWidth += SignatureGap;
    if (header.showTime) header.timeWidth = TimeSignatureBounds(measure.timeSignature).Width() + SignatureGap;
    if (header.showStartBarline) header.leadWidth = RepeatSignRoom;
    return header;
}

}  // namespace varnelo
