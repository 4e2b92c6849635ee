#include "interchange/musicxml/note_reading.h"

#include <algorithm>
#include <cmath>

#include "vesk/core/number_text.h"

namespace varnelo::musicxml {
namespace {

MusicXmlNote::Kind ReadKind(const XmlNode& element) {
    using enum MusicXmlNote::Kind;
    static constexpr Keyword<MusicXmlNote::Kind> Kinds[]{{L"rest", Rest}, {L"grace", Grace}, {L"chord", InChord}};
    return LookUpChild(Kinds, element).value_or(Normal);
}

void ReadValue(const XmlNode& element, double divisions, MusicXmlNote& note) {
    note.ticks = ReadDurationTicks(element, divisions);
    const std::optional<DurationCode> type = ReadNoteType(ChildWord(element, L"type"));
    note.hasType = type.has_value();
    note.value = type ? Duration{*type} : TicksToDuration(static_cast<int>(note.ticks));
    if (note.value) {
        const auto dots = std::ranges::count(element.children, std::wstring_view(L"dot"), &XmlNode::name);
        note.value->dots = std::min(static_cast<int>(dots), MaxDots);
    }
    const XmlNode& modification = Child(element, L"time-modification");
    note.timeModification = {ChildInt(modification, L"actual-notes").value_or(0),
                             ChildInt(modification, L"normal-notes").value_or(0)};
}

/// Both children must be there; C4 is 60.
std::optional<int> ReadMidiPitch(const XmlNode& pitch) {
    constexpr int LowestOctave = 0;
    constexpr int HighestOctave = 9;
    static constexpr int SemitonesFromA[]{9, 11, 0, 2, 4, 5, 7};
    const std::wstring_view step = ChildWord(pitch, L"step");
    const std::optional<int> octave = ChildInt(pitch, L"octave");
    if (step.empty() || !octave || *octave < LowestOctave || *octave > HighestOctave) return std::nullopt;
    const int letter = step.front() - L'A';
    if (letter < 0 || letter >= std::ssize(SemitonesFromA)) return std::nullopt;
    return SemitonesFromA[letter] + *octave * SemitonesPerOctave + SemitonesPerOctave;
}

Accidental AccidentalOfAlter(double semitones) {
    using enum Accidental;
    for (const Accidental accidental : {Natural, Sharp, Flat, DoubleSharp, DoubleFlat}) {
        if (semitones == Alteration(accidental)) return accidental;
    }
    return None;
}

void ReadPitch(const XmlNode& element, MusicXmlNote& note) {
    using enum Accidental;
    static constexpr Keyword<Accidental> Accidentals[]{{L"flat", Flat},
                                                       {L"natural", Natural},
                                                       {L"sharp", Sharp},
                                                       {L"sharp-sharp", DoubleSharp},
                                                       {L"double-sharp", DoubleSharp},
                                                       {L"flat-flat", DoubleFlat}};
    if (const XmlNode* pitch = element.FindChild(L"pitch")) {
        note.step = ReadStep(*pitch, L"step", L"octave");
        note.midiPitch = ReadMidiPitch(*pitch);
        // The pitch the file means: many files show no accidental where the key does not give the alteration (an F
        // sharp in C major written by alter alone), and would play wrong if the alteration were left to the key.
        note.alteration = AccidentalOfAlter(ChildReal(*pitch, L"alter").value_or(0));
    } else if (const XmlNode* unpitched = element.FindChild(L"unpitched")) {
        // Without a place of its own it stands on the middle line: below the lowest step the model holds, a note
        // would have no pitch that could be played or drawn.
        note.unpitched = true;
        note.step = ReadStep(*unpitched, L"display-step", L"display-octave")
                        .value_or(StepOfStaffPosition(MiddleLinePosition, Clef::Treble));
    }
    note.accidental = LookUp(Accidentals, ChildWord(element, L"accidental")).value_or(None);
}

void ReadAppearance(const XmlNode& element, MusicXmlNote& note) {
    static constexpr Keyword<StemDirection> Stems[]{{L"up", StemDirection::Up}, {L"down", StemDirection::Down}};
    note.stem = LookUp(Stems, ChildWord(element, L"stem")).value_or(StemDirection::Automatic);
    // Any "slash" attribute slashes the grace note, whatever its value.
    note.graceSlash = Child(element, L"grace").FindAttribute(L"slash") != nullptr;
}

/// A rest has these as well.
void ReadInstrumentAndNotehead(const XmlNode& element, MusicXmlNote& note) {
    using enum NoteheadGroup;
    static constexpr Keyword<NoteheadGroup> Noteheads[]{
        {L"x", Cross}, {L"diamond", Diamond}, {L"triangle", TriangleUp}, {L"inverted triangle", TriangleDown}};
    note.instrumentId = Child(element, L"instrument").GetAttribute(L"id").substr(0, MaxShortTextLength);
    note.notehead = LookUp(Noteheads, ChildWord(element, L"notehead")).value_or(Normal);
}

void AddArticulations(const XmlNode& group, std::span<const Keyword<ArticulationKind>> table, MusicXmlNote& note) {
    for (const auto& [word, kind] : table) {
        if (group.HasChild(word)) note.articulations.push_back(kind);
    }
}

void ReadArticulations(const XmlNode& articulations, MusicXmlNote& note) {
    using enum ArticulationKind;
    static constexpr Keyword<ArticulationKind> Kinds[]{
        {L"staccato", Staccato},       {L"staccatissimo", Staccatissimo}, {L"accent", Accent},
        {L"tenuto", Tenuto},           {L"strong-accent", StrongAccent},  {L"detached-legato", Tenuto},
        {L"detached-legato", Staccato}};
    static constexpr Keyword<BreathMarkKind> Breaths[]{{L"breath-mark", BreathMarkKind::Comma},
                                                       {L"caesura", BreathMarkKind::Caesura}};
    AddArticulations(articulations, Kinds, note);
    note.breath = LookUpChild(Breaths, articulations).value_or(note.breath);
}

void ReadTechnical(const XmlNode& technical, MusicXmlNote& note) {
    using enum ArticulationKind;
    static constexpr Keyword<ArticulationKind> Kinds[]{{L"snap-pizzicato", SnapPizzicato},
                                                       {L"up-bow", UpBow},
                                                       {L"down-bow", DownBow},
                                                       {L"stopped", LeftHandPizzicato}};
    AddArticulations(technical, Kinds, note);
    if (Child(technical, L"harmonic").HasChild(L"natural")) note.articulations.push_back(NaturalHarmonic);
    if (technical.HasChild(L"string")) note.string = ChildInt(technical, L"string");
    if (technical.HasChild(L"fret")) note.fret = ChildInt(technical, L"fret");
}

void ReadTremolo(const XmlNode& tremolo, MusicXmlNote& note) {
    constexpr int MostMarks = 4;
    const int marks = std::min(ParseInt(tremolo.GetText()), MostMarks);
    const TypeCode type = ReadTypeAttribute(tremolo);
    if (marks < 1 || (type != TypeCode::Single && type != TypeCode::Start)) return;
    const TremoloKind oneMark = type == TypeCode::Single ? TremoloKind::Eighth : TremoloKind::TwoNoteEighth;
    note.tremolo = static_cast<TremoloKind>(static_cast<int>(oneMark) + marks - 1);
}

void ReadOrnaments(const XmlNode& ornaments, MusicXmlNote& note) {
    using enum Ornament;
    static constexpr Keyword<Ornament> Kinds[]{{L"trill-mark", Trill},
                                               {L"mordent", LowerMordent},
                                               {L"inverted-mordent", UpperMordent},
                                               {L"inverted-turn", InvertedTurn},
                                               {L"turn", Turn}};
    note.ornament = LookUpChild(Kinds, ornaments).value_or(note.ornament);
    if (note.ornament == Turn && Child(ornaments, L"turn").GetAttribute(L"slash") == L"yes")
        note.ornament = InvertedTurn;
    ReadTremolo(Child(ornaments, L"tremolo"), note);
}

/// Nothing for an element that neither starts nor stops.
std::optional<bool> Starts(const XmlNode& element) {
    const TypeCode type = ReadTypeAttribute(element);
    return type == TypeCode::Start || type == TypeCode::Stop ? std::optional(type == TypeCode::Start) : std::nullopt;
}

/// Any "start" counts: the middle note of a chain of three commonly stops the first tie before it starts the second,
/// and read by its first "tied" alone the chain would lose its second tie and strike its last note again.
void ReadTied(const XmlNode& tied, MusicXmlNote& note) {
    if (ReadTypeAttribute(tied) == TypeCode::Start) note.tieStart = true;
}

void ReadSlur(const XmlNode& slur, MusicXmlNote& note) {
    static constexpr Keyword<Placement> Placements[]{{L"above", Placement::Above}, {L"below", Placement::Below}};
    const TypeCode type = ReadTypeAttribute(slur);
    // The file format numbers a slur 1 when it gives no number; without that default every unnumbered slur of a
    // valid file would be lost.
    const int number = IntAttribute(slur, L"number", 1);
    if (type == TypeCode::Other || number < 1) return;
    // Only the start of a slur says where it goes.
    const std::optional<Placement> placement =
        type == TypeCode::Start ? LookUp(Placements, slur.GetAttribute(L"placement")) : std::nullopt;
    note.slurs.push_back({type, number, placement.value_or(Placement::Automatic)});
}

/// A tuplet that gives no count of its notes, on a note without a time modification, is not taken.
void ReadTuplet(const XmlNode& tuplet, bool bracket, MusicXmlNote& note) {
    const std::optional<bool> starts = tuplet.FindAttribute(L"type") ? Starts(tuplet) : false;
    const int number = IntAttribute(tuplet, L"number", 1);
    const auto count = [&](std::wstring_view name) {
        return ChildInt(Child(tuplet, name), L"tuplet-number").value_or(0);
    };
    const TupletRatio shown{count(L"tuplet-actual"), count(L"tuplet-normal")};
    const int actual = shown.actual > 0 ? shown.actual : note.timeModification.actual;
    if (starts && number > 0 && actual > 0) note.tuplets.push_back({*starts, number, bracket, shown});
}

void ReadGlissando(const XmlNode& glissando, MusicXmlNote& note) {
    const std::optional<bool> starts = Starts(glissando);
    const int number = IntAttribute(glissando, L"number", 0);
    const bool isSolid = glissando.GetAttribute(L"line-type") == L"solid";
    if (!starts || number < 1) return;
    note.glissandos.push_back({*starts, number, isSolid ? LinkKind::StraightGlissando : LinkKind::WavyGlissando});
}

/// Only a slide that is written as a straight glissando is taken.
void ReadSlide(const XmlNode& slide, MusicXmlNote& note) {
    const std::optional<bool> starts = Starts(slide);
    const int number = IntAttribute(slide, L"number", 0);
    const bool isGlissando = slide.GetText() == L"gliss." && slide.GetAttribute(L"line-type") == L"solid";
    if (!starts || number < 1 || (*starts && !isGlissando)) return;
    note.glissandos.push_back({*starts, number, LinkKind::StraightGlissando, !*starts});
}

void ReadArpeggio(const XmlNode& arpeggiate, MusicXmlNote& note) {
    static constexpr Keyword<ArpeggioKind> Directions[]{{L"up", ArpeggioKind::Up}, {L"down", ArpeggioKind::Down}};
    note.arpeggio = LookUp(Directions, arpeggiate.GetAttribute(L"direction")).value_or(ArpeggioKind::Plain);
}

void ReadDynamics(const XmlNode& dynamics, MusicXmlNote& note) {
    if (note.dynamics == DynamicKind::None) note.dynamics = ReadDynamicKind(dynamics);
}

/// Calls `read` with the first child of that name, if there is one.
void ReadFirst(const XmlNode& notations, std::wstring_view name, void (*read)(const XmlNode&, MusicXmlNote&),
               MusicXmlNote& note) {
    if (const XmlNode* child = notations.FindChild(name)) read(*child, note);
}

/// The marks come in one order, whatever order the file gives them in: articulations, technical marks, fermata.
void ReadNotations(const XmlNode& notations, MusicXmlNote& note) {
    for (const XmlNode& tied : notations.Children(L"tied")) ReadTied(tied, note);
    ReadFirst(notations, L"articulations", ReadArticulations, note);
    ReadFirst(notations, L"technical", ReadTechnical, note);
    if (notations.HasChild(L"fermata")) note.articulations.push_back(ArticulationKind::Fermata);
    for (const XmlNode& slur : notations.Children(L"slur")) ReadSlur(slur, note);
    const bool bracket = Child(notations, L"tuplet").GetAttribute(L"bracket") == L"yes";
    for (const XmlNode& tuplet : notations.Children(L"tuplet")) ReadTuplet(tuplet, bracket, note);
    ReadFirst(notations, L"ornaments", ReadOrnaments, note);
    ReadFirst(notations, L"arpeggiate", ReadArpeggio, note);
    for (const XmlNode& child : notations.children) {
        if (child.name == L"glissando") ReadGlissando(child, note);
        if (child.name == L"slide") ReadSlide(child, note);
    }
    ReadFirst(notations, L"dynamics", ReadDynamics, note);
}

void ReadLyric(const XmlNode& lyric, MusicXmlNote& note) {
    // Any number is kept; placement shows only those above 0.
    const int number = IntAttribute(lyric, L"number", 1);
    using enum Syllabic;
    static constexpr Keyword<Syllabic> Syllabics[]{
        {L"single", Single}, {L"begin", Begin}, {L"middle", Middle}, {L"end", End}};
    note.lyrics.push_back({number, lyric.ChildText(L"text"),
                           LookUp(Syllabics, ChildWord(lyric, L"syllabic")).value_or(None),
                           ReadTypeAttribute(Child(lyric, L"extend"))});
}

}  // namespace

MusicXmlNote ReadMusicXmlNote(const XmlNode& element, double divisions) {
    MusicXmlNote note;
    note.kind = ReadKind(element);
    note.staff = ReadStaffNumber(element);
    note.voice = ReadVoiceSlot(element);
    note.voiceNumber = ChildInt(element, L"voice");
    ReadValue(element, divisions, note);
    if (note.kind == MusicXmlNote::Kind::Rest) {
        note.wholeMeasureRest = Child(element, L"rest").GetAttribute(L"measure") == L"yes";
    } else {
        ReadPitch(element, note);
        ReadAppearance(element, note);
    }
    ReadInstrumentAndNotehead(element, note);
    // Every "notations" is read: the format lets a note carry several, and the marks of a second one (its staccato,
    // its accent) would otherwise be lost.
    for (const XmlNode& notations : element.Children(L"notations")) ReadNotations(notations, note);
    for (const XmlNode& lyric : element.Children(L"lyric")) ReadLyric(lyric, note);
    // The last one read comes first; turned round once, not moved along for each.
    std::ranges::reverse(note.lyrics);
    return note;
}

}  // namespace varnelo::musicxml
