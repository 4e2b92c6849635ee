/*
 * Turns a source text into a score, one statement at a time, and then spaces it. One builder
 * carries the state between statements: the time and key for new measures, the clefs of the
 * staves, the first measure of each line and the voice written last. The order in the text
 * therefore matters: time, key and staves come before the lines that make measures, lines before
 * tempo and music, and music before its lyrics. Spacing waits until all statements have been
 * applied, since it needs the finished notes and syllables.
 */
#include "tools/make_scores/score_source.h"

#include <functional>

#include "score/engrave/layout/accidentals.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/model/instruments/tuning_presets.h"
#include "score/model/traversal.h"
#include "tools/make_scores/line_spacing.h"
#include "tools/make_scores/voice_writer.h"

namespace varnelo {
namespace {

const StringMap<Clef> Clefs{{L"treble", Clef::Treble},
                            {L"treble-8", Clef::TrebleOctaveDown},
                            {L"bass", Clef::Bass},
                            {L"tablature", Clef::Tablature},
                            {L"drums", Clef::Percussion}};

// Takes the number off the front of the words and leaves them at what follows, so successive calls
// read successive fields.
float TakeNumber(std::wstring_view& words, wchar_t delimiter = L' ') {
    return std::stof(WideString(NextToken(words, delimiter)));
}

int TakeInteger(std::wstring_view& words, wchar_t delimiter = L' ') {
    return RoundFloat(TakeNumber(words, delimiter));
}

class ScoreBuilder {
public:
    explicit ScoreBuilder(Score& score) : score_(score) {}

    // Looks the keyword up and runs its one entry; an unknown keyword ends the build. For "time
    // 3/4" the entry reads up to the slash first and then the rest, in that order, since both
    // calls shorten the same words.
    void Apply(std::wstring_view keyword, std::wstring_view rest) {
        using Words = std::wstring_view;
        const StringMap<std::function<void(Words)>> statements{
            {L"title", [&](Words text) { score_.SetTitle(WideString(text)); }},
            {L"composer", [&](Words text) { score_.SetHeaderText(HeadingKind::Right, WideString(text)); }},
            {L"lyricist", [&](Words text) { score_.SetHeaderText(HeadingKind::Left, WideString(text)); }},
            {L"staff-size", [&](Words words) { score_.staffSize = TakeNumber(words); }},
            {L"system-distance", [&](Words words) { score_.systemDistance = TakeNumber(words); }},
            {L"staff-distance", [&](Words words) { score_.staffDistance = TakeNumber(words); }},
            {L"note-names", [&](Words) { score_.showNoteNames = true; }},
            {L"time", [&](Words words) { time_.beats = TakeInteger(words, L'/'), time_.unit = TakeInteger(words); }},
            {L"key", [&](Words words) { key_ = KeyFromFifths(TakeInteger(words)); }},
            {L"part", [&](Words words) { AddPart(words); }},
            {L"staff", [&](Words words) { AddStaff(words); }},
            {L"linked", [&](Words) { LinkLastStaves(); }},
            {L"lines", [&](Words words) { AddLines(words); }},
            {L"tempo", [&](Words words) { SetTempo(words); }},
            {L"music", [&](Words words) { WriteMusic(words); }},
            {L"lyrics", [&](Words words) { AddLyrics(words); }},
        };
        LookUp(statements, keyword)(rest);
    }

    /// Breaks hold the lines only while their measures are given widths that fill them.
    void Space() {
        // Accidentals are placed before the spacing, which has to leave room for them.
        ForEachEvent(score_, [](Event& event) { PlaceAccidentals(event); });
        // Measure 0 starts the first line and needs no break before it.
        for (const int start : lineStarts_)
            score_.measures[start].breakKind = start ? BreakKind::System : BreakKind::None;
        // The breaks make the systems that SpaceLine fills. The second layout runs without them,
        // and so proves that the widths alone keep the lines.
        LayOutAnew();
        for (const System& system : score_.Systems()) SpaceLine(system);
        for (Measure& measure : score_.measures) measure.breakKind = BreakKind::None;
        LayOutAnew();
        // A measure that slipped to another line so as to add or remove a system shows up here as
        // a different count.
        Require(score_.SystemCount() == std::ssize(lineStarts_), L"the lines do not hold their measures");
        Require(score_.PageCount() == 1, L"does not fit on one page");
    }

private:
    void LayOutAnew() {
        // Marks everything as changed, so Layout works on the whole score and not just on what was
        // touched last.
        score_.MarkAllDirty();
        Layout(score_);
    }

    // Takes "Name / Short name". Without a slash the short name is empty and labels are shown at
    // the first system only, a setting that holds for the whole score and so for the other parts
    // too.
    void AddPart(std::wstring_view names) {
        const WideString name(Trim(NextToken(names, L'/')));
        score_.InsertPart(std::make_unique<ScorePart>(name, WideString(Trim(names))));
        if (Trim(names).empty()) score_.partLabelRepeat = LabelRepeat::FirstSystem;
    }

