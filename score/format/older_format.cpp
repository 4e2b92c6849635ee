// Format versions 1 and 2 store a score as a tree, with real numbers as doubles and with codes of their own.
#include "score/format/older_format.h"

#include <bit>
#include <map>
#include <ranges>

#include "score/format/elements/fields.h"
#include "score/format/elements/system_section.h"
#include "score/format/measure_record.h"
#include "score/model/traversal.h"
#include "vesk/core/paper_size.h"

namespace varnelo {
namespace {

// These numbers are stored in files, so none may change. Those without a value count on from the
// one above: AnchorStaff is 0x0F02 and DynamicY is 0x4003. A new name between them would shift the
// ones that follow.
enum class OldId : uint16_t {
    Name = 0x0001,
    DurationCode = 0x0400,
    Dots = 0x0500,
    TimeSignature = 0x0600,
    Beats = 0x0700,
    Unit = 0x0800,
    Key = 0x0900,
    KeyHasSharps = 0x0A00,
    KeyAccidentals = 0x0B00,
    Step = 0x0D00,
    Clef = 0x0E00,
    Accidental = 0x0F00,
    AnchorMeasure = 0x0F01,
    AnchorStaff,
    AnchorVoice,
    AnchorEvent,
    Header = 0x1000,
    Title = 0x1010,
    TitleFace = 0x1020,
    TitleSize = 0x1030,
    TitleTop = 0x1040,
    PageWidth = 0x1100,
    PageHeight = 0x1200,
    StaffSize = 0x1300,
    PartLabelRepeat = 0x1400,
    PartLabelFace = 0x1600,
    PartLabelStyle = 0x1700,
    PartLabelSize = 0x1800,
    ClefRepeat = 0x1900,
    KeyRepeat = 0x1A00,
    TimeRepeat = 0x1B00,
    Parts = 0x1C00,
    Part = 0x1D00,
    Staff = 0x1E00,
    Measures = 0x1F00,
    Measure = 0x2000,
    Width = 0x2100,
    Barline = 0x2101,
    StaffMeasure = 0x2200,
    FirstVoice = 0x2300,
    SecondVoice = 0x2400,
    ThirdVoice = 0x2500,
    FourthVoice = 0x2600,
    SpaceAfter = 0x2601,
    Event = 0x2700,
    SpaceBefore = 0x2800,
    Note = 0x2900,
    Tied = 0x2A00,
    StaffText = 0x2A80,
    Text = 0x2A90,
    TextFace = 0x2AA0,
    TextStyle = 0x2AA7,
    TextSize = 0x2AB0,
    TextX = 0x2AC0,
    TextY = 0x2AD0,
    Slurs = 0x2B00,
    Slur = 0x2C00,
    SlurStart = 0x2D00,
    SlurEnd = 0x2D01,
    Systems = 0x3000,
    System = 0x3100,
    LeftMargin = 0x3200,
    RightMargin = 0x3300,
    FirstDistance = 0x3400,
    FurtherStaff = 0x3500,
    Distance = 0x3600,
    Dynamic = 0x4000,
    DynamicKind,
    DynamicX,
    DynamicY,
};

/// What the old codes 1, 2, 3 ... stand for, and what any other code does.
template <class T, size_t Count>
struct CodeTable {
    std::array<T, Count> fromOne;
    T otherwise;

