/*
 * Lets the user shape a string bend from a preset or by hand on a grid, and puts the result in the
 * score. `EditBendCommand` runs the modal dialog and wraps its answer in an undoable action.
 * Inside the dialog the graph panel holds the working curve: a chosen preset is written into it,
 * and a hand edit comes back as a click that may switch the list to `Custom`. Presets are
 * recognised by the shape of their segments, so a changed height can keep its name.
 */
#include "editor/dialogs/objects/guitar/bend_editor.h"

#include "editor/dialogs/objects/guitar/bend_graph_panel.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "pictures/wizard.h"
#include "score/engrave/objects/notes/bend_element.h"
#include "vesk/controls/buttons.h"
#include "vesk/core/format.h"
#include "vesk/window/dialog.h"

namespace varnelo {
namespace {

constexpr int8_t FullBend = 4;
constexpr int MostPoints = 6;

// Columns that no point names keep `NoBendPoint`, so only the given crossings count later on.
BendCurve CurveThrough(std::initializer_list<BendCell> points) {
    BendCurve curve;
    curve.fill(NoBendPoint);
    for (const BendCell point : points) curve[point.column] = static_cast<int8_t>(point.row);
    return curve;
}

/// Its own placement in dialog units: a client of 80 by 32 average characters, everything 8 units in from the left
/// and top.
class BendEditorDialog final : public Dialog {
public:
    explicit BendEditorDialog(const BendCurve& curve) : graph_(curve) {}
    // The window goes here, while `graph_` still exists; members are destroyed only after this
    // body.
    ~BendEditorDialog() override { DestroyHwnd(); }

    const BendCurve& Curve() const { return graph_.Curve(); }

private:
    enum Control { GraphId = 10000, PresetLabelId, PresetId, HintId, ResetId };

    static constexpr int Inset = 8;
    static constexpr int Gap = 4;
    static constexpr int RowHeight = 14;
    static constexpr int LabelWidth = 32;
    static constexpr int LabelHeight = 10;
    static constexpr int ListWidth = 80;
    /// Average character widths.
    static constexpr float ListHeight = 3.7f;
    static constexpr int GraphTop = Inset + RowHeight + Gap;
    static constexpr int GraphHeight = 184;
    static constexpr int HintHeight = 10;

    void OnInit() override {
        SetText(L"Bewerk Verbuiging");
        CreateLabel(PresetLabelId, L"Preset:", SS_LEFT | SS_NOPREFIX);
        const ComboBox presets = CreateComboBox(PresetId);
        // The entries stand in the order of the `BendPreset` values, since `Preset` casts the
        // index straight to the enum.
        presets.Fill({L"Verbuiging", L"Verbuiging/Uitsterftijd", L"Voorverbuiging", L"Voorverbuiging/Uitsterftijd",
                      L"Aangepast"},
                     static_cast<int>(MatchBendPreset(Curve())));
        // The box keeps its width; the list opens as wide as its longest name.
        presets.Send(CB_SETDROPPEDWIDTH, presets.WidestEntry() + GetSystemMetrics(SM_CXVSCROLL) + DialogUnitWidth());
        SetButtonImage(CreateButton(ResetId, {}), picture::ResetBend);
        MakeBorderFrameButton(*this, ResetId, false);
        AddTooltip(ResetId, L"Herstel waarden op basis van geselecteerde preset");
        graph_.Create(*this, GraphId, WS_VISIBLE, WS_EX_STATICEDGE);
        CreateLabel(HintId, L"Klik op een snijpunt om verbuigingswaarden toe te voegen of te wijzigen.",
                    SS_LEFT | SS_NOPREFIX);
        CreateButton(IDOK, L"OK", BS_DEFPUSHBUTTON);
        CreateButton(IDCANCEL, L"Annuleer");

        OnComboSelect(PresetId, [this] { ApplyPreset(); });
        // Reset runs the same step as a choice in the list, so it throws away hand edits of the
        // chosen preset.
        OnClick(ResetId, [this] { ApplyPreset(); });
        OnClick(GraphId, [this] {
            // Goes only towards `Custom`: with Bend chosen, drawing a release turns the list to
            // `Custom`, and a later edit that restores the shape leaves it there.
            if (MatchBendPreset(Curve()) != Preset()) Combo(PresetId).SetSel(static_cast<int>(BendPreset::Custom));
        });

        ResizeClientArea(CharSize{80, 32});
        UpdateLayout();
        CentreOnParent();
    }

