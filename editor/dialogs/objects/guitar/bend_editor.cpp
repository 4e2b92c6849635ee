#include "editor/dialogs/objects/guitar/bend_editor.h"

#include "editor/dialogs/objects/form_dialog.h"
#include "editor/dialogs/objects/guitar/bend_graph_panel.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "pictures/wizard.h"
#include "score/engrave/objects/notes/bend_element.h"
#include "vesk/controls/buttons.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

constexpr int8_t FullBend = 4;
constexpr int MostPoints = 6;

BendCurve CurveThrough(std::initializer_list<BendCell> points) {
    BendCurve curve;
    curve.fill(NoBendPoint);
    for (const BendCell point : points) curve[point.column] = static_cast<int8_t>(point.row);
    return curve;
}

class BendEditorDialog final : public FormDialog {
public:
    explicit BendEditorDialog(const BendCurve& curve)
        : FormDialog({.caption = L"Bewerk Verbuiging", .minimumWidth = 320}), graph_(curve) {}
    ~BendEditorDialog() override { DestroyHwnd(); }

    const BendCurve& Curve() const { return graph_.Curve(); }

private:
    enum Control { GraphId = 10000, PresetLabelId, PresetId, HintId, ResetId };

    void Build() override {
        constexpr int LabelWidth = 32;
        constexpr float ListColumns = 20;
        LayoutBox& row =
            AddWideRow()
                .AddItem(NewLabel(L"Preset:", PresetLabelId), {.minWidth = DluToPixelsX(LabelWidth),
                                                               .minHeight = TextRowHeight(),
                                                               .horizontalAlignment = CellAlignment::Start})
                .AddColumnGap();
        const ComboBox presets = CreateComboBox(PresetId);
        presets.Fill({L"Verbuiging", L"Verbuiging/Uitsterftijd", L"Voorverbuiging", L"Voorverbuiging/Uitsterftijd",
                      L"Aangepast"},
                     static_cast<int>(MatchBendPreset(Curve())));
        // The box keeps its width; the list opens as wide as its longest name.
        presets.Send(CB_SETDROPPEDWIDTH, presets.WidestEntry() + GetSystemMetrics(SM_CXVSCROLL) + DialogUnitWidth());
        SetButtonImage(CreateButton(ResetId, {}), picture::ResetBend);
        MakeBorderFrameButton(*this, ResetId, false);
        AddTooltip(ResetId, L"Herstel waarden op basis van geselecteerde preset");
        row.AddComboBox(PresetId, ListColumns, Indifferent)
            .AddColumnGap()
            .AddFixedControl(ResetId, ButtonRowHeight(), ButtonRowHeight());

        graph_.Create(*this, GraphId, WS_VISIBLE, WS_EX_STATICEDGE);
        AddWideRow().AddControlWith(GraphId, 0, DluToPixelsY(184), Stretch, 0);
        AddWideRow().AddText(
            NewLabel(L"Klik op een snijpunt om verbuigingswaarden toe te voegen of te wijzigen.", HintId));

        OnComboSelect(PresetId, [this] { ApplyPreset(); });
        OnClick(ResetId, [this] { ApplyPreset(); });
        OnClick(GraphId, [this] {
            if (MatchBendPreset(Curve()) != Preset()) Combo(PresetId).SetSel(static_cast<int>(BendPreset::Custom));
        });
    }

    BendPreset Preset() const { return static_cast<BendPreset>(Combo(PresetId).GetSel()); }

    void ApplyPreset() {
        if (const auto curve = BendPresetCurve(Preset())) graph_.SetCurve(*curve);
    }

    void UpdateControls() override { EnableDlgItem(ResetId, Preset() != BendPreset::Custom); }

    bool OnOK() override {
        if (!BendCurveHasPoint(Curve())) {
            return Refuse(
                GraphId,
                L"Ongeldige verbuigingswaarden. Selecteer een preset of werk waarden bij via het bewerkingspaneel.");
        }
        return std::ranges::count_if(Curve(), [](int8_t value) { return value >= 0; }) <= MostPoints ||
               Refuse(GraphId,
                      Format(L"Verbuigingslimiet bereikt. Tel op tot %d punten voor verbuigingswaarden.", MostPoints));
    }

    BendGraphPanel graph_;
};

}  // namespace

std::optional<BendCurve> BendPresetCurve(BendPreset preset) {
    constexpr int End = BendDraft::LastColumn;
    switch (preset) {
        case BendPreset::Bend:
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
    for (const BendPreset preset : {Bend, BendRelease, PreBend, PreBendRelease}) {
        const std::vector<BendSegment> usual = BendPointsToSegments(*BendPresetCurve(preset));
        if (std::ranges::equal(segments, usual, {}, &BendSegment::type, &BendSegment::type)) return preset;
    }
    return Custom;
}

std::optional<BendCurve> RunBendEditor(HWND owner, const BendCurve& curve) {
    BendEditorDialog dialog(curve);
    return dialog.DoModal(owner) ? std::optional(dialog.Curve()) : std::nullopt;
}

bool EditBendCommand(ScoreEditor& editor, PitchBend& bend) {
    const auto curve = RunBendEditor(editor.Frame().OwnerWindow(), bend.points);
    return curve && editor.ExecuteAction(NewSetBendInfoAction(editor.GetScore(), *bend.note, *curve));
}

}  // namespace varnelo
