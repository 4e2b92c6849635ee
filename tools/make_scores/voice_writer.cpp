/*
 * Writes the words of one voice into the score from left to right, and sets syllables under the
 * result. Barlines move the writer on to the next measure, while notes and rests are added to the
 * current one. Marks that belong to a chord not yet written wait in a list that the next chord
 * empties; closing marks use the chord written last together with the one remembered at the
 * opening. Lyrics come in a separate pass, after the slurs and ties that decide which chords take
 * a syllable.
 */
#include "tools/make_scores/voice_writer.h"

#include <bit>
#include <functional>

#include "score/engrave/symbols/score_text.h"
#include "score/format/built_in_chords.h"
#include "tools/make_scores/score_source.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

const StringMap<BarlineStyle> Barlines{{L"|", BarlineStyle::Normal},
                                       {L"||", BarlineStyle::Double},
                                       {L"|:", BarlineStyle::BeginRepeat},
                                       {L":|", BarlineStyle::EndRepeat}};
const StringMap<DynamicKind> Dynamics{{L"pp", DynamicKind::Pp}, {L"p", DynamicKind::P}, {L"mp", DynamicKind::Mp},
                                      {L"mf", DynamicKind::Mf}, {L"f", DynamicKind::F}, {L"ff", DynamicKind::Ff}};
const StringMap<ArticulationKind> Articulations{
    {L"'", ArticulationKind::Staccato}, {L"^", ArticulationKind::Accent}, {L"!", ArticulationKind::Fermata}};
// MIDI note numbers, which AddNote turns into places on the staff.
const StringMap<int> Drums{{L"kick", 36}, {L"snare", 38}, {L"hat", 42},  {L"floor", 43}, {L"open", 46},
                           {L"mid", 47},  {L"crash", 49}, {L"high", 50}, {L"ride", 51}};

/// "F#4" as it sounds, whatever the key.
Spelling ParsePitch(std::wstring_view text) {
    // The index in this string counts steps up from C. "F#4" has letter 3 and octave 4, so its
    // step is 5 * StepsPerOctave + 3. The octave is the one last digit.
    const size_t letter = std::wstring_view(L"CDEFGAB").find(text.front());
    Require(letter != text.npos && std::iswdigit(text.back()), L"not a note: " + WideString(text));
    const int step = (text.back() - L'0' + 1) * StepsPerOctave + static_cast<int>(letter);
    // A plain letter means a natural here, not "no sign"; AddNote decides later whether the sign
    // has to be shown.
    return {step, text[1] == L'#' ? Accidental::Sharp : text[1] == L'b' ? Accidental::Flat : Accidental::Natural};
}

/// From the top note down, each takes the highest free string that can play it.
void ChooseStrings(const Chord& chord, const Tuning& tuning) {
    std::vector<Note*> notes;
    for (Note& note : chord.notes) notes.push_back(&note);
    std::ranges::sort(notes, std::greater{}, &Note::step);
    int string = tuning.StringCount() - 1;
    for (Note* note : notes) {
        while (string >= 0 && tuning.OpenPitch(string) > note->PlayedPitch()) --string;
        Require(string >= 0, L"no string for a note");
        // Twice the index is stored, and the string is then used up, so two notes of a chord
        // cannot share one.
        note->SetString(2 * string--);
    }
}

class VoiceWriter {
public:
    explicit VoiceWriter(Voice& first)
        : score_(*first.owner->GetScore()), voice_(&first), accidentals_(first.owner->key) {}

    void Write(std::wstring_view word) {
        // Whole words are compared before first characters, so "f" is a dynamic while "floor" goes
        // on to be read as a drum.
        if (Barlines.contains(word)) return EndMeasure(LookUp(Barlines, word));
        if (Dynamics.contains(word)) return AttachToNext(std::make_unique<Dynamic>(LookUp(Dynamics, word)), dynamicsY_);
        switch (word.front()) {
            case L'=':
                dynamicsY_ = std::stof(WideString(word.substr(1)));
                return;
            case L'"':
                return AddChordSymbol(TrimCharacters(word, L"\""));
            case L'(':
            case L'[':
            case L'<':
            case L'>':
                // An opening bracket stands before its first chord, which does not exist yet, so
                // remembering it waits for AddChord.
                return onNextChord_.push_back([this, opener = word.front()](Chord& chord) { open_[opener] = &chord; });
            case L')':
                // A closing sign stands after the chord it includes, so last_ is the end of the
                // slur.
                return score_.NewSlur().Attach(Close(L'('), *last_);
            case L']':
                return EndTriplet();
            case L'/':
                return EndHairpin();
            case L'1':
            case L'2':
                return AddVolta(word.front() - L'0');
            default:
                return AddChord(word);
        }
    }

