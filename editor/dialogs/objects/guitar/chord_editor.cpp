/*
 * Edits a chord's name and, if wanted, its fret diagram. The dialog works on its own `chord`: the
 * diagram, the barre boxes, the scroll bar, the wheel and the number field change it at once, and
 * the callers read it after OK. Changes of the base fret meet in `SetBaseFret`, and
 * `UpdateControls` then drops barres that have lost their frets and redraws. One entry point edits
 * an existing chord, one starts a blank one, and `ChordEditCommand` makes the edit undoable.
 */
#include "editor/dialogs/objects/guitar/chord_editor.h"

#include "editor/dialogs/objects/form_dialog.h"
#include "editor/dialogs/objects/guitar/fret_diagram_control.h"
#include "editor/dialogs/options/program_settings.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "pictures/wizard.h"
#include "score/engrave/objects/texts/chord_diagram_object.h"
#include "vesk/controls/scroll_bar_item.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"

namespace varnelo {
namespace {

constexpr int FretRows = ChordDiagramObject::FretRows;
constexpr int LowestBaseFret = 1;
constexpr int HighestBaseFret = 15;

/// The stopped strings keep their rows.
void MoveToBaseFret(ChordSymbolData& chord, int baseFret) {
    for (int8_t& fret : chord.frets) {
        // Values of 0 and below stay. Going from base fret 1 to 5 turns fret 3 into 3 + 5 - 1 = 7,
        // still row 3; the old base is needed here, so it is overwritten only after the loop.
        if (fret > 0) fret = static_cast<int8_t>(std::clamp<int>(fret + baseFret - chord.baseFret, 1, INT8_MAX));
    }
    chord.baseFret = static_cast<uint8_t>(baseFret);
}

class ChordEditorDialog final : public FormDialog {
public:
    ChordEditorDialog(ChordSymbolData initial, bool withDiagram, const wchar_t* caption = ChordEditorCaption)
        : FormDialog({caption, L"chordeditor", L"OK", 240}), chord(std::move(initial)), usesDiagram(withDiagram) {}
    ~ChordEditorDialog() override { DestroyHwnd(); }

    ChordSymbolData chord;
    bool usesDiagram;

private:
    // `BaseFretEditId` must follow `BaseFretId` directly, as `AddNumberRow` numbers them that way.
    // The barre boxes take one id per row from `FirstBarreId` up.
    enum Control {
        NameLabelId = 10000,
        NameId,
        UseDiagramId,
        DiagramId = 10004,
        ScrollId,
        BaseFretLabelId = 10007,
        BaseFretId,
        BaseFretEditId,
        ScrolledCommand,
        FirstBarreId = 11000
    };

    void Build() override {
        const int icon = static_cast<int>(picture::ChordEditorIcon);
        SetIcons(icon, icon);
        LayoutBox& row = AddRow(L"Akkoordnaam:", NameLabelId);
        CreateEdit(NameId, chord.name).LimitText(ChordSymbolData::MaxNameLength);
        row.AddEdit(NameId, 0);

        AddCheckBoxRow(UseDiagramId, L"Toetsdiagram Gebruiken", usesDiagram);
        OnClick(UseDiagramId, [this] {
            usesDiagram = IsDlgItemChecked(UseDiagramId);
            // Switching the diagram off forgets the fingering, and switching it on again starts
            // with no string played.
            if (!usesDiagram) chord.frets.fill(ChordSymbolData::NotPlayed);
        });
        if (IsFeatureOn(Feature::ChordBaseFret)) AddBaseFretRow();
        AddDiagram();
    }

    void AddBaseFretRow() {
        AddNumberRow(BaseFretId, L"Fret:", LowestBaseFret, HighestBaseFret, chord.baseFret, BaseFretLabelId);
        OnControl(BaseFretEditId, EN_CHANGE, [this] {
            const int typed = ParseInt(GetDlgItemString(BaseFretEditId));
            // Runs at each change of the text, so typing 12 passes through 1: with base fret 5,
            // fret 7 goes to 3 and then to 14, and keeps its row.
            if (typed >= LowestBaseFret && typed <= HighestBaseFret) SetBaseFret(typed);
        });
    }

    void AddDiagram() {
        for (int row = 0; row < FretRows; ++row) {
            CreateCheckBox(FirstBarreId + row, {}, chord.HasBarre(row) && chord.FindFretRange(row));
            AddTooltip(FirstBarreId + row, L"Maak een barrie in de juiste fret");
            OnClick(FirstBarreId + row, [this, row] { SetBarre(row, IsDlgItemChecked(FirstBarreId + row)); });
        }
        diagram_.Create(*this, DiagramId, WS_VISIBLE, WS_EX_STATICEDGE);
        diagram_.onClick = [this](int string, int row) { ToggleFret(string, row); };
        diagram_.onWheel = [this](int notches) { SetBaseFret(chord.baseFret - notches); };

        constexpr int ScrollPage = 6;
        // A scroll bar stops at its maximum less the page plus 1, so 15 + 6 - 1 lets the thumb
        // reach exactly 15.
        const SCROLLINFO range{sizeof range,   SIF_ALL, LowestBaseFret, HighestBaseFret + ScrollPage - 1, ScrollPage,
                               chord.baseFret, 0};
        SetScrollInfo(CreateChildControl(ScrollId, WC_SCROLLBARW, {}, WS_VISIBLE | WS_TABSTOP | SBS_VERT), SB_CTL,
                      &range, FALSE);
        DriveScrollBar(*this, ScrollId, ScrolledCommand, ScrolledCommand);
        OnClick(ScrolledCommand, [this] { SetBaseFret(GetScrollPos(Item(ScrollId), SB_CTL)); });

        AddWideRow().Add<CallbackLayoutItem>([this](const ItemRect& area) { PlaceDiagram(area); },
                                             LayoutSizing{0, DluToPixelsY(FretDiagramControl::HeightDlu), Stretch});
    }