    void AddStaff(std::wstring_view words) {
        // One clef is kept for each staff, in the order of the staves, so that AddMeasure can find
        // it by staff index.
        const Clef clef = clefs_.emplace_back(LookUp(Clefs, NextToken(words, L' ')));
        auto staff = std::make_unique<Staff>(ClefStaffType(clef));
        // After this only the name of the tuning is left in the words, and it is read just for
        // tablature.
        staff->program = TakeInteger(words);
        if (staff->type == StaffType::Tablature) {
            const TuningPreset* preset = Require(TuningPresets::Instance().FindByName(words), L"unknown tuning");
            // The staff gets its number of strings before the tuning that fills them.
            staff->ApplyKind(staff->type, preset->tuning.StringCount());
            staff->SetNameAndTuning(preset->name, preset->tuning);
        }
        score_.InsertStaff(std::move(staff), score_.parts.back());
    }

    // Links the last two staves in both directions, so at least two must have been added.
    void LinkLastStaves() {
        Staff& above = score_.staves[score_.StaffCount() - 2];
        above.AddLinkedStaff(score_.staves.back());
        score_.staves.back().AddLinkedStaff(above);
    }

    // For "4 4 3" the lines start at measures 0, 4 and 8, and 11 measures are made. The start is
    // noted before the measures are added, when the count is still the index of the next one.
    void AddLines(std::wstring_view counts) {
        while (!counts.empty()) {
            lineStarts_.push_back(score_.MeasureCount());
            for (int count = TakeInteger(counts); count > 0; --count) AddMeasure();
        }
        score_.measures.back().barlineStyle = BarlineStyle::Final;
    }

    void AddMeasure() {
        Measure& measure = score_.InsertMeasure(score_.NewMeasure(1));
        measure.timeSignature = time_;
        for (StaffMeasure& staffMeasure : measure.staffMeasures) {
            // Clef and key are given to standard staves alone; tablature and percussion keep what
            // the new measure gave them.
            if (staffMeasure.GetStaffType() != StaffType::Standard) continue;
            staffMeasure.clef = clefs_[staffMeasure.StaffIndex()];
            staffMeasure.key = key_;
        }
    }

    // Reads a text such as "4=96 -2 Allegro": the note value of the beat, beats per minute, the
    // height of the mark, and the words that go with it. The measures must exist already.
    void SetTempo(std::wstring_view words) {
        Measure& first = score_.measures.front();
        const int beat = DurationToTicks(ParseDuration(NextToken(words, L'=')));
        const int beatsPerMinute = TakeInteger(words);
        first.tempoMarkY = TakeNumber(words);
        first.SetTempoMark({{beatsPerMinute, beat}, true, true, true, WideString(words)});
        // The walk goes from first to last, so a tempo set on the first measure can pass from one
        // to the next.
        for (Measure& measure : score_.measures) measure.InheritTempo();
    }

    void WriteMusic(std::wstring_view words) {
        // Staves and voices are numbered from 1 in the text and from 0 in the score.
        const int staff = TakeInteger(words) - 1;
        voice_ = Require(score_.GetVoiceAt(0, staff, TakeInteger(words) - 1), L"no such staff or voice");
        WriteVoice(*voice_, words);
    }

    // The syllables go to the voice of the latest music statement, so several verses can follow
    // one piece of music.
    void AddLyrics(std::wstring_view words) {
        const int verse = TakeInteger(words);
        const float y = TakeNumber(words);
        WriteLyrics(*Require(voice_, L"lyrics before music"), verse, y, words);
    }

    Score& score_;
    TimeSignature time_;
    Key key_ = Key::C;
    std::vector<Clef> clefs_;
    std::vector<int> lineStarts_;
    Voice* voice_ = nullptr;
};

/// Without comments, and with every indented line joined to the one before it.
StringList StatementsOf(std::wstring_view source) {
    StringList statements;
    while (!source.empty()) {
        const std::wstring_view line = NextLine(source);
        // Blank lines and comments are dropped before the indent is looked at, so they may stand
        // in the middle of a statement without ending it.
        if (Trim(line).empty() || Trim(line).starts_with(L'#')) continue;
        if (line.starts_with(L' ')) {
            // Needs a statement to add to, so the first one in a text must start without a space.
            statements.back().append(L" ").append(Trim(line));
        } else {
            statements.emplace_back(line);
        }
    }
    return statements;
}

}  // namespace

void BuildScore(Score& score, std::wstring_view source) {
    ScoreBuilder builder(score);
    for (const WideString& statement : StatementsOf(source)) {
        std::wstring_view rest = statement;
        const std::wstring_view keyword = NextToken(rest, L' ');
        builder.Apply(keyword, Trim(rest));
    }
    builder.Space();
}

}  // namespace varnelo
