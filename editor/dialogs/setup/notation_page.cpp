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
    BeatId = 11022,
    BpmId = 11024,
    BpmEditId,
    MarkTempoId,
    TimeGroupId = 11030,
    TimeId = 11032,
    NoteNamesId
};

using enum TimeSignatureKind;
constexpr TimeSignature UsualSignatures[] = {{Numeric, 4, 4}, {Numeric, 3, 4}, {Numeric, 2, 4},   {Numeric, 2, 2},
                                             {Numeric, 6, 8}, {Common, 4, 4},  {AllaBreve, 2, 2}, {Free, 4, 4}};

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
        ShowSignature(PresentSignature());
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
        if (signature_ != first->timeSignature) {
            Editor().ExecuteAction(NewUpdateTimeSignatureAction(score, *first, signature_));
        }
    }

private:
    void OnInit() override {
        FormRows form(*this, LabelWidth);
        FormRows tempo = form.Group(TempoGroupId, L"Begintempo");
        FillBeatList(tempo.Choice(BeatId, L"Maatduur:"));
        tempo.Number(BpmId, L"BPM:", MinTempo, MaxTempo, MinTempo);
        Item(BpmEditId).ChangeStyle(0, ES_NUMBER);
        tempo.CheckBox(MarkTempoId, L"Tempo markeren op de eerste maat");
        form.Group(TimeGroupId, L"Maatsoort").Choice(TimeId, L"Eerste:");
        form.CheckBox(NoteNamesId, L"Toon Nootnaam als Standaard");
        OnComboSelect(TimeId, [this] { OnSignatureChosen(); });
        Refresh();
    }

    TimeSignature PresentSignature() const {
        const Measure* first = GetScore().GetMeasure(0);
        return first ? first->timeSignature : TimeSignature();
    }

    /// A signature that is not among the usual ones gets an entry after them.
    void ShowSignature(const TimeSignature& signature) {
        signature_ = signature;
        const ComboBox list = Combo(TimeId);
        list.Clear();
        for (const TimeSignature& usual : UsualSignatures) list.AddString(SignatureName(usual));
        if (list.FindString(SignatureName(signature)) == NoSelection) {
            custom_ = signature;
            list.AddString(SignatureName(signature));
        }
        list.AddString(L"Aangepast...");
        list.SelectString(SignatureName(signature));
    }

    void OnSignatureChosen() {
        const int index = Combo(TimeId).GetSel();
        if (index == Combo(TimeId).Count() - 1) {
            ShowSignature(RunTimeSignatureDialog(Root(), PresentSignature()).value_or(PresentSignature()));
        } else if (index != NoSelection) {
            signature_ = index < std::ssize(UsualSignatures) ? UsualSignatures[index] : custom_;
        }
    }

    /// Whether anything that the page shows differs from the score.
    bool HasChanges(const Measure& first) const {
        const LPARAM beat = Combo(BeatId).SelectedData();
        return (beat != 0 && beat != first.tempo.beat) || ReadNumberField(Spin(BpmId)) != first.tempo.bpm ||
               IsDlgItemChecked(MarkTempoId) != first.hasTempoMark ||
               IsDlgItemChecked(NoteNamesId) != GetScore().showNoteNames || signature_ != first.timeSignature;
    }

    void ApplyTempo(Measure& first) {
        TempoMark mark = first.GetTempoMark();
        mark.tempo.bpm = *ReadNumberField(Spin(BpmId));
        if (const LPARAM beat = Combo(BeatId).SelectedData()) mark.tempo.beat = static_cast<int>(beat);
        if (const bool marked = IsDlgItemChecked(MarkTempoId); marked != mark.hasTempoMark) {
            mark.hasTempoMark = mark.showTempoMark = marked;
        }
        // Always one step for the tempo; one that changes nothing leaves no trace in the history.
        Editor().ExecuteAction(NewSetTempoAction(GetScore(), first, mark));
    }

    TimeSignature signature_;
    TimeSignature custom_;
};

}  // namespace

std::unique_ptr<ScoreSetupPage> NewNotationPage() {
    return std::make_unique<ScoreSetupViruruziPage>();
}

}  // namespace varnelo