    // Code 1 is at index 0, so the range is tested before 1 is subtracted. In OldBarlines, code 3
    // gives EndRepeat, while 0, 4 and negative codes give Normal.
    T operator()(int code) const { return code >= 1 && code <= int{Count} ? fromOne[code - 1] : otherwise; }
};

// The codes are a plain list, not bits to combine: 4 is Underline, but 5 is StrikeOut, and Bold
// with Underline is 6.
constexpr CodeTable<FontStyle, 8> OldStyles{
    {FontStyle::Bold, FontStyle::Italic, FontStyle::Bold | FontStyle::Italic, FontStyle::Underline,
     FontStyle::StrikeOut, FontStyle::Bold | FontStyle::Underline, FontStyle::Italic | FontStyle::Underline,
     FontStyle::Bold | FontStyle::Italic | FontStyle::Underline},
    FontStyle::Regular};
constexpr CodeTable<RepeatMode, 2> OldRepeats{{RepeatMode::Never, RepeatMode::EveryPage}, RepeatMode::EverySystem};
constexpr CodeTable<LabelRepeat, 2> OldLabelRepeats{{LabelRepeat::FirstSystem, LabelRepeat::EveryPage},
                                                    LabelRepeat::EverySystem};
constexpr CodeTable<Clef, 4> OldClefs{{Clef::Treble, Clef::Bass, Clef::Alto, Clef::Tenor}, Clef::Treble};
constexpr CodeTable<BarlineStyle, 3> OldBarlines{
    {BarlineStyle::Double, BarlineStyle::BeginRepeat, BarlineStyle::EndRepeat}, BarlineStyle::Normal};
constexpr CodeTable<Accidental, 3> OldAccidentals{{Accidental::Natural, Accidental::Sharp, Accidental::Flat},
                                                  Accidental::None};
constexpr CodeTable<DynamicKind, 13> OldDynamics{
    {DynamicKind::Ppp, DynamicKind::Pp, DynamicKind::P, DynamicKind::Mp, DynamicKind::Mf, DynamicKind::F,
     DynamicKind::Ff, DynamicKind::Fff, DynamicKind::Fp, DynamicKind::Rfz, DynamicKind::Sfz, DynamicKind::Sf,
     DynamicKind::Fz},
    DynamicKind::Mf};

/// Heights used to count from the middle line.
constexpr float MiddleLineY = 0.5f;
/// The paper id of a page of no known size.
constexpr int UnknownPaperId = 28;

/// One element, with the two kinds of value that only the older format has.
class OldFieldReader : public FieldReader {
public:
    explicit OldFieldReader(const Element& element) : FieldReader(element), element_(element) {}

    // Reads a double from its 64 stored bits. The target keeps its value if the element has
    // another id, cannot be read or is out of bounds, so callers set their defaults beforehand.
    void Real(OldId id, float& target, Bounds<float> bounds = limits::Coordinate) const {
        const std::optional<int64_t> bits = element_.Is(id) ? element_.ReadInt64() : std::nullopt;
        // Compared as a double, before narrowing, so that a number too large for a float is
        // refused instead of converted.
        if (bits && Bounds<double>{bounds.low, bounds.high}(std::bit_cast<double>(*bits))) {
            target = static_cast<float>(std::bit_cast<double>(*bits));
        }
    }

