#include "editor/dialogs/staves/tuning_dialog.h"

#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/staves/name_entry_dialog.h"
#include "score/model/instruments/tuning_presets.h"
#include "score/model/theory/pitch.h"
#include "vesk/controls/list_columns.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/number_text.h"
#include "vesk/window/dialog.h"
#include "vesk/window/lists/list_cell_editor.h"

namespace varnelo {
namespace {

enum Control {
    ListId = 10000,
    StringsLabelId = 10003,
    StringsId,
    StringsEditId,
    FretsLabelId,
    FretsId,
    FretsEditId,
    AccidentalsLabelId,
    SharpsId,
    FlatsId,
    ApplyToPresetId = 10013,
    SaveId = 10015
};

enum Column { NumberColumn, NameColumn, PitchColumn };
// 12 and 2 characters each; the last takes the rest of the list.
constexpr ListColumn Columns[] = {{L"Snaar Nr.", 12}, {L"Toonhoogtenaam", 12}, {L"Semitoon", 12, LVCFMT_LEFT, true}};

constexpr int MinStrings = 3;
constexpr int MaxFrets = 99;

/// The list has a row for each string, the highest first.
class TuningDialog final : public Dialog, private ListCellEditor {
public:
    TuningDialog(const Tuning& tuning, bool fromUserPreset)
        : original_(tuning), choice_{tuning}, fromUserPreset_(fromUserPreset) {}

    const TuningChoice& Choice() const { return choice_; }

private:
    void OnInit() override {
        SetText(L"Gegevens voor Snaarafstemming");
        CreateList(FormRows(*this, Layout().AddGrid()));
        CreateCountControls(FormRows(*this, Layout().AddColumnGap().AddColumnGap().AddGrid()));
        AddCancelHelpButtons();
        // At least 320 by 216 dialog units.
        FitToLayout(DluToPixelsX(320));
        const ItemRect client = ClientRect();
        ResizeClientArea(client.width, std::max(client.height, DluToPixelsY(216)));
        FillList();
    }

    void CreateList(FormRows form) {
        ListViewAddColumns(CreateListView(ListId), Columns);
        AddTooltip(ListId, L"Afstemmingsgegevens van instrument");
        AttachListEditors(*this, ListId,
                          {{NameColumn, CellEditorKind::DropDownList}, {PitchColumn, CellEditorKind::Number}});
        // 176 dialog units wide.
        form.WideRow().AddArea(ListId, {44, 20});
        form.CheckBox(ApplyToPresetId, L"Pas ook wijziging toe op de afstemmingspreset");
        EnableDlgItem(ApplyToPresetId, fromUserPreset_);
    }

    void CreateCountControls(FormRows form) {
        form.Number(StringsId, IsFeatureOn(Feature::Tuningdlgstafflines) ? L"Notenbalklijnen:" : L"Aantal Snaren:",
                    MinStrings, Tuning::MaxStrings, original_.StringCount(), StringsLabelId);
        form.Number(FretsId, L"Aantal Toetsen:", 0, MaxFrets, original_.fretCount, FretsLabelId);
        for (const Control edit : {StringsEditId, FretsEditId}) OnControl(edit, EN_CHANGE, [this] { OnCountTyped(); });

        LayoutBox& accidentals = form.Row(SharpsId, L"Wijziging:", AccidentalsLabelId);
        AddRadioButton(*this, accidentals, SharpsId, L"Toon Kruis", true);
        AddRadioButton(*this, accidentals.AddColumnGap(), FlatsId, L"Toon Mol");
        CheckDlgItem(SharpsId, true);
        for (const Control radio : {SharpsId, FlatsId}) OnClick(radio, [this] { FillList(); });

        AddPushButton(*this, form.WideRow(), SaveId, L"Bewaar Preset als...", L"Bewaar afstemmingsgegevens als preset");
        OnClick(SaveId, [this] { SaveAsPreset(); });
    }

    bool OnOK() override {
        if (!FinishEdit() || !CheckCounts()) return false;
        choice_.applyToPreset = IsDlgItemChecked(ApplyToPresetId);
        if (!choice_.applyToPreset || choice_.tuning != original_) return true;
        ShowBalloonTip(ApplyToPresetId, L"De afstemmingseigenschappen worden niet gewijzigd.", L"Niets om op te slaan");
        return false;
    }

