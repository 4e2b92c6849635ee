/*
 * Measures the first system of a laid-out score against the height left on its page, for a staff
 * to be added, another page height, another staff size or a wider staff distance. Without a system
 * the two fit checks pass, while there is no room for another staff.
 */
#include "editor/undo/page_room.h"

#include <algorithm>
#include <cmath>

namespace varnelo {
namespace {

/// What the first page has for its first system below the headings.
float RoomOnPage(const Score& score, const System& system, float pageHeight) {
    return pageHeight - score.verticalMargin - system.y;
}

}  // namespace

bool RoomForAnotherStaff(const Score& score) {
    const System* system = score.GetSystem(0);
    if (!system) return false;
    const float above = score.StaffCount() <= 1 ? score.systemDistance : system->StaffOffset(score.StaffCount() - 1);
    // The sum is in staff units, so the staff size turns it into the unit of the page height.
    const float needed = (system->GetStaffExtents().bottom + above + 1) * score.staffSize;
    return needed <= RoomOnPage(score, *system, score.pageHeight);
}

bool SystemFitsPageHeight(const Score& score, float pageHeight) {
    const System* system = score.GetSystem(0);
    return !system || system->TotalHeight() < RoomOnPage(score, *system, pageHeight);
}

bool SystemFitsStaffHeight(const Score& score, float staffSize) {
    const System* system = score.GetSystem(0);
    if (!system) return true;
    // Height is taken to grow in proportion to staff size: 100 at size 7 becomes 114.3 at size 8,
    // rounded up to 115.
    return std::ceil(system->TotalHeight() * staffSize / score.staffSize) <
           RoomOnPage(score, *system, score.pageHeight);
}

float MaxStaffDistance(const Score& score) {
    constexpr float StepsPerMillimetre = 10;
    const System* system = score.GetSystem(0);
    if (!system) return 0;
    const float present = score.staffDistance * score.staffSize + score.staffSpacing;
    if (score.StaffCount() < 2) return present;
    const float spare = RoomOnPage(score, *system, score.pageHeight) - system->TotalHeight();
    // Three staves share the spare room over two gaps: present 10 and spare 5.5 give 12.75,
    // floored to 12.7. A system that is too tall makes the spare room negative, which lowers the
    // result.
    const float largest = present + spare / static_cast<float>(score.StaffCount() - 1);
    return std::max(std::floor(largest * StepsPerMillimetre) / StepsPerMillimetre, 0.0f);
}

}  // namespace varnelo