    template <class T, size_t Count>
    void Code(OldId id, T& target, const CodeTable<T, Count>& table) {
        // The table has an answer for every int, so a stored code always replaces the default,
        // even an unknown one.
        Convert<int>(id, [&](int code) { target = table(code); });
    }

private:
    // Only a reference, so the element must outlive the reader. ForEachField makes a new reader
    // for each child.
    const Element& element_;
};

template <class Visit>
void ForEachField(const Element& parent, Visit visit) {
    // The visitor runs once for each child and tries all its fields on it; only the one with the
    // child's id takes effect. Fields may therefore come in any order, a missing one leaves its
    // default, and of repeated ones the last valid one wins. Values that depend on several fields
    // must be worked out after the loop.
    for (const Element& child : parent) {
        OldFieldReader io(child);
        visit(io);
    }
}

// Keeps the stored order, which matters wherever a child's position says which staff, event or
// system it describes.
std::vector<Element> ChildrenOf(const Element& parent, OldId id) {
    std::vector<Element> children;
    for (const Element& child : parent) {
        if (child.Is(id)) children.push_back(child);
    }
    return children;
}

int PaperIdOfSize(float width, float height) {
    for (const PaperSize& paper : ChoosablePaperSizes()) {
        // A page that matches a size of another family still gets the unknown id.
        if (paper.family != PaperFamily::IsoA && paper.family != PaperFamily::UnitedStates) continue;
        const PointF size{static_cast<float>(paper.width), static_cast<float>(paper.height)};
        // Either orientation counts, so a page of 297 by 210 finds the same paper as one of 210 by
        // 297.
        if (NearlyEqual(size, {width, height}) || NearlyEqual(size, {height, width})) {
            // Ledger and Tabloid are the same sheet turned by a quarter, so both would match.
            // Answering Tabloid for either makes the result independent of their order in the
            // list.
            return static_cast<int>(paper.id == PaperId::Ledger ? PaperId::Tabloid : paper.id);
        }
    }
    return UnknownPaperId;
}

void ReadOldHeader(const Element& header, Score& score) {
    ScoreHeading& title = score.Heading(HeadingKind::Title);
    ForEachField(header, [&](OldFieldReader& io) {
        io.Field(OldId::Title, title.text);
        io.ShortText(OldId::TitleFace, title.font.face);
        io.Real(OldId::TitleSize, title.font.size, limits::FontSize);
        io.Real(OldId::TitleTop, score.titleTop);
        io.Real(OldId::PageWidth, score.pageWidth, limits::PageSide);
        io.Real(OldId::PageHeight, score.pageHeight, limits::PageSide);
        io.Real(OldId::StaffSize, score.staffSize, limits::StaffSize);
        io.Code(OldId::PartLabelRepeat, score.partLabelRepeat, OldLabelRepeats);
        io.ShortText(OldId::PartLabelFace, score.partLabelFont.face);
        io.Code(OldId::PartLabelStyle, score.partLabelFont.style, OldStyles);
        io.Real(OldId::PartLabelSize, score.partLabelFont.size, limits::FontSize);
        io.Code(OldId::ClefRepeat, score.clefRepeat, OldRepeats);
        io.Code(OldId::KeyRepeat, score.keyRepeat, OldRepeats);
        io.Code(OldId::TimeRepeat, score.timeRepeat, OldRepeats);
    });
    // The id is derived from the size, and only here, when both sides have been read. A side that
    // was not stored counts with the score's own default.
    score.paperId = PaperIdOfSize(score.pageWidth, score.pageHeight);
    score.MarkAllDirty();
}

/// A staff had one clef throughout; these are appended to `clefs`.
void ReadOldPart(const Element& element, Score& score, std::vector<Clef>& clefs) {
    ScorePart& part = score.InsertPart(std::make_unique<ScorePart>());
    ForEachField(element, [&](OldFieldReader& io) { io.Field(OldId::Name, part.name); });
    for (const Element& stored : ChildrenOf(element, OldId::Staff)) {
        // Lets in one staff more than the limit. That surplus makes IsPlausibleSize refuse the
        // score later, instead of the staves beyond the limit being dropped without notice.
        if (clefs.size() > limits::MostStaves) return;
        Staff& staff = score.InsertStaff(std::make_unique<Staff>(), part);
        // One entry for each staff, in step with the score's staves, since ReadOldMeasure uses the
        // same index for both. The reference holds only until the next staff is appended, which
        // may move the vector.
        Clef& clef = clefs.emplace_back(Clef::Treble);
        ForEachField(stored, [&](OldFieldReader& io) {
            io.Field(OldId::Name, staff.title);
            io.Code(OldId::Clef, clef, OldClefs);
        });
    }
}

Key ReadOldKey(const Element& element) {
    constexpr int MostAccidentals = 7;
    bool hasSharps = false;
    int count = 0;
    ForEachField(element, [&](OldFieldReader& io) {
        io.Field(OldId::KeyHasSharps, hasSharps);
        io.Field(OldId::KeyAccidentals, count, Bounds{0, MostAccidentals});
    });
    // The sign is applied after the loop because count and direction may come in either order. A
    // count of 3 becomes 3 with sharps and -3 without; a count outside 0 to 7 has been ignored and
    // leaves 0.
    return KeyFromFifths(hasSharps ? count : -count);
}

void ReadOldNote(const Element& element, Chord& chord) {
    constexpr int UsualStep = 32;
    Spelling spelling{UsualStep};
    bool tied = false;
    ForEachField(element, [&](OldFieldReader& io) {
        io.Field(OldId::Step, spelling.step);
        io.Code(OldId::Accidental, spelling.accidental, OldAccidentals);
        io.Field(OldId::Tied, tied);
    });
    // The step was read without bounds, so it is clamped here: -4 becomes 0, and anything above
    // HighestStep becomes HighestStep.
    Note& note = chord.AddNote(Note::Create(std::clamp(spelling.step, 0, HighestStep), spelling.accidental));
    if (tied) note.SetTie(std::make_unique<Tie>());
}

/// The chord's x is the space before it.
std::unique_ptr<Chord> ReadOldEvent(const Element& element) {
    Duration duration;
    float spaceBefore = 0;
    ForEachField(element, [&](OldFieldReader& io) {
        io.Field(OldId::DurationCode, duration.code, Bounds{DurationCode::Whole, DurationCode::ThirtySecond});
        io.Field(OldId::Dots, duration.dots, limits::Dots);
        io.Real(OldId::SpaceBefore, spaceBefore, limits::Length);
    });
    // The notes are gathered before the chord is made, because their presence decides its kind: an
    // event without notes is a rest.
    const std::vector<Element> notes = ChildrenOf(element, OldId::Note);
    std::unique_ptr<Chord> chord = notes.empty() ? Chord::CreateRest(duration) : Chord::Create(duration);
    // Notes beyond the limit are left out, and the event itself is kept.
    for (const Element& note : notes | std::views::take(limits::MostEventNotes)) ReadOldNote(note, *chord);
    chord->x = spaceBefore;
    return chord;
}

/// Leaves the positions as fractions of the measure.
void ReadOldVoice(const Element& element, Voice& voice) {
    float total = 0;
    // The space after the last event belongs to the whole, so the total starts with it.
    ForEachField(element, [&](OldFieldReader& io) { io.Real(OldId::SpaceAfter, total, limits::Length); });
    std::vector<std::unique_ptr<Chord>> chords;
    // The total must be complete before any event can be placed, hence a second loop for the
    // positions.
    for (const Element& event : ChildrenOf(element, OldId::Event)) total += chords.emplace_back(ReadOldEvent(event))->x;

    // With spaces of 2, 3 and 3 before the events and 2 after the last, the total is 10 and the
    // events are placed at 0.2, 0.5 and 0.8.
    float passed = 0;
    for (std::unique_ptr<Chord>& chord : chords) {
        passed += chord->x;
        // Without any space at all, every event goes to 0 and nothing is divided by zero.
        voice.InsertEventAt(std::move(chord), total > 0 ? passed / total : 0);
    }
}

std::unique_ptr<StaffText> ReadOldText(const Element& element) {
    constexpr float UsualSize = 3.5f;
    auto text = std::make_unique<StaffText>();
    // The whole default font is set first, so that a text storing only its size keeps a usable
    // face and style.
    text->font = DefaultTextFont(UsualSize);
    ForEachField(element, [&](OldFieldReader& io) {
        io.Field(OldId::Text, text->text);
        io.ShortText(OldId::TextFace, text->font.face);
        io.Code(OldId::TextStyle, text->font.style, OldStyles);
        io.Real(OldId::TextSize, text->font.size, limits::FontSize);
        io.Real(OldId::TextX, text->x);
        io.Real(OldId::TextY, text->y);
    });
    // Added once, after the loop, and so also when no height was stored. A stored -0.75 becomes
    // -0.25.
    text->y += MiddleLineY;
    return text;
}

std::unique_ptr<Dynamic> ReadOldDynamic(const Element& element) {
    // Starts with the table's fallback, so a dynamic without a kind and one with an unknown code
    // both become Mf.
    auto dynamic = std::make_unique<Dynamic>(OldDynamics.otherwise);
    ForEachField(element, [&](OldFieldReader& io) {
        io.Code(OldId::DynamicKind, dynamic->kind, OldDynamics);
        io.Real(OldId::DynamicX, dynamic->x);
        io.Real(OldId::DynamicY, dynamic->y);
    });
    dynamic->y += MiddleLineY;
    return dynamic;
}

void ReadOldStaffMeasure(const Element& element, StaffMeasure& staffMeasure) {
    // Indexed by the voice's number, so the order here is the order of the voices, counted from 0.
    constexpr std::array VoiceIds{OldId::FirstVoice, OldId::SecondVoice, OldId::ThirdVoice, OldId::FourthVoice};
    for (const Element& child : element) {
        if (child.Is(OldId::Key)) staffMeasure.key = ReadOldKey(child);
        if (child.Is(OldId::StaffText)) staffMeasure.Attach(ReadOldText(child));
        if (child.Is(OldId::Dynamic)) staffMeasure.Attach(ReadOldDynamic(child));
        for (Voice& voice : staffMeasure.voices) {
            // A voice that is not stored is left as the new measure has it.
            if (child.Is(VoiceIds[voice.number])) ReadOldVoice(child, voice);
        }
    }
}

void ReadOldMeasure(const Element& element, Score& score, const std::vector<Clef>& clefs) {
    constexpr float UsualWidth = 5.2f;
    // Inserted before it is filled. The score's staves must exist by now, since the loop below
    // expects a staff-measure for each clef.
    Measure& measure = score.InsertMeasure(score.NewMeasure(UsualWidth));
    ForEachField(element, [&](OldFieldReader& io) {
        io.Real(OldId::Width, measure.width, limits::Length);
        io.Code(OldId::Barline, measure.barlineStyle, OldBarlines);
        io.Group(OldId::TimeSignature, measure.timeSignature, [](FieldReader& timeIo, TimeSignature& time) {
            timeIo.Field(OldId::Beats, time.beats, limits::Beats);
            timeIo.Field(OldId::Unit, time.unit, limits::BeatUnit);
        });
    });
    const std::vector<Element> stored = ChildrenOf(element, OldId::StaffMeasure);
    for (size_t index = 0; index < clefs.size(); ++index) {
        measure.staffMeasures[index].clef = clefs[index];
        // Stored staff-measures are matched to staves by position. If a measure stores fewer, the
        // remaining staves get just their clef; surplus ones are ignored.
        if (index < stored.size()) ReadOldStaffMeasure(stored[index], measure.staffMeasures[index]);
    }
}

void ReadOldSlur(const Element& element, Score& score) {
    // Each part of the address is its own field, and any that is missing keeps the default of
    // EventAddress.
    const auto describeAnchor = [](FieldReader& io, EventAddress& anchor) {
        io.Field(OldId::AnchorMeasure, anchor.measure);
        io.Field(OldId::AnchorStaff, anchor.staff);
        io.Field(OldId::AnchorVoice, anchor.voice);
        io.Field(OldId::AnchorEvent, anchor.event);
    };
    EventAddress start;
    EventAddress end;
    ForEachField(element, [&](OldFieldReader& io) {
        io.Group(OldId::SlurStart, start, describeAnchor);
        io.Group(OldId::SlurEnd, end, describeAnchor);
    });
    Chord* first = score.FindEvent(start);
    Chord* last = score.FindEvent(end);
    // A slur is dropped if either end is not found, if its ends are on different staves, or if the
    // last does not come after the first.
    if (first && last && first->SameStaff(*last) && last->IsAfter(*first)) score.NewSlur().Attach(*first, *last);
}

void ReadOldSystem(const Element& element, System& system) {
    constexpr float UsualMargin = 1;
    constexpr float UsualFirstDistance = 3;
    constexpr float UsualDistance = 2;
    system.left = system.right = UsualMargin;
    // Index 0 is the first staff, and each FurtherStaff adds one entry, even without a distance of
    // its own. Two of them, with only the second storing 2.5, give 3, 2 and 2.5.
    std::vector<float> distances{UsualFirstDistance};
    ForEachField(element, [&](OldFieldReader& io) {
        io.Real(OldId::LeftMargin, system.left);
        io.Real(OldId::RightMargin, system.right);
        io.Real(OldId::FirstDistance, distances.front());
    });
    for (const Element& staff : ChildrenOf(element, OldId::FurtherStaff)) {
        float& distance = distances.emplace_back(UsualDistance);
        ForEachField(staff, [&](OldFieldReader& io) { io.Real(OldId::Distance, distance); });
    }
    // Limited by both lists: distances without a staff are ignored, and staves without a distance
    // keep the offset they have.
    for (int index = 0; index < std::ssize(distances) && index < std::ssize(system.staves); ++index) {
        SetStaffOffset(system, index, distances[index]);
    }
    // Must follow the loop, since it works from the offsets set there.
    system.ComputeStaffSpacing();
}

/// The positions in a score as fractions of their measures, noted before layout can move any.
class Fractions {
public:
    // Keeps plain pointers to the chords and objects, so nothing may delete them until
    // SpreadOverMeasures has run.
    explicit Fractions(const Score& score) {
        ForEachStaffMeasure(score, [&](StaffMeasure& staffMeasure) {
            ForEachChord(staffMeasure, [&](Chord& chord) { chords_.push_back({&chord, chord.x}); });
            for (AttachedObject* object : staffMeasure.AttachedObjects()) objects_.emplace_back(object, object->x);
        });
    }