    // The first measure may be a pickup and so may have another length. The sum is rounded because
    // the ticks of triplets can be fractions.
    void CheckMeasure() const {
        const Measure& measure = *voice_->owner->measure;
        const bool isFull = RoundFloat(voice_->TotalTicks()) == measure.timeSignature.MeasureTicks();
        Require(isFull || measure.index == 0, Format(L"measure %d is not full", measure.index + 1));
    }

private:
    static constexpr float ChordSymbolY = -0.6f;
    static constexpr float ChordNameSize = 0.55f;
    static constexpr float RoomForDynamic = 0.7f;
    static constexpr int LowerRestPosition = -2;
    /// Only keeps the chords in order until the score is spaced.
    static constexpr float ProvisionalGap = 0.01f;

    void EndMeasure(BarlineStyle style) {
        CheckMeasure();
        // A plain barline changes nothing, so it does not wipe out a repeat sign written by
        // another voice.
        if (style != BarlineStyle::Normal) voice_->owner->measure->barlineStyle = style;
        voice_ = Require(voice_->Next(), L"more measures than the lines hold");
        // Accidentals hold until the barline; each measure starts again from its key.
        accidentals_ = KeySignature(voice_->owner->key);
    }

    template <StaffObject T>
    void AttachToNext(std::unique_ptr<T> object, float y) {
        // The object joins the measure at once and only its target waits, so a mark written before
        // a barline stays with the measure it was written in.
        T& attached = voice_->owner->Attach(std::move(object));
        onNextChord_.push_back([&attached, y](Chord& chord) { attached.SetPosition({.y = y, .target = &chord}); });
    }

    /// A star after the name shows the fingering too.
    void AddChordSymbol(std::wstring_view word) {
        const WideString name(TrimCharacters(word, L"*"));
        const auto preset = std::ranges::find(BuiltInChords(), name, &ChordSymbolData::name);
        Require(preset != BuiltInChords().end(), L"unknown chord " + name);
        auto symbol = std::make_unique<ChordSymbol>(score_, *preset);
        // Without the star only the name is shown; with it the flags of the built-in chord stay as
        // they are.
        if (!word.ends_with(L'*')) symbol->data.displayFlags = ChordDisplay::Name;
        symbol->font.size = ChordNameSize;
        AttachToNext(std::move(symbol), ChordSymbolY);
    }

    // Emptying the entry as it is read makes a second closing sign fail like one that was never
    // opened.
    Chord& Close(wchar_t opener) { return *Require(std::exchange(open_[opener], nullptr), L"closed but not opened"); }

    void EndTriplet() {
        Chord& first = Close(L'[');
        // The unit is the first chord's note value without its dots, and the group runs up to the
        // chord written last.
        Tuplet::Attach(Tuplet::Create(DurationToTicks(first.durationCode)), {&first, last_});
    }

    void EndHairpin() {
        // Both hairpins end with the same "/", so the opener decides the kind. This must be read
        // before Close empties it; if both are open, "<" is closed first.
        const bool grows = open_[L'<'] != nullptr;
        Chord& first = Close(grows ? L'<' : L'>');
        RangeMarking& hairpin =
            score_.NewRangeMarking(RangeKind::Hairpin, grows ? HairpinType::Crescendo : HairpinType::Diminuendo);
        hairpin.Attach(*first.GetStaffMeasure(), *voice_->owner);
        // The dynamic got its target when the first chord was written, so it can be found here,
        // and the hairpin then starts to its right instead of through it.
        const bool followsDynamic =
            first.GetStaffMeasure()->dynamics.Find([&](const Dynamic& dynamic) { return dynamic.target == &first; });
        hairpin.SetStart({.y = dynamicsY_, .dx = followsDynamic ? RoomForDynamic : 0, .target = &first});
        hairpin.SetEnd({.y = dynamicsY_, .target = last_});
    }

    void AddVolta(int pass) {
        Measure& measure = *voice_->owner->measure;
        // The bracket covers just the measure in which the digit is written.
        score_.NewMeasureSpan({pass}, pass > 1).SetRange(measure, measure);
    }

    void AddNote(Chord& chord, std::wstring_view name) {
        Spelling spelling = Drums.contains(name) ? MidiToDiatonic(LookUp(Drums, name)) : ParsePitch(name);
        if (chord.GetStaffType() == StaffType::Standard) {
            // In G major F#4 needs no sign, since the key has it already. A following F4 gets a
            // natural, and the change is recorded so that the next F4 in that measure gets none.
            if (accidentals_.InForce(spelling.step) == spelling.accidental) spelling.accidental = Accidental::None;
            accidentals_.Apply(spelling);
        }
        chord.AddNote(Note::Create(spelling.step, spelling.accidental));
    }

