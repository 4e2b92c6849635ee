#pragma once

#include <cstdint>

namespace varnelo {

// Music is measured in staff units: 1.0 is the height of a five-line staff, so a space is 0.25. Pages are measured
// in millimetres, and the score's staff size converts between the two.

/// Millimetres per staff unit in a new score.
inline constexpr float DefaultStaffSize = 8.0f;
/// Kept free at both ends of a measure's contents.
inline constexpr float MeasureMargin = 0.4f;
/// The least distance between two events that are packed together.
inline constexpr float EventGap = 0.425f;
inline constexpr float NoteheadWidth = 0.325f;

enum class StemDirection : int32_t { Up = 0, Down = 1, Automatic = 2 };

/// Where a curve or a bracket lies relative to its notes.
enum class Placement : int32_t { Above = 0, Below = 1, Automatic = 2 };

/// The side of a tie, slur or arc. Layout stores the side it chose in `direction` unless the user fixed one.
struct CurveDirection {
    Placement direction = Placement::Automatic;
    bool directionSet = false;

    bool HasFixedDirection() const { return directionSet && direction != Placement::Automatic; }
    /// What the user asked for.
    Placement ChosenDirection() const { return directionSet ? direction : Placement::Automatic; }
    void ChooseDirection(Placement placement) {
        direction = placement;
        directionSet = placement != Placement::Automatic;
    }
};

}  // namespace varnelo