    void PlaceDiagram(const ItemRect& area) {
        const int boxWidth = DluToPixelsX(13);
        const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
        SetDlgItemPos(DiagramId, {area.x + boxWidth, area.y, area.width - boxWidth - barWidth, area.height});
        SetDlgItemPos(ScrollId, {area.Right() - barWidth, area.y, barWidth, area.height});

        const RectF grid = diagram_.Grid();
        for (int row = 0; row < FretRows; ++row) {
            const int middle = RoundFloat(grid.top + grid.Height() * (static_cast<float>(row) + 0.5f) / FretRows);
            SetDlgItemPos(FirstBarreId + row,
                          {area.x, area.y + middle - TextRowHeight() / 2, boxWidth, TextRowHeight()});
        }
    }

    void ToggleFret(int string, int row) {
        // Row 0 is the open string and row 1 the base fret: base 5 and row 3 give 7. The barre
        // rows count from 0 instead.
        const auto fret = static_cast<int8_t>(row == 0 ? 0 : chord.baseFret + row - 1);
        // A second click on the same fret silences the string; another fret replaces the old one,
        // as a string holds one.
        chord.frets[string] = chord.frets[string] == fret ? ChordSymbolData::NotPlayed : fret;
        UpdateControls();
    }

    void SetBarre(int row, bool on) {
        const unsigned bit = 1u << row;
        chord.fretFlags = static_cast<uint8_t>(on ? chord.fretFlags | bit : chord.fretFlags & ~bit);
        CheckDlgItem(FirstBarreId + row, on);
    }

    void SetBaseFret(int wanted) {
        const int baseFret = std::clamp(wanted, LowestBaseFret, HighestBaseFret);
        // Ends the round trip: setting the number field below fires its change handler, which
        // comes back here with the value already stored.
        if (baseFret == chord.baseFret) return;
        MoveToBaseFret(chord, baseFret);
        SetScrollPos(Item(ScrollId), SB_CTL, baseFret, TRUE);
        if (ParseInt(GetDlgItemString(BaseFretEditId)) != baseFret) Spin(BaseFretId).SetPos(baseFret);
        UpdateControls();
    }

    void UpdateControls() override {
        for (int row = 0; row < FretRows; ++row) {
            const bool possible = usesDiagram && chord.FindFretRange(row);
            // A barre that loses its frets is cleared for good; putting them back does not check
            // it again.
            if (!possible && IsDlgItemChecked(FirstBarreId + row)) SetBarre(row, false);
            EnableDlgItem(FirstBarreId + row, possible);
        }
        EnableDlgItems({DiagramId, ScrollId, BaseFretId, BaseFretEditId}, usesDiagram);
        diagram_.InvalidateAll();
    }

    bool OnOK() override {
        chord.SetName(GetDlgItemString(NameId));
        if (chord.name.empty()) return Refuse(NameId, L"Akkoordnaam is leeg");
        if (usesDiagram && !chord.HasPlayedString())
            return Refuse(UseDiagramId, L"Definieer speelsnaren als u toetsdiagram wilt gebruiken");
        // Without the base fret row there is nothing to check. With it, only whether a number came
        // back matters, since `chord` took the value while it was typed.
        return !Item(BaseFretId).Exists() ||
               ReadNumber(BaseFretId, Format(L"Voer fretwaarden in van %d tot %d.", LowestBaseFret, HighestBaseFret),
                          BaseFretEditId);
    }

    FretDiagramControl diagram_{chord};
};

}  // namespace

std::optional<ChordSymbolData> RunChordEditor(HWND owner, const ChordSymbolData& chord) {
    ChordEditorDialog dialog(chord, chord.HasPlayedString());
    // OK without a change also answers nothing, so no undo step is made.
    return dialog.DoModal(owner) && dialog.chord != chord ? std::optional(dialog.chord) : std::nullopt;
}

std::optional<ChordSymbolData> RunNewChordEditor(HWND owner, int stringCount, const wchar_t* caption) {
    const int usualDisplay = setting::NewChordDisplay.Read();
    ChordSymbolData blank;
    // Clamped before it is narrowed: 0 becomes 1, and 300 becomes the maximum where the bare cast
    // would give 44.
    blank.stringCount = static_cast<uint8_t>(std::clamp(stringCount, 1, ChordSymbolData::MaxStrings));
    ChordEditorDialog dialog(blank, HasFlag(static_cast<ChordDisplay>(usualDisplay), ChordDisplay::Diagram), caption);
    if (!dialog.DoModal(owner)) return std::nullopt;
    // The name always shows; of the stored setting only the diagram flag counts, as the first
    // state of the check box.
    dialog.chord.displayFlags = dialog.usesDiagram ? ChordDisplay::Name | ChordDisplay::Diagram : ChordDisplay::Name;
    return dialog.chord;
}

bool ChordEditCommand(ScoreEditor& editor, ChordSymbol& symbol) {
    const auto chord = RunChordEditor(editor.Frame().OwnerWindow(), symbol.data);
    return chord && editor.ExecuteAction(NewSetChordDataAction(editor.GetScore(), symbol, *chord));
}

}  // namespace varnelo
