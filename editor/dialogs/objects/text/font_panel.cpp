#include "editor/dialogs/objects/text/font_panel.h"

#include "vesk/controls/font_combo.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/scope.h"
#include "vesk/window/tooltips.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

enum Control {
    FaceLabelId = 10002,
    FaceId,
    StyleLabelId = 10005,
    BoldId,
    ItalicId,
    UnderlineId,
    SizeLabelId = 10010,
    SizeId,
    SizeEditId,
    ColourLabelId = 10014,
    ColourId
};

struct StyleButton {
    Control id;
    FontStyle style;
    const wchar_t* caption;
    const wchar_t* tooltip;
};

constexpr StyleButton StyleButtons[] = {{BoldId, FontStyle::Bold, L"B", L"Vetgedrukt"},
                                        {ItalicId, FontStyle::Italic, L"I", L"Cursief"},
                                        {UnderlineId, FontStyle::Underline, L"U", L"Onderstreep"}};

constexpr int MinimumPoints = 2;
constexpr int MaximumPoints = 200;
constexpr float MillimetresPerPoint = 25.4f / 72;
/// The panel in rows, in dialog units, with the dialog's side margins and a row gap above and below it; a dialog
/// that holds it is as wide.
constexpr SIZE RowsSize = {240, 78};

int PointsOf(const FontSpec& font) {
    return std::clamp(RoundFloat(font.size / MillimetresPerPoint), MinimumPoints, MaximumPoints);
}

}  // namespace

void FontPanel::OnInit() {
    CreateControls();
    Arrange();
    Listen();
}

void FontPanel::CreateControls() {
    const bool compact = arrangement_ == Arrangement::Compact;
    CreateLabel(FaceLabelId, compact ? L"Lettertype:" : L"Lettertypenaam:");
    CreateFontCombo(*this, FaceId, {});
    if (!compact) CreateLabel(StyleLabelId, L"Lettertypestijl:");
    CreateStyleButtons();
    CreateLabel(SizeLabelId, compact ? L"Lettergrootte:" : L"Lettertypegrootte:");
    CreateUpDown(SizeId, MinimumPoints, MaximumPoints, MinimumPoints);
    AddTooltip(SizeId, Format(L"Geef lettertypegrootte op tussen %d en %d", MinimumPoints, MaximumPoints));
    CreateLabel(ColourLabelId, L"Tekstkleur:");
    colorButton_.Create(*this, ColourId, WS_VISIBLE | WS_TABSTOP);
}

void FontPanel::CreateStyleButtons() {
    styleFonts_.clear();
    for (const StyleButton& button : StyleButtons) {
        styleFonts_.push_back(CreateGdiFont(DialogFontFace, -DluToPixelsY(8), button.style == FontStyle::Bold,
                                            button.style == FontStyle::Italic, button.style == FontStyle::Underline));
        CreateCheckBox(button.id, button.caption, false, BS_PUSHLIKE).SetFont(styleFonts_.back().get());
        AddTooltip(button.id, button.tooltip);
    }
}

void FontPanel::Arrange() {
    constexpr float FaceColumns = 36;
    constexpr float SizeColumns = 11;
    constexpr float CompactSizeColumns = 9;  // 36 dialog units with its arrows.
    // In dialog units.
    constexpr int StyleButtonSide = 16;
    constexpr int CompactColourGap = 24;
    const int gap = DluToPixelsX(dlu::Margin);
    const auto addStyles = [this](LayoutBox& row) {
        for (const StyleButton& button : StyleButtons) {
            row.AddFixedControl(button.id, DluToPixelsX(StyleButtonSide), DluToPixelsY(StyleButtonSide));
        }
    };
    const auto addColour = [&](LayoutBox& row) {
        row.AddLabel(ColourLabelId).AddHorizontalSpace(gap);
        row.AddFixedControl(ColourId, ColumnsToPixels(SizeColumns), ButtonRowHeight()).Align(CellAlignment::Start);
    };

    WindowLayoutBox& grid = Layout();
    grid.SetResponsive(false);
    grid.AddLabel(FaceLabelId).AddHorizontalSpace(gap).AddComboBox(FaceId, FaceColumns);
    if (arrangement_ == Arrangement::Compact) {
        // The style buttons end at the right edge.
        addStyles(grid.AddStretch(DialogUnitWidth()).AddBox());
        LayoutBox& rest = grid.AddRowGap().AddLabel(SizeLabelId).AddHorizontalSpace(gap).AddBox();
        rest.AddUpDown(SizeId, CompactSizeColumns);
        addColour(rest.AddHorizontalSpace(DluToPixelsX(CompactColourGap)).AddBox());
        grid.Span(3);
    } else {
        addStyles(grid.AddRowGap().AddLabel(StyleLabelId).AddHorizontalSpace(gap).AddBox());
        grid.AddRowGap().AddLabel(SizeLabelId).AddHorizontalSpace(gap).AddUpDown(SizeId, SizeColumns);
        addColour(grid.AddRowGap());
    }
}

