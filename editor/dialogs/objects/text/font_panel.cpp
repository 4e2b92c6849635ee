/*
 * Builds and runs the child panel for a font and its colour. SetFont fills the controls from a
 * font and keeps it in font_, and GetFont lays what the controls say over that stored font. Face,
 * style and colour changes are reported to the owner at once, a typed size only after a pause and
 * when it is in range. updating_ marks the panel's own writes to the controls, so that they are
 * not taken for edits by the user.
 */
#include "editor/dialogs/objects/text/font_panel.h"

#include "vesk/controls/font_combo.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/scope.h"
#include "vesk/window/tooltips.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

/// A dialog that holds the compact panel numbers its controls in its own series.
struct ControlIds {
    ItemId faceLabel, face, styleLabel, bold, italic, underline, sizeLabel, size, colourLabel, colour;
    /// The size's arrows are `size`, and its field takes the next id.
    ItemId SizeEdit() const { return size + 1; }
};

constexpr ControlIds RowIds{10002, 10003, 10005, 10006, 10007, 10008, 10010, 10011, 10014, 10015};
// The zero stands for the style label, which is created and placed only in the Rows arrangement.
// The id after `size` has to stay free in both series, for the size field: 10012 and 21004.
constexpr ControlIds CompactIds{21005, 21006, 0, 21007, 21008, 21009, 21002, 21003, 21011, 21012};

const ControlIds& IdsOf(FontPanel::Arrangement arrangement) {
    return arrangement == FontPanel::Arrangement::Compact ? CompactIds : RowIds;
}

struct StyleButton {
    // A pointer to member, so that one table serves both id series: `ids.*button.id` picks the id
    // from whichever series is in use.
    ItemId ControlIds::*id;
    FontStyle style;
    const wchar_t* caption;
    const wchar_t* tooltip;
};

constexpr StyleButton StyleButtons[] = {{&ControlIds::bold, FontStyle::Bold, L"B", L"Vetgedrukt"},
                                        {&ControlIds::italic, FontStyle::Italic, L"I", L"Cursief"},
                                        {&ControlIds::underline, FontStyle::Underline, L"U", L"Onderstreep"}};

constexpr int MinimumPoints = 2;
constexpr int MaximumPoints = 200;
// An inch is 25.4 mm or 72 points, so 12 points are about 4.23 mm.
constexpr float MillimetresPerPoint = 25.4f / 72;
/// The panel in rows, in dialog units, with the dialog's side margins and a row gap above and below it; a dialog
/// that holds it is as wide.
constexpr SIZE RowsSize = {240, 78};

/// Sizes in pixels and drawing units are millimetres on the page; a font of no size kind is drawn at 8 points.
int PointsOf(const FontSpec& font) {
    constexpr float UnsizedPoints = 8;
    float points = UnsizedPoints;
    switch (font.sizeUnit) {
        case FontSizeUnit::Points:
            points = font.size;
            break;
        case FontSizeUnit::Pixels:
        case FontSizeUnit::Millimetres:
        case FontSizeUnit::DrawingUnits:
            points = font.size / MillimetresPerPoint;
            break;
        case FontSizeUnit::Unset:
            break;
    }
    // What is shown can differ from the real size: 4.2 mm is 11.9 points and shows as 12, and 300
    // points show as 200. GetFont allows for this by comparing sizes in their shown form.
    return std::clamp(RoundFloat(points), MinimumPoints, MaximumPoints);
}

}  // namespace

void FontPanel::OnInit() {
    // The controls have to exist before they can be placed or listened to. With Listen last, no
    // handler of the panel runs while they are being set up.
    CreateControls();
    Arrange();
    Listen();
}

void FontPanel::CreateControls() {
    const ControlIds& ids = IdsOf(arrangement_);
    const bool compact = arrangement_ == Arrangement::Compact;
    CreateLabel(ids.faceLabel, compact ? L"Lettertype:" : L"Lettertypenaam:");
    CreateFontCombo(*this, ids.face, {});
    if (!compact) CreateLabel(ids.styleLabel, L"Lettertypestijl:");
    CreateStyleButtons();
    CreateLabel(ids.sizeLabel, compact ? L"Lettergrootte:" : L"Lettertypegrootte:");
    CreateUpDown(ids.size, MinimumPoints, MaximumPoints, MinimumPoints);
    AddTooltip(ids.size, Format(L"Geef lettertypegrootte op tussen %d en %d", MinimumPoints, MaximumPoints));
    CreateLabel(ids.colourLabel, L"Tekstkleur:");
    colorButton_.Create(*this, ids.colour, WS_VISIBLE | WS_TABSTOP);
}

