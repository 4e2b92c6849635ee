/*
 * Runs the dialogs for time signatures, tuplets and tempo marks, and turns their answers into
 * undoable actions. Each dialog holds a copy of the values, fills its controls from it in Build
 * and writes it back in OnOK, so the score stays untouched until an action is executed. A note
 * value list without a selection yields 0 ticks, which the tuplet and tempo dialogs hand out as it
 * is; EditTuplet and EditTempoMark put the earlier value in its place. Tempo edits go through
 * ChangeAllTempos, even for a single bar.
 */
#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "editor/dialogs/objects/bars/note_value_list.h"
#include "editor/dialogs/objects/form_dialog.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

// The bounds of both counts in the time signature and tuplet dialogs, and the numbers named in the
// message.
constexpr int SmallestCount = 1;
constexpr int LargestCount = 99;

WideString CountRangeMessage() {
    return Format(L"Voer het gehele getal in tussen %d en %d", SmallestCount, LargestCount);
}

/// A dialog with two counts, such as those of a fraction.
class RatioDialog : public FormDialog {
protected:
    /// The ids of the two counts' arrows; their fields take the next ones.
    RatioDialog(FormOptions options, ItemId upperId, ItemId lowerId)
        : FormDialog(std::move(options)), upperId_(upperId), lowerId_(lowerId) {}

    /// Labels without ids of their own take the form's.
    void AddCountRows(const WideString& upperLabel, int upper, const WideString& lowerLabel, int lower,
                      ItemId upperLabelId = NoItem, ItemId lowerLabelId = NoItem) {
        AddNumberRow(upperId_, upperLabel, SmallestCount, LargestCount, upper, upperLabelId);
        AddNumberRow(lowerId_, lowerLabel, SmallestCount, LargestCount, lower, lowerLabelId);
    }

    // Delivers both counts or neither. With 3 above and 120 below it returns false and leaves
    // `upper` and `lower` as they were. The second field is not read when the first fails, so one
    // attempt brings up one complaint at most.
    bool ReadCounts(int& upper, int& lower) {
        const auto first = ReadNumber(upperId_, CountRangeMessage());
        const auto second = first ? ReadNumber(lowerId_, CountRangeMessage()) : std::nullopt;
        if (!second) return false;
        upper = *first;
        lower = *second;
        return true;
    }

private:
    ItemId upperId_;
    ItemId lowerId_;
};

class TimeSignatureDialog final : public RatioDialog {
public:
    // The kind becomes Numeric whatever came in: a Common 4/4 opens as 4 over 4 and, once
    // confirmed, comes back as a numeric 4/4.
    explicit TimeSignatureDialog(const TimeSignature& current)
        : RatioDialog({L"Maatsoort", L"timesigdlg"}, BeatsId, UnitId),
          signature{TimeSignatureKind::Numeric, current.beats, current.unit} {}

    TimeSignature signature;

private:
    // Each count's field and label follow its arrows.
    enum Control { BeatsId = 101, BeatsLabelId = 103, UnitId, UnitLabelId = 106 };

    void Build() override {
        AddCountRows(L"Bovenste:", signature.beats, L"Onderste:", signature.unit, BeatsLabelId, UnitLabelId);
    }
    bool OnOK() override { return ReadCounts(signature.beats, signature.unit); }
};

class TupletDialog final : public RatioDialog {
public:
    explicit TupletDialog(const TupletProperties& current)
        : RatioDialog({L"Antimetrische Figuur", L"tupletdlg"}, ActualId, NormalId), tuplet(current) {}

    TupletProperties tuplet;

private:
    // The ids 104 and 107 stay free for the fields of the two counts, which follow their arrows.
    enum Control { UnitId = 101, ActualId = 103, NormalId = 106 };

    // A triplet of eighths shows the eighth as its division value, 3 as the number of divisions
    // and 2 as the space they fill.
    void Build() override {
        LayoutBox& row = AddRow(L"Divisiewaarde:");
        FillNoteValueList(CreateComboBox(UnitId), tuplet.unitTicks);
        row.AddComboBox(UnitId);
        AddCountRows(L"Aantal Divisies:", tuplet.actual, L"In de ruimte van:", tuplet.normal);
    }