    void SpreadOverMeasures(Score& score) {
        // Includes the extra width, so the fractions cover the measure as it is after layout. A
        // fraction of 0.25 in a measure of 5.2 with 0.8 extra gives 1.5.
        const auto widthOf = [](const Measure& measure) { return measure.width + measure.extraWidth; };
        // Overwrites the noted fraction with the final position, so this can be done only once for
        // each instance.
        for (EventPosition& position : chords_) position.x *= widthOf(*position.chord->GetMeasure());
        for (const auto& [object, fraction] : objects_) object->x = fraction * widthOf(*object->owner->measure);
        // The chords get their positions in one call, after all of them have been worked out.
        score.SetEventPositions(chords_);
        score.MarkAllDirty();
    }

private:
    std::vector<EventPosition> chords_;
    std::vector<std::pair<AttachedObject*, float>> objects_;
};

}  // namespace

void ReadOlderScore(Score& score, const Element& root, const std::function<void(Score&)>& layOut) {
    // The sections may come in any order, so they are gathered first.
    std::map<OldId, std::vector<Element>> items;
    // Pairs each list section with the id of its items. The header is not among them, because it
    // can be read at once.
    constexpr std::pair<OldId, OldId> Lists[]{{OldId::Parts, OldId::Part},
                                              {OldId::Measures, OldId::Measure},
                                              {OldId::Slurs, OldId::Slur},
                                              {OldId::Systems, OldId::System}};
    for (const Element& section : root) {
        if (section.Is(OldId::Header)) ReadOldHeader(section, score);
        for (const auto& [sectionId, itemId] : Lists) {
            // A repeated section replaces the items of the earlier one.
            if (section.Is(sectionId)) items[itemId] = ChildrenOf(section, itemId);
        }
    }

    std::vector<Clef> clefs;
    for (const Element& part : items[OldId::Part] | std::views::take(limits::MostStaves))
        ReadOldPart(part, score, clefs);
    // This reference stays valid although the lookups below may add entries, because a map does
    // not move its elements.
    const std::vector<Element>& measures = items[OldId::Measure];
    // Checked before the first measure is made, since the measures take the memory. Returning here
    // leaves a score without measures, which ReadScore reports as damaged.
    if (clefs.empty() || measures.empty() || !IsPlausibleSize(measures.size(), clefs.size(), root.Size())) return;
    for (const Element& measure : measures) ReadOldMeasure(measure, score, clefs);
    // Slurs find their events by address, so all measures must have been read.
    for (const Element& slur : items[OldId::Slur]) ReadOldSlur(slur, score);
    for (const Element& system : items[OldId::System] | std::views::take(measures.size())) {
        // The index is one past the last system, so each stored system is added as a new one.
        // There can be no more of them than measures.
        ReadOldSystem(system, score.GetOrAddSystem(score.SystemCount()));
    }

    // Up to here every x is a fraction. They are noted first, then layout may settle the widths,
    // and only then do they become distances. Without a layout function, the widths as read are
    // used.
    Fractions fractions(score);
    if (layOut) layOut(score);
    fractions.SpreadOverMeasures(score);
}

}  // namespace varnelo