    void LayoutAt(const ItemRect& area) override {
        const int left = area.x + DluToPixelsX(Inset);
        const int top = area.y + DluToPixelsY(Inset);
        const int width = area.width - 2 * DluToPixelsX(Inset);
        const int gap = DluToPixelsX(Gap);
        const int rowHeight = DluToPixelsY(RowHeight);
        const int labelHeight = DluToPixelsY(LabelHeight);
        SetDlgItemPos(PresetLabelId,
                      {left, top + (rowHeight - labelHeight) / 2, DluToPixelsX(LabelWidth), labelHeight});
        const int listHeight = ColumnsToPixels(ListHeight);
        const int listLeft = left + DluToPixelsX(LabelWidth) + gap;
        // The closed box takes the height; its list keeps the room to open.
        Combo(PresetId).SetPos({listLeft, top, DluToPixelsX(ListWidth), listHeight});
        // The side is the height given to the list, so the button is square and starts level with
        // it.
        SetDlgItemPos(ResetId, {listLeft + DluToPixelsX(ListWidth) + gap, top, listHeight, listHeight});
        const int graphTop = area.y + DluToPixelsY(GraphTop);
        const int graphHeight = DluToPixelsY(GraphHeight);
        SetDlgItemPos(GraphId, {left, graphTop, width, graphHeight});
        SetDlgItemPos(HintId, {left, graphTop + graphHeight + DluToPixelsY(Gap), width, DluToPixelsY(HintHeight)});

        // OK and Annuleer at the bottom right, as far in as everything else.
        const int buttonWidth = DluToPixelsX(dlu::ButtonWidth);
        // Measured up from the bottom edge, while the rows above are measured down from the top.
        const int buttonTop = area.Bottom() - DluToPixelsY(Inset) - rowHeight;
        const int right = left + width;
        SetDlgItemPos(IDCANCEL, {right - buttonWidth, buttonTop, buttonWidth, rowHeight});
        SetDlgItemPos(IDOK, {right - 2 * buttonWidth - gap, buttonTop, buttonWidth, rowHeight});
    }

    BendPreset Preset() const { return static_cast<BendPreset>(Combo(PresetId).GetSel()); }

    void ApplyPreset() {
        // `Custom` has no curve, and then the drawing stays as it is.
        if (const auto curve = BendPresetCurve(Preset())) graph_.SetCurve(*curve);
    }

    void UpdateControls() override { EnableDlgItem(ResetId, Preset() != BendPreset::Custom); }

    bool OnOK() override {
        if (!BendCurveHasPoint(Curve())) {
            return Refuse(
                GraphId,
                L"Ongeldige verbuigingswaarden. Selecteer een preset of werk waarden bij via het bewerkingspaneel.");
        }
        // Points at height 0 count too. With both ends set, four points are left for the columns
        // between them.
        return std::ranges::count_if(Curve(), [](int8_t value) { return value >= 0; }) <= MostPoints ||
               Refuse(GraphId,
                      Format(L"Verbuigingslimiet bereikt. Tel op tot %d punten voor verbuigingswaarden.", MostPoints));
    }

    /// Points at the control and answers false, for `OnOK` to return.
    bool Refuse(ItemId id, const WideString& message) {
        ShowBalloonTip(id, message, {}, TTI_WARNING);
        return false;
    }

    BendGraphPanel graph_;
};

}  // namespace

std::optional<BendCurve> BendPresetCurve(BendPreset preset) {
    constexpr int End = BendDraft::LastColumn;
    switch (preset) {
        case BendPreset::Bend:
            // The point at column 3 has the height of the end, 4, so `BendDraft` takes it as the
            // start of the hold and moves the two together.
            return CurveThrough({{0, 0}, {3, FullBend}, {End, FullBend}});
        case BendPreset::BendRelease:
            return CurveThrough({{0, 0}, {3, FullBend}, {6, 0}, {End, 0}});
        case BendPreset::PreBend:
            return CurveThrough({{0, FullBend}, {End, FullBend}});
        case BendPreset::PreBendRelease:
            return CurveThrough({{0, FullBend}, {3, 0}, {End, 0}});
        default:
            return std::nullopt;
    }
}

BendPreset MatchBendPreset(const BendCurve& curve) {
    using enum BendPreset;
    const std::vector<BendSegment> segments = BendPointsToSegments(curve);
    // `Custom` must stay out of this list, because the line below dereferences the preset's curve.
    for (const BendPreset preset : {Bend, BendRelease, PreBend, PreBendRelease}) {
        const std::vector<BendSegment> usual = BendPointsToSegments(*BendPresetCurve(preset));
        // Only the types are compared, and the number of segments must agree too, so one extra
        // rise or fall rules a preset out.
        if (std::ranges::equal(segments, usual, {}, &BendSegment::type, &BendSegment::type)) return preset;
    }
    return Custom;
}

std::optional<BendCurve> RunBendEditor(HWND owner, const BendCurve& curve) {
    BendEditorDialog dialog(curve);
    // An accepted dialog answers even when the curve is the one that came in.
    return dialog.DoModal(owner) ? std::optional(dialog.Curve()) : std::nullopt;
}

bool EditBendCommand(ScoreEditor& editor, PitchBend& bend) {
    const auto curve = RunBendEditor(editor.Frame().OwnerWindow(), bend.points);
    // A cancelled dialog stops before the action is made. `bend.note` must point to a note, as it
    // is dereferenced here.
    return curve && editor.ExecuteAction(NewSetBendInfoAction(editor.GetScore(), *bend.note, *curve));
}

}  // namespace varnelo