    /// Always closes: the arrows hold the last count within their range, whatever the field shows. The division
    /// value is 0 when no entry is chosen.
    bool OnOK() override {
        tuplet.unitTicks = SelectedNoteValue(Combo(UnitId), 0);
        tuplet.actual = Spin(ActualId).GetPos();
        tuplet.normal = Spin(NormalId).GetPos();
        return true;
    }
};

constexpr const wchar_t* TempoDescriptions[] = {
    L"Larghissimo",     L"Adagissimo",       L"Grave",       L"Largo",        L"Lento",
    L"Larghetto",       L"Adagio",           L"Adagietto",   L"Andante",      L"Andantino",
    L"Marcia moderato", L"Andante moderato", L"Moderato",    L"Allegretto",   L"Allegro moderato",
    L"Allegro",         L"Vivace",           L"Vivacissimo", L"Allegrissimo", L"Presto",
    L"Prestissimo"};

class TempoMarkDialog final : public FormDialog {
public:
    explicit TempoMarkDialog(TempoMark current)
        : FormDialog({.caption = L"Bewerk Tempomarkering", .helpTopic = L"metronomemarkeditdlg", .lineId = 110}),
          mark(std::move(current)) {}

    TempoMark mark;

private:
    enum Control { TempoId = 101, TempoLabelId = 103, BeatId, BeatLabelId, ShowTextId = 107, TextId, ShowMarkId };

    static constexpr int SlowestTempo = 5;
    static constexpr int FastestTempo = 280;

    void Build() override {
        AddNumberRow(TempoId, L"Tempo:", SlowestTempo, FastestTempo, mark.tempo.bpm, TempoLabelId);
        LayoutBox& rows = AddRow(L"Nootlengte:", BeatLabelId);
        FillNoteValueList(CreateComboBox(BeatId), mark.tempo.beat);
        rows.AddComboBox(BeatId);

        CreateCheckBox(ShowTextId, L"Weergavebeschrijving", mark.showTempoText);
        const ComboBox text = CreateComboBox(TextId, CBS_DROPDOWN | CBS_AUTOHSCROLL);
        text.Fill(TempoDescriptions);
        // The limit holds for what the user types. CB_LIMITTEXT does not shorten text that is
        // already there or an entry picked from the list.
        text.Send(CB_LIMITTEXT, MaxShortTextLength);
        text.SetText(mark.tempoText);
        rows.AddRowGap().AddCheckBox(ShowTextId).AddColumnGap().AddComboBox(TextId);

        // A bar with a mark of its own keeps that mark's setting; only a bar without one starts
        // from the feature's default.
        AddCheckBoxRow(ShowMarkId, L"Toon tempomarkering",
                       mark.hasTempoMark ? mark.showTempoMark : IsFeatureOn(Feature::ShowTempoMarkByDefault));
    }

    // Greying the field does not empty it: OnOK reads its text all the same, so a hidden
    // description is kept with the mark.
    void UpdateControls() override { EnableDlgItem(TextId, IsDlgItemChecked(ShowTextId)); }

    bool OnOK() override {
        // The tempo is read first, since `mark` is replaced as a whole below and must keep its old
        // values when the number is refused.
        const auto bpm =
            ReadNumber(TempoId, Format(L"Voer een geldige BPM in tussen %d en %d", SlowestTempo, FastestTempo));
        if (!bpm) return false;
        // No value chosen gives 0, which the caller reads as "keep the bar's own".
        mark = {.tempo = {*bpm, SelectedNoteValue(Combo(BeatId), 0)},
                .hasTempoMark = true,
                .showTempoMark = IsDlgItemChecked(ShowMarkId),
                .showTempoText = IsDlgItemChecked(ShowTextId),
                .tempoText = GetDlgItemString(TextId)};
        return true;
    }
};

// Combines the bar's own mark with the tempo that sounds there. If bar 5 has no mark and the
// nearest one before it, in bar 2, says 90, the result holds 90 but keeps bar 5's text and flags,
// so `hasTempoMark` remains false. With no mark as far back as the first bar, the score's tempo is
// used.
TempoMark TempoMarkInForce(const Measure& measure) {
    const Measure* marked = &measure;
    while (marked && !marked->hasTempoMark) marked = marked->Previous();
    TempoMark mark = measure.GetTempoMark();
    mark.tempo = marked ? marked->tempo : measure.score->tempo;
    return mark;
}

}  // namespace