void FontPanel::CreateStyleButtons() {
    const ControlIds& ids = IdsOf(arrangement_);
    styleFonts_.clear();
    for (const StyleButton& button : StyleButtons) {
        // Each button shows its own style in its caption. The controls only borrow the font
        // handles, so styleFonts_ has to keep the fonts for as long as the buttons use them.
        styleFonts_.push_back(CreateGdiFont(DialogFontFace, -DluToPixelsY(8), button.style == FontStyle::Bold,
                                            button.style == FontStyle::Italic, button.style == FontStyle::Underline));
        CreateCheckBox(ids.*button.id, button.caption, false, BS_PUSHLIKE).SetFont(styleFonts_.back().get());
        AddTooltip(ids.*button.id, button.tooltip);
    }
}

void FontPanel::Arrange() {
    const ControlIds& ids = IdsOf(arrangement_);
    constexpr float FaceColumns = 36;
    constexpr float SizeColumns = 11;
    constexpr float CompactSizeColumns = 9;  // 36 dialog units with its arrows.
    // In dialog units.
    constexpr int StyleButtonSide = 16;
    constexpr int CompactColourGap = 24;
    const int gap = DluToPixelsX(dlu::Margin);
    const auto addStyles = [&](LayoutBox& row) {
        for (const StyleButton& button : StyleButtons) {
            row.AddFixedControl(ids.*button.id, DluToPixelsX(StyleButtonSide), DluToPixelsY(StyleButtonSide));
        }
    };
    const auto addColour = [&](LayoutBox& row) {
        row.AddLabel(ids.colourLabel).AddHorizontalSpace(gap);
        row.AddFixedControl(ids.colour, ColumnsToPixels(SizeColumns), ButtonRowHeight()).Align(CellAlignment::Start);
    };

    WindowLayoutBox& grid = Layout();
    grid.SetResponsive(false);
    grid.AddLabel(ids.faceLabel).AddHorizontalSpace(gap).AddComboBox(ids.face, FaceColumns);
    if (arrangement_ == Arrangement::Compact) {
        // The style buttons end at the right edge.
        addStyles(grid.AddStretch(DialogUnitWidth()).AddBox());
        LayoutBox& rest = grid.AddRowGap().AddLabel(ids.sizeLabel).AddHorizontalSpace(gap).AddBox();
        rest.AddUpDown(ids.size, CompactSizeColumns);
        addColour(rest.AddHorizontalSpace(DluToPixelsX(CompactColourGap)).AddBox());
        grid.Span(3);
    } else {
        addStyles(grid.AddRowGap().AddLabel(ids.styleLabel).AddHorizontalSpace(gap).AddBox());
        grid.AddRowGap().AddLabel(ids.sizeLabel).AddHorizontalSpace(gap).AddUpDown(ids.size, SizeColumns);
        addColour(grid.AddRowGap());
    }
}

void FontPanel::Listen() {
    const ControlIds& ids = IdsOf(arrangement_);
    OnComboSelect(ids.face, [this] { ReportFont(); });
    for (const StyleButton& button : StyleButtons) OnClick(ids.*button.id, [this] { ReportFont(); });
    OnControl(ids.SizeEdit(), EN_CHANGE, [this] {
        // Tested when the text changes and not when the timer fires: by then updating_ is false
        // again, and a size written by SetFont would be reported as an edit.
        if (updating_) return;
        // A pause, so that "120" is not reported as 12 on the way.
        sizeTimer_.StartOnce(arrangement_ == Arrangement::Compact ? 500ms : 300ms, [this] {
            // A half-typed or out-of-range size is passed over quietly here. The warning waits
            // until the field loses the focus or the owner validates.
            if (!HasValidSize()) return;
            // Updated before the report, so that a later invalid entry falls back on this size and
            // not on an older one.
            lastValidPoints_ = PointsOf(GetFont());
            ReportFont();
        });
    });
    OnControl(ids.SizeEdit(), EN_KILLFOCUS, [this] {
        if (!HasValidSize()) WarnAboutSize();
    });
    OnClick(ids.colour, [this] { ReportColour(); });
}