    void AddChord(std::wstring_view word) {
        // The signs stand at the end, as in "C4+E4:4.~", and are cut off first. When there are
        // none, the search gives npos, and the minimum turns that into the end of the word.
        const std::wstring_view signs = word.substr(std::min(word.find_first_of(L"~'^!"), word.size()));
        word.remove_suffix(signs.size());
        const std::wstring_view names = NextToken(word, L':');
        // A chord without a value, such as "D4" after "C4:8", keeps the last one written; rests
        // set it too.
        if (!word.empty()) duration_ = ParseDuration(word);

        // Voices after the first put their rests lower, to leave the middle of the staff to the
        // first voice.
        const int restPosition = voice_->number == 0 ? MiddleLinePosition : LowerRestPosition;
        const bool isRest = names == L"r";
        Chord& chord =
            voice_->InsertEventAt(isRest ? Chord::CreateRest(duration_, restPosition) : Chord::Create(duration_),
                                  MeasureMargin + ProvisionalGap * voice_->EventCount());
        for (const WideString& name : Split(isRest ? L"" : names, L'+')) AddNote(chord, name);
        // Strings can be chosen only when all notes are in, as each choice depends on the notes
        // above it.
        if (!isRest && chord.GetStaffType() == StaffType::Tablature) ChooseStrings(chord, *chord.GetStaff()->tuning);
        for (const wchar_t sign : signs) AddSign(chord, sign);
        // Runs what the marks before this chord left waiting, and clears the list so that the next
        // chord does not get them again.
        for (const auto& step : std::exchange(onNextChord_, {})) step(chord);
        last_ = &chord;
    }

    static void AddSign(Chord& chord, wchar_t sign) {
        if (sign != L'~') return chord.AddArticulationKind(LookUp(Articulations, {&sign, 1}));
        // The sign ties the whole chord, so all its notes get a tie.
        for (Note& note : chord.notes) note.SetTie(std::make_unique<Tie>());
    }

    Score& score_;
    Voice* voice_;
    KeySignature accidentals_;
    Duration duration_;
    float dynamicsY_ = 2;
    Chord* last_ = nullptr;
    std::map<wchar_t, Chord*> open_;  // The first chord after each bracket that has not been closed.
    std::vector<std::function<void(Chord&)>> onNextChord_;
};

bool TakesSyllable(const Chord& chord) {
    // The slur is looked up at the chord before, so the first chord of a slur still takes its own
    // syllable and those it leads to do not. Rests and tied continuations take none either.
    const Chord* previous = chord.PreviousOnStaff();
    return !chord.IsRest() && !chord.notes.front().IsTiedFromPrevious() &&
           !(previous && chord.GetScore()->IsUnderSlur(*previous));
}

}  // namespace

Duration ParseDuration(std::wstring_view text) {
    // Reading stops at the first character that is not a digit, so "4." gives 4 and the dots are
    // counted apart.
    const auto perWhole = static_cast<unsigned>(std::stoi(WideString(text)));
    Require(std::has_single_bit(perWhole), L"not a note value: " + WideString(text));
    // The code is the power of two: 1 gives 0, 4 gives 2 and 8 gives 3. "4." becomes code 2 with
    // one dot. Values such as 0 and 3 have been refused above.
    return {static_cast<DurationCode>(std::countr_zero(perWhole)), static_cast<int>(std::ranges::count(text, L'.'))};
}

void WriteVoice(Voice& first, std::wstring_view words) {
    VoiceWriter writer(first);
    for (const WideString& word : Split(words, L' ')) {
        // Double spaces leave empty words, which have no first character to look at.
        if (!word.empty()) writer.Write(word);
    }
    // No barline follows the last measure, so EndMeasure has not checked it.
    writer.CheckMeasure();
}

void WriteLyrics(Voice& first, int verse, float y, std::wstring_view syllables) {
    const Score& score = *first.owner->GetScore();
    // Stops when the syllables run out, so a verse may be shorter than the voice; syllables left
    // over at its end are a mistake.
    for (Chord* chord = first.FirstEvent(); chord && !syllables.empty(); chord = chord->NextOnStaff()) {
        if (!TakesSyllable(*chord)) continue;
        const std::wstring_view syllable = NextToken(syllables, L' ');
        TextItem& lyric = chord->AttachText(std::make_unique<TextItem>(verse));
        // The hyphen and the underscore say how the syllable goes on. They are cut from the text,
        // so they do not count in its width, and are kept as flags instead.
        lyric.SetText(WideString(TrimCharacters(syllable, L"-_")));
        lyric.SetDisplayFlags(syllable.ends_with(L'-'), syllable.ends_with(L'_'));
        const float width = MeasureText(lyric.text, lyric.ResolveStyle(score)).width / score.staffSize;
        // Half the width to the left centres the syllable on its chord. SpaceLine reads this
        // offset back as the reach of the syllable, so the two must stay in step.
        lyric.SetPosition({.y = y, .dx = -width / 2});
    }
    Require(syllables.empty(), L"more syllables than notes");
}

}  // namespace varnelo
