/*
 * Derives the staves that a system shows, and the parts they belong to, by running down the
 * score's staves in order.
 */
#include "score/engrave/objects/page/shown_staves.h"

namespace varnelo {

std::vector<ShownStaff> ShownStaves(const System* system) {
    std::vector<ShownStaff> shown;
    if (!system) {
        return shown;
    }
    float y = 0;
    for (const Staff& staff : system->score->staves) {
        // A hidden staff leaves y alone and so takes up no room; each offset counts from the
        // bottom of the last shown staff.
        if (system->ShowsStaff(staff.index)) {
            shown.push_back({&staff, y + system->StaffOffset(staff.index), staff.HeightFactor()});
            y = shown.back().Bottom();
        }
    }
    return shown;
}

std::vector<ShownPart> ShownParts(const std::vector<ShownStaff>& staves) {
    std::vector<ShownPart> parts;
    for (const ShownStaff& shown : staves) {
        // Only neighbouring staves are joined, so the list must be in score order. Three staves of
        // parts A, A, B give two entries, with 2 and 1 staves.
        if (parts.empty() || parts.back().part != shown.staff->part) {
            parts.push_back({shown.staff->part, shown.top, 0, 0});
        }
        parts.back().bottom = shown.Bottom();
        ++parts.back().staffCount;
    }
    return parts;
}

bool HasRoomForSymbols(const StaffMeasure& staffMeasure) {
    const System* system = staffMeasure.measure ? staffMeasure.measure->system : nullptr;
    const Staff* staff = staffMeasure.staff;
    return system && staff && !staff->collapsed && system->ShowsStaff(staff->index);
}

}  // namespace varnelo