    void OnDestroy() override { complaintTimer_.Stop(); }
    void OnHelp() override { OpenHelpTopic(L"tuning"); }

    void SaveAsPreset() {
        if (!FinishEdit() || !CheckCounts()) return;
        const std::optional<WideString> name = PromptTuningPresetName(Handle());
        if (!name) return;
        choice_.newPresetName = *name;
        End(IDOK);
    }

    void OnCountTyped() {
        if (const auto frets = ReadNumberField(Spin(FretsId))) choice_.tuning.fretCount = static_cast<uint8_t>(*frets);
        if (const auto strings = ReadNumberField(Spin(StringsId));
            strings && *strings != choice_.tuning.StringCount()) {
            choice_.tuning.SetStringCount(*strings);
            FillList();
        }
        complaintTimer_.StartOnce(TypingPause, [this] { CheckCounts(); });
    }

    bool CheckCounts() {
        complaintTimer_.Stop();
        if (!ReadNumberField(Spin(StringsId))) {
            ShowBalloonTip(StringsEditId, Format(L"Het aantal notenbalklijnen (snaren) moet van %d tot %d zijn",
                                                 MinStrings, Tuning::MaxStrings));
            return false;
        }
        if (!ReadNumberField(Spin(FretsId))) {
            ShowBalloonTip(FretsEditId, Format(L"Het aantal toetsen moet kleiner zijn dan %d", MaxFrets + 1));
            return false;
        }
        return true;
    }

    int PitchOfRow(int row) const { return choice_.tuning.OpenPitch(choice_.tuning.StringCount() - 1 - row); }
    WideString NameOf(int pitch) const { return PitchName(pitch, !IsDlgItemChecked(FlatsId)); }

    void FillList() {
        CancelEdit();
        List(ListId).Clear();
        for (int row = 0; row < choice_.tuning.StringCount(); ++row) {
            List(ListId).InsertItem(Format(L"%d", row + 1));
            ShowPitch(row);
        }
    }

    void ShowPitch(int row) const {
        List(ListId).SetItemText(row, NameColumn, NameOf(PitchOfRow(row)));
        List(ListId).SetItemText(row, PitchColumn, Format(L"%d", PitchOfRow(row)));
    }

    void SetPitch(int row, int pitch) {
        choice_.tuning.SetStringPitch(row, pitch);
        ShowPitch(row);
    }

    void FillCombo(ListCell, ComboBox combo) override {
        // The highest pitch is offered only as a number.
        for (int pitch = 0; pitch < PitchCount - 1; ++pitch) combo.AddString(NameOf(pitch));
    }
    SpinRange GetSpinRange(ListCell cell) override {
        return {.maximum = PitchCount - 1, .value = PitchOfRow(cell.row)};
    }

    bool CommitCell(ListCell cell, const WideString& text, CommitReason) override {
        for (int pitch = 0; pitch < PitchCount; ++pitch) {
            if (cell.column == NameColumn ? text == NameOf(pitch) : TryParseInt(text) == pitch)
                SetPitch(cell.row, pitch);
        }
        return true;
    }

    Tuning original_;
    TuningChoice choice_;
    bool fromUserPreset_;
    Timer complaintTimer_;
};

WideString DescribeNameConflict(const WideString& name) {
    if (!TuningPresets::Instance().FindByName(name)) return {};
    return Format(L"De naam '%s' is de naam van een ingebouwde afstemmingspreset. Voer een andere naam in.", name);
}

}  // namespace

std::optional<TuningChoice> RunTuningDialog(HWND owner, const Tuning& tuning, bool fromUserPreset) {
    TuningDialog dialog(tuning, fromUserPreset);
    return dialog.DoModal(owner) ? std::optional(dialog.Choice()) : std::nullopt;
}

std::optional<WideString> PromptTuningPresetName(HWND owner, const WideString& presentName) {
    return AskUniqueName(owner,
                         {.caption = L"Voer Naam van Afstemmingspreset in",
                          .prompt = L"De naam zal u helpen om de specifieke afstemmingsgegevens te weten.",
                          .unchangedCaption = L"Ongewijzigde Afstemmingsnaam",
                          .conflictCaption = L"Dupliceer Naam",
                          .describeConflict = DescribeNameConflict},
                         presentName);
}

}  // namespace varnelo