void FontPanel::Listen() {
    OnComboSelect(FaceId, [this] { ReportFont(); });
    for (const StyleButton& button : StyleButtons) OnClick(button.id, [this] { ReportFont(); });
    OnControl(SizeEditId, EN_CHANGE, [this] {
        if (updating_) return;
        // A pause, so that "120" is not reported as 12 on the way.
        sizeTimer_.StartOnce(arrangement_ == Arrangement::Compact ? 500ms : 300ms, [this] {
            if (!HasValidSize()) return;
            lastValidPoints_ = PointsOf(GetFont());
            ReportFont();
        });
    });
    OnControl(SizeEditId, EN_KILLFOCUS, [this] {
        if (!HasValidSize()) WarnAboutSize();
    });
    OnClick(ColourId, [this] { ReportColour(); });
}

LayoutBox& FontPanel::AddTo(LayoutBox& box) {
    SIZE size = Layout().NaturalSize();
    if (arrangement_ == Arrangement::Rows) {
        size.cx = std::max<LONG>(size.cx, DluToPixelsX(RowsSize.cx - 2 * dlu::Margin));
        size.cy = std::max<LONG>(size.cy, DluToPixelsY(RowsSize.cy - 2 * dlu::Gap));
    }
    box.Add<WindowLayoutItem>(*this, LayoutSizing{size.cx, size.cy, Stretch, Indifferent});
    return box;
}

void FontPanel::SetFont(const FontSpec& font) {
    const ScopedValue updating(updating_, true);
    sizeTimer_.Stop();
    GetBalloon().Hide();
    font_ = font;

    // A score may name a face that this machine lacks.
    const ComboBox faces = Combo(FaceId);
    const int listed = faces.FindString(font.face);
    faces.SetSel(listed != NoSelection || font.face.empty() ? listed : faces.AddString(font.face));

    lastValidPoints_ = PointsOf(font);
    Spin(SizeId).SetPos(lastValidPoints_);
    for (const StyleButton& button : StyleButtons) CheckDlgItem(button.id, font.Has(button.style));
}

void FontPanel::SetColor(Color color) {
    sizeTimer_.Stop();
    colour_ = color;
    colorButton_.SetColour(color.ColorRef());
}

FontSpec FontPanel::GetFont() const {
    FontSpec font = font_;
    const WideString face = Combo(FaceId).SelectedText();
    if (!face.empty() && !EqualsNoCase(face, font.face)) font.face = face;
    for (const StyleButton& button : StyleButtons) font.Set(button.style, IsDlgItemChecked(button.id));

    const int points = HasValidSize() ? ParseInt(GetDlgItemString(SizeEditId)) : lastValidPoints_;
    if (points != PointsOf(font_)) {
        font.size = static_cast<float>(points) * MillimetresPerPoint;
        font.sizeUnit = FontSizeUnit::DrawingUnits;
    }
    return font;
}

bool FontPanel::HasValidSize() const {
    const int points = ParseInt(GetDlgItemString(SizeEditId));
    return points >= MinimumPoints && points <= MaximumPoints;
}

bool FontPanel::ValidateSize() {
    if (HasValidSize()) return true;
    Root().Send(WM_NEXTDLGCTL, Item(SizeEditId).Handle(), TRUE);
    WarnAboutSize();
    return false;
}

// Leaves the focus alone, or the user could not reach the Cancel button.
void FontPanel::WarnAboutSize() {
    if (resetsInvalidSize) {
        // Back to a size that was reported already.
        const ScopedValue updating(updating_, true);
        sizeTimer_.Stop();
        Spin(SizeId).SetPos(lastValidPoints_);
    }
    GetBalloon().Show(Item(SizeId), {Format(L"Voer waarde in tussen %d en %d", MinimumPoints, MaximumPoints)});
}

void FontPanel::ReportFont() {
    if (!updating_ && onFontChanged) onFontChanged();
}

void FontPanel::ReportColour() {
    const Color chosen = GetColor();
    if (updating_ || chosen == colour_) return;
    colour_ = chosen;
    if (onColorChanged) onColorChanged();
}

}  // namespace varnelo
