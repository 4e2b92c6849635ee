#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "editor/dialogs/options/program_settings.h"
#include "editor/dialogs/setup/score_setup_page.h"
#include "editor/undo/actions/bar_actions.h"
#include "editor/undo/actions/page_actions.h"
#include "editor/undo/actions/signature_actions.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

enum Control {
    TempoGroupId = 11020,
    BeatLabelId,
    BeatId,
    BpmLabelId,
    BpmId,
    BpmEditId,
    MarkTempoId,
    TimeGroupId = 11030,
    TimeLabelId,
    TimeId,
    NoteNamesId
};

using enum TimeSignatureKind;
constexpr TimeSignature UsualSignatures[] = {{Numeric, 4, 4}, {Numeric, 3, 4}, {Numeric, 2, 4},   {Numeric, 2, 2},
                                             {Numeric, 6, 8}, {Common, 4, 4},  {AllaBreve, 2, 2}, {Free, 4, 4}};
/// Of the entry for a numeric signature that is not among the usual ones, which stands before "Aangepast...".
constexpr int CustomIndex = static_cast<int>(std::size(UsualSignatures));

/// The custom entry's data.
LPARAM PackedNumbers(const TimeSignature& signature) {
    return LPARAM{signature.beats} * 65536 + signature.unit;
}

WideString SignatureName(const TimeSignature& signature) {
    switch (signature.kind) {
        case Common:
            return L"Common Time";
        case AllaBreve:
            return L"Alla Breve";
        case Free:
            return L"Vrije Tijd";
        default:
            return Format(L"%d/%d", signature.beats, signature.unit);
    }
}

/// An entry's data is the length of the beat in ticks.
void FillBeatList(const ComboBox& list) {
    constexpr int Lengths = static_cast<int>(DurationCode::SixtyFourth) + 1;
    for (int code = 0; code < Lengths; ++code) {
        list.AddString(WideString(DurationName(DurationCode{code})), WholeTicks >> code);
    }
    for (int code = 0; code < Lengths; ++code) {
        list.AddString(WideString(DottedDurationName(DurationCode{code})), (WholeTicks >> code) * 3 / 2);
    }
}

/// The tempo and the time signature that the score starts with.
class ScoreSetupViruruziPage final : public ScoreSetupPage {
public:
    const wchar_t* Title() const override { return L"Notatie"; }

    void Refresh() override {
        CheckDlgItem(NoteNamesId, GetScore().showNoteNames);
        const Measure* first = GetScore().GetMeasure(0);
        const Tempo tempo = first ? first->tempo : GetScore().tempo;
        // A beat that is not listed leaves the choice as it is.
        Combo(BeatId).SelectData(tempo.beat);
        // As text: the arrows would change an imported tempo that lies outside their range.
        SetDlgItemString(BpmEditId, Format(L"%d", tempo.bpm));
        CheckDlgItem(MarkTempoId, first && first->hasTempoMark);
        SelectSignature();
    }

    std::optional<SetupComplaint> Check() override {
        if (ReadNumberField(Spin(BpmId))) return std::nullopt;
        return SetupComplaint{BpmId, Format(L"Voer een geldige BPM in tussen %d en %d", MinTempo, MaxTempo)};
    }

    void Apply() override {
        Score& score = GetScore();
        Measure* first = score.GetMeasure(0);
        if (!first || !HasChanges(*first)) return;
        ApplyTempo(*first);
        if (const bool show = IsDlgItemChecked(NoteNamesId); show != score.showNoteNames) {
            Editor().ExecuteAction(NewSetDefaultNoteNameDisplayAction(score, show));
            if (show) Editor().Notices().ShowHint(Hint::NoteNames);
        }
        if (const TimeSignature chosen = ChosenSignature(*first); chosen != first->timeSignature) {
            Editor().ExecuteAction(NewUpdateTimeSignatureAction(score, *first, chosen));
        }
    }

private:
    void OnInit() override {
        FormRows form(*this, LabelWidth);
        FormRows tempo = form.Group(TempoGroupId, L"Begintempo");
        FillBeatList(tempo.Choice(BeatId, L"Maatduur:", {}, BeatLabelId));
        tempo.Number(BpmId, L"BPM:", MinTempo, MaxTempo, MinTempo, BpmLabelId);
        Item(BpmEditId).ChangeStyle(0, ES_NUMBER);
        tempo.CheckBox(MarkTempoId, L"Tempo markeren op de eerste maat");
        const ComboBox signatures = form.Group(TimeGroupId, L"Maatsoort").Choice(TimeId, L"Eerste:", {}, TimeLabelId);
        for (const TimeSignature& usual : UsualSignatures) signatures.AddString(SignatureName(usual));
        signatures.AddString(L"Aangepast...");
        form.CheckBox(NoteNamesId, L"Toon Nootnaam als Standaard");
        OnComboSelect(TimeId, [this] { OnSignatureChosen(); });
        Refresh();
    }