LayoutBox& FontPanel::AddTo(LayoutBox& box) {
    SIZE size = Layout().NaturalSize();
    if (arrangement_ == Arrangement::Rows) {
        // RowsSize counts the margins and gaps around the panel, so they come off here. A larger
        // natural size wins, so that the controls still fit.
        size.cx = std::max<LONG>(size.cx, DluToPixelsX(RowsSize.cx - 2 * dlu::Margin));
        size.cy = std::max<LONG>(size.cy, DluToPixelsY(RowsSize.cy - 2 * dlu::Gap));
    }
    box.Add<WindowLayoutItem>(*this, LayoutSizing{size.cx, size.cy, Stretch, Indifferent});
    return box;
}

void FontPanel::SetFont(const FontSpec& font) {
    const ControlIds& ids = IdsOf(arrangement_);
    // Setting the position below changes the size field, which sends EN_CHANGE. The guard keeps
    // that from starting the timer.
    const ScopedValue updating(updating_, true);
    // A size report still waiting belongs to the previous font. Left running, it would report the
    // new font as the user's change.
    sizeTimer_.Stop();
    GetBalloon().Hide();
    font_ = font;

    // A score may name a face that this machine lacks.
    const ComboBox faces = Combo(ids.face);
    const int listed = faces.FindString(font.face);
    // A face that is not in the list is added to it and selected. An empty face adds no entry.
    faces.SetSel(listed != NoSelection || font.face.empty() ? listed : faces.AddString(font.face));

    lastValidPoints_ = PointsOf(font);
    Spin(ids.size).SetPos(lastValidPoints_);
    for (const StyleButton& button : StyleButtons) CheckDlgItem(ids.*button.id, font.Has(button.style));
}

void FontPanel::SetColor(Color color) {
    sizeTimer_.Stop();
    // Remembered for ReportColour, which drops a choice equal to it.
    colour_ = color;
    colorButton_.SetColour(color.ColorRef());
}

FontSpec FontPanel::GetFont() const {
    const ControlIds& ids = IdsOf(arrangement_);
    // Starts from the font as set, so that whatever the panel has no control for is kept.
    FontSpec font = font_;
    const WideString face = Combo(ids.face).SelectedText();
    // A face that differs only in case keeps the spelling it was set with, so an untouched font
    // still compares equal.
    if (!face.empty() && !EqualsNoCase(face, font.face)) font.face = face;
    for (const StyleButton& button : StyleButtons) font.Set(button.style, IsDlgItemChecked(ids.*button.id));

    const int points = HasValidSize() ? ParseInt(GetDlgItemString(ids.SizeEdit())) : lastValidPoints_;
    // The size is replaced only when the points differ from how the set font is shown. A font of
    // 4.2 mm shows as 12: leaving or retyping 12 returns exactly 4.2 mm, while 14 gives about 4.94
    // mm in drawing units.
    if (points != PointsOf(font_)) {
        font.size = static_cast<float>(points) * MillimetresPerPoint;
        font.sizeUnit = FontSizeUnit::DrawingUnits;
    }
    return font;
}

bool FontPanel::HasValidSize() const {
    const ControlIds& ids = IdsOf(arrangement_);
    const int points = ParseInt(GetDlgItemString(ids.SizeEdit()));
    return points >= MinimumPoints && points <= MaximumPoints;
}

bool FontPanel::ValidateSize() {
    const ControlIds& ids = IdsOf(arrangement_);
    if (HasValidSize()) return true;
    // TRUE makes the message take its first parameter as the handle of the control to focus. It
    // goes to the root window because that is the dialog that manages the focus, the panel being
    // only a child in it.
    Root().Send(WM_NEXTDLGCTL, Item(ids.SizeEdit()).Handle(), TRUE);
    WarnAboutSize();
    return false;
}

// Leaves the focus alone, or the user could not reach the Cancel button.
void FontPanel::WarnAboutSize() {
    const ControlIds& ids = IdsOf(arrangement_);
    if (resetsInvalidSize) {
        // Back to a size that was reported already.
        const ScopedValue updating(updating_, true);
        sizeTimer_.Stop();
        // This too changes the field's text. Without the guard above, the restored size would
        // start the timer and be reported again.
        Spin(ids.size).SetPos(lastValidPoints_);
    }
    GetBalloon().Show(Item(ids.size), {Format(L"Voer waarde in tussen %d en %d", MinimumPoints, MaximumPoints)});
}

void FontPanel::ReportFont() {
    if (!updating_ && onFontChanged) onFontChanged();
}

void FontPanel::ReportColour() {
    const Color chosen = GetColor();
    // Picking the colour that is already set raises no report, so the owner does not store a
    // change that is none.
    if (updating_ || chosen == colour_) return;
    colour_ = chosen;
    if (onColorChanged) onColorChanged();
}

}  // namespace varnelo