std::optional<TimeSignature> RunTimeSignatureDialog(HWND owner, const TimeSignature& current) {
    TimeSignatureDialog dialog(current);
    return dialog.DoModal(owner) ? std::optional(dialog.signature) : std::nullopt;
}

bool EditTimeSignature(ScoreEditor& editor, Measure& measure) {
    const auto signature = RunTimeSignatureDialog(editor.Frame().OwnerWindow(), measure.timeSignature);
    if (!signature) return false;
    Score& score = editor.GetScore();
    // An empty action means there is nothing to execute, and the function then reports no change.
    // The test must come before the compound is built, or an undo step could arise without the
    // signature change in it.
    Action change = MakeSetTimeSignatureAction(score, measure, *signature);
    if (!change) return false;
    // One step of this name, with the reformat in it when strict formatting is on.
    auto update = std::make_unique<CompoundAction>(L"Werk maatsoort bij");
    update->Add(std::move(change));
    if (Action reformat = MakeAutoFormatAction(score, measure)) update->Add(std::move(reformat));
    return editor.ExecuteAction(std::move(update));
}

// The dialog edits a copy, so the tuplet still has its own division value to fall back on after
// the dialog has closed.
bool EditTuplet(ScoreEditor& editor, Tuplet& tuplet) {
    TupletDialog dialog(tuplet);
    if (!dialog.DoModal(editor.Frame().OwnerWindow())) return false;
    TupletProperties values = dialog.tuplet;
    // A tuplet cannot count in a value of no length: without a chosen value it keeps its own.
    if (values.unitTicks == 0) values.unitTicks = tuplet.unitTicks;
    return editor.ExecuteAction(NewSetTupletValuesAction(editor.GetScore(), tuplet, values.unitTicks, values.actual,
                                                         values.normal, editor.GetEntryOptions()));
}

std::optional<TempoMark> RunTempoMarkDialog(HWND owner, const TempoMark& current) {
    TempoMarkDialog dialog(current);
    return dialog.DoModal(owner) ? std::optional(dialog.mark) : std::nullopt;
}

bool EditTempoMark(ScoreEditor& editor, Measure& first, int measureCount) {
    const auto mark = RunTempoMarkDialog(editor.Frame().OwnerWindow(), TempoMarkInForce(first));
    if (!mark) return false;
    // A beat of no length would stretch every quarter to many seconds: each bar then keeps the beat it had.
    return ChangeAllTempos(editor, first, measureCount, [&](TempoMark& changed) {
        // Has to be saved before the whole mark is overwritten. If the answer is 120 with no beat
        // chosen, a bar counting in eighths gets 120 eighths and one counting in quarters 120
        // quarters.
        const int beat = changed.tempo.beat;
        changed = *mark;
        if (changed.tempo.beat == 0) changed.tempo.beat = beat;
    });
}

bool ChangeAllTempos(ScoreEditor& editor, Measure& first, int measureCount,
                     const std::function<void(TempoMark&)>& change) {
    Score& score = editor.GetScore();
    const auto changeMark = [&](Measure& measure) -> Action {
        // Only the first bar may gain a mark. For four bars from index 3 with a mark at index 5
        // alone, bars 3 and 5 are changed, and 4 and 6 yield an empty action.
        if (&measure != &first && !measure.hasTempoMark) return nullptr;
        // `change` receives the tempo in force, so for a first bar without a mark it starts from
        // the tempo inherited from earlier bars or the score.
        TempoMark mark = TempoMarkInForce(measure);
        mark.hasTempoMark = true;
        change(mark);
        return NewSetTempoAction(score, measure, mark);
    };
    // A count of 1 or less means the first bar alone, whose action runs without a compound around
    // it and so without the name for changing all tempos.
    if (measureCount <= 1) return editor.ExecuteAction(changeMark(first));
    return editor.ExecuteAction(
        NewCompoundAction(L"Wijzig alle tempo's", score.measures.Slice(first.index, measureCount), changeMark));
}

}  // namespace varnelo