    /// Selects the entry of the first bar's signature, adding the custom entry for a numeric one that has none.
    void SelectSignature() {
        const Measure* first = GetScore().GetMeasure(0);
        if (!first) return;
        const ComboBox list = Combo(TimeId);
        const int listed = list.FindString(SignatureName(first->timeSignature));
        if (listed != NoSelection) return list.SetSel(listed);
        ShowCustom(first->timeSignature);
    }

    /// One custom entry at most; an entry that already holds these numbers is left as it is.
    void ShowCustom(const TimeSignature& signature) {
        const ComboBox list = Combo(TimeId);
        // The custom signature is always the custom entry's: choosing the entry applies the numbers that it shows.
        custom_ = {Numeric, signature.beats, signature.unit};
        if (HasCustomEntry()) {
            if (list.GetItemData(CustomIndex) == PackedNumbers(signature)) return;
            list.Send(CB_DELETESTRING, CustomIndex);
        }
        list.SetSel(0);
        list.InsertString(CustomIndex, SignatureName(custom_), PackedNumbers(signature));
        list.SetSel(CustomIndex);
    }

    bool HasCustomEntry() const { return Combo(TimeId).Count() > CustomIndex + 1; }

    void OnSignatureChosen() {
        const ComboBox list = Combo(TimeId);
        const Measure* first = GetScore().GetMeasure(0);
        if (list.GetSel() != list.Count() - 1 || !first) return;
        if (const auto chosen = RunTimeSignatureDialog(Root(), first->timeSignature)) {
            ShowCustom(*chosen);
        } else {
            SelectSignature();
        }
    }

    /// The custom entry and "Aangepast..." stand for the custom signature, unless the custom entry holds the bar's
    /// own numbers.
    TimeSignature ChosenSignature(const Measure& first) const {
        const ComboBox list = Combo(TimeId);
        const int index = list.GetSel();
        if (index == NoSelection) return first.timeSignature;
        if (index < CustomIndex) return UsualSignatures[index];
        return list.GetItemData(CustomIndex) == PackedNumbers(first.timeSignature) ? first.timeSignature : custom_;
    }

    /// Whether anything that the page shows differs from the score.
    bool HasChanges(const Measure& first) const {
        const LPARAM beat = Combo(BeatId).SelectedData();
        return (beat != 0 && beat != first.tempo.beat) || ReadNumberField(Spin(BpmId)) != first.tempo.bpm ||
               IsDlgItemChecked(MarkTempoId) != first.hasTempoMark ||
               IsDlgItemChecked(NoteNamesId) != GetScore().showNoteNames ||
               ChosenSignature(first) != first.timeSignature;
    }

    void ApplyTempo(Measure& first) {
        TempoMark mark = first.GetTempoMark();
        mark.tempo.bpm = *ReadNumberField(Spin(BpmId));
        if (const LPARAM beat = Combo(BeatId).SelectedData()) mark.tempo.beat = static_cast<int>(beat);
        if (const bool marked = IsDlgItemChecked(MarkTempoId); marked != mark.hasTempoMark) {
            mark.hasTempoMark = mark.showTempoMark = marked;
        }
        // Always one step for the tempo, even one that leaves the bar as it was.
        Editor().ExecuteRecordedAction(NewSetTempoAction(GetScore(), first, mark));
    }

    TimeSignature custom_;
};

}  // namespace

std::unique_ptr<ScoreSetupPage> NewNotationPage() {
    return std::make_unique<ScoreSetupViruruziPage>();
}

}  // namespace varnelo
