/*
 * Models the signs of an event as one base with a back pointer, offsets and layout, to which a
 * template adds a kind from an enum. Articulation, breath mark, arpeggio and tremolo differ only
 * in that enum, which lets the same template code handle them, while a slide also carries a style.
 */
#pragma once

#include <cstdint>

#include "score/model/base/layout_object_list.h"

namespace varnelo {

/// A sign that belongs to an event, which owns it. The offsets are the user's, in staff units.
class EventMark : Pinned {
public:
    virtual ~EventMark() = default;

    void SetOffset(float x, float y);

    // Null until the mark is put on an event; until then SetOffset changes only the mark itself.
    Event* event = nullptr;
    float offsetX = 0;
    float offsetY = 0;
    LayoutObjectList layout;
};

template <class Kind>
class EventMarkOf : public EventMark {
public:
    explicit EventMarkOf(Kind markKind) : kind(markKind) {}

    Kind kind;
};

// AddArticulationKind accepts what lies after None up to DownBow, so a kind added behind DownBow
// is ignored until that bound moves.
enum class ArticulationKind : int32_t {
    None = 0,
    Staccato,
    Staccatissimo,
    Accent,
    StrongAccent,
    Tenuto,
    Fermata,
    LeftHandPizzicato,
    SnapPizzicato,
    NailPizzicato,
    NaturalHarmonic,
    UpBow,
    DownBow
};
using Articulation = EventMarkOf<ArticulationKind>;

enum class BreathMarkKind : int32_t { None = 0, Comma = 1, Caesura = 2 };
using BreathMark = EventMarkOf<BreathMarkKind>;

enum class ArpeggioKind : int32_t { None = 0, Plain = 1, Up = 2, Down = 3 };
using Arpeggio = EventMarkOf<ArpeggioKind>;

// There is no None: 0 is a real kind, and an event without a slide has an empty slot instead.
enum class SlideKind : int32_t { InFromAbove = 0, InFromBelow = 1, OutUpwards = 2, OutDownwards = 3 };
enum class SlideStyle : int32_t { Straight = 0, Curved = 1, Wavy = 2 };

constexpr bool IsSlideIn(SlideKind kind) {
    return kind == SlideKind::InFromAbove || kind == SlideKind::InFromBelow;
}

/// A slide from or to no particular pitch.
class Slide : public EventMarkOf<SlideKind> {
public:
    Slide(SlideKind slideKind, SlideStyle slideStyle) : EventMarkOf(slideKind), style(slideStyle) {}

    SlideStyle style;
};

enum class TremoloKind : int32_t {
    None = 0,
    Eighth = 1,
    Sixteenth = 2,
    ThirtySecond = 3,
    SixtyFourth = 4,
    BuzzRoll = 5,
    TwoNoteEighth = 10,
    TwoNoteSixteenth = 11,
    TwoNoteThirtySecond = 12,
    TwoNoteSixtyFourth = 13
};
/// A tremolo between two events is owned by the first.
using Tremolo = EventMarkOf<TremoloKind>;

constexpr bool IsTwoNoteTremolo(TremoloKind kind) {
    // This is a range test: BuzzRoll (5) falls below TwoNoteEighth (10), and a new one-note kind
    // must do so too.
    return kind >= TremoloKind::TwoNoteEighth;
}
int TremoloStrokeCount(TremoloKind kind);

enum class Ornament : int32_t { None = 0, TrillWave, Trill, UpperMordent, LowerMordent, Turn, InvertedTurn };

}  // namespace varnelo
