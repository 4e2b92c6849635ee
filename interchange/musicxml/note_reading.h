#pragma once

#include <optional>
#include <vector>

#include "interchange/musicxml/element_values.h"
#include "score/model/events/event.h"

namespace varnelo::musicxml {

struct SlurEnd {
    /// Anything but Other; only a start or a stop makes a slur.
    TypeCode type = TypeCode::Start;
    int number = 1;
    Placement placement = Placement::Automatic;
};

struct TupletRatio {
    int actual = 0;
    int normal = 0;
};

struct TupletEnd {
    bool starts = false;
    int number = 1;
    /// As the first tuplet of the note's notations asks.
    bool bracket = false;
    /// What the bracket shows; 0 where it does not say.
    TupletRatio shown;
};

struct GlissandoEnd {
    bool starts = false;
    int number = 1;
    LinkKind kind = LinkKind::WavyGlissando;
    /// A slide's stop ends a wavy glissando of its number when no straight one is open.
    bool endsEither = false;
};

enum class Syllabic { None, Single, Begin, Middle, End };

struct Syllable {
    int number = 1;
    WideString text;
    Syllabic syllabic = Syllabic::None;
    /// Of the "extend" child; Other when there is none or it has no type.
    TypeCode extend = TypeCode::Other;

    bool Hyphen() const { return syllabic == Syllabic::Begin || syllabic == Syllabic::Middle; }
    bool Extender() const { return extend == TypeCode::Start || extend == TypeCode::Continue; }
};

/// What the import uses of one "note" element.
struct MusicXmlNote {
    enum class Kind { Normal, Rest, Grace, InChord };

    Kind kind = Kind::Normal;
    int staff = 0;
    int voice = 0;
    /// As the file numbers it, before folding onto the four voices.
    std::optional<int> voiceNumber;

    /// Nothing for a note that is too short to be written.
    std::optional<Duration> value;
    /// As the file times it.
    double ticks = 0;
    bool hasType = false;
    bool wholeMeasureRest = false;
    bool graceSlash = false;
    /// Of all the tuplets that the note lies in.
    TupletRatio timeModification;

    /// As it sounds, whatever octave line is over it; an unpitched note's is where it is shown.
    std::optional<int> step;
    /// Of the written letter and octave, without alteration or octave line; only a pitched note has one.
    std::optional<int> midiPitch;
    /// Placed by its display step, or by its instrument: no octave line moves it.
    bool unpitched = false;
    /// The one that is shown, and the one that gives the note's pitch; the second is None for a microtone.
    Accidental accidental = Accidental::None;
    Accidental alteration = Accidental::None;
    /// Points into the document.
    std::wstring_view instrumentId;
    NoteheadGroup notehead = NoteheadGroup::Normal;
    StemDirection stem = StemDirection::Automatic;
    /// From 1 for the highest.
    std::optional<int> string;
    std::optional<int> fret;

    bool tieStart = false;
    std::vector<ArticulationKind> articulations;
    std::vector<SlurEnd> slurs;
    std::vector<TupletEnd> tuplets;
    std::vector<GlissandoEnd> glissandos;
    /// The one that the file gives last comes first; each names its own verse.
    std::vector<Syllable> lyrics;
    TremoloKind tremolo = TremoloKind::None;
    Ornament ornament = Ornament::None;
    ArpeggioKind arpeggio = ArpeggioKind::None;
    BreathMarkKind breath = BreathMarkKind::None;
    DynamicKind dynamics = DynamicKind::None;
};

/// `divisions` is the number of the file's time units in a quarter note.
MusicXmlNote ReadMusicXmlNote(const XmlNode& element, double divisions);

}  // namespace varnelo::musicxml
