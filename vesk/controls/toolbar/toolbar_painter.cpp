/*
 * Draws the tab row and, unless the toolbar is collapsed, the button area below it, from a scene
 * whose rectangles are already laid out. A painter lives for one call and only reads the scene, so
 * hover, press and check states must be up to date before it starts. Painting goes from back to
 * front: backgrounds and lines first, then faces, then labels and pictures. One flag, read when
 * the painter is built, chooses between the flat and the gradient look throughout.
 */
#include "toolbar_painter.h"

#include "../control_drawing.h"
#include "pictures/controls.h"
#include "vesk/controls/share_icon_row.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

using Kind = ToolbarTarget::Kind;

constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF LineColour = RGB(114, 122, 125);
constexpr COLORREF FlatOutline = RGB(180, 180, 180);
constexpr COLORREF FlatButtonArea = RGB(251, 251, 251);
constexpr COLORREF QuietLabel = RGB(155, 155, 155);
constexpr COLORREF CurrentTabCorner = RGB(151, 158, 160);
constexpr COLORREF HelpMenuOutline = RGB(112, 112, 112);
constexpr COLORREF HelpMenuPressed = RGB(160, 160, 160);
constexpr COLORREF CollapsePressed = RGB(100, 100, 100);
constexpr COLORREF CollapseHot = RGB(152, 204, 252);
// The outer frame's corners are cut by this much and the inner frame's by one less, so that the
// two run parallel.
constexpr int CornerCut = 2;
/// Rows of 7, 5, 3 and 1 pixels.
constexpr int ButtonArrowRows = 4;

// The flat look takes only flatFill from a scheme and draws its frame in FlatOutline; the other
// four colours serve the gradient look.
struct TabColourScheme {
    COLORREF outline;
    COLORREF innerLine;
    COLORREF gradientTop;
    COLORREF gradientBottom;
    COLORREF flatFill;
};

// Both looks end in the colour at the top of the button area, white or FlatButtonArea, so the
// current tab and the area below it read as one surface.
constexpr TabColourScheme CurrentScheme{LineColour, RGB(131, 138, 140), White, White, FlatButtonArea};
constexpr TabColourScheme HotScheme{RGB(0, 137, 255), RGB(125, 190, 255), RGB(35, 131, 227), RGB(85, 170, 255),
                                    RGB(150, 200, 255)};
constexpr TabColourScheme MenuScheme{RGB(24, 99, 55), RGB(118, 159, 136), RGB(38, 122, 42), RGB(107, 202, 69),
                                     RGB(33, 115, 70)};

struct ButtonFace {
    COLORREF flatFill;
    COLORREF flatOutline;
    float outlineShade;  // The three shades are factors of the button-face colour.
    float topShade;
    float bottomShade;
};

constexpr ButtonFace HotFace{RGB(225, 239, 251), RGB(201, 229, 252), 0.77f, 1.1f, 0.94f};
// The gradient is darkest at the top, the reverse of the hot face, which makes the button look
// sunken.
constexpr ButtonFace PressedFace{RGB(201, 229, 252), RGB(151, 207, 253), 0.68f, 0.84f, 0.94f};

// Holds references to the context and the scene, so both must outlive it.
class ToolbarPainter {
public:
    ToolbarPainter(DeviceContext& context, const ToolbarScene& scene)
        : context_(context), dc_(context.Dc()), scene_(scene), metrics_(scene.metrics) {}

    // The line under the row is drawn before the tabs because the current tab paints over its part
    // of it.
    void Paint() {
        const int rowHeight = metrics_.tabRowHeight;
        context_.FillRectXYWH(RowBackground(), 0, 0, scene_.width, rowHeight);
        context_.FillRectXYWH(flat_ ? FlatOutline : LineColour, 0, rowHeight - 1, scene_.width, 1);
        for (int index = 0; index < std::ssize(scene_.model.Tabs()); ++index) PaintTab(index);
        PaintShareIcons();
        PaintBeta();
        PaintHelp();
        PaintCollapse();
        if (!scene_.collapsed) PaintButtonArea();
    }

private:
    // Kind and index must both match. Elements that exist once use index 0.
    bool IsHot(Kind kind, int index = 0) const { return scene_.hot == ToolbarTarget{kind, index}; }
    bool IsPressed(Kind kind, int index = 0) const { return scene_.pressed == ToolbarTarget{kind, index}; }
    int MenuArrowRows() const { return metrics_.Y(5) / 2; }

    COLORREF RowBackground() const {
        if (!flat_) return RGB(211, 213, 215);
        return IsWindows10OrLater() ? RGB(240, 240, 240) : FlatButtonArea;
    }

    void PaintTab(int index) {
        const ToolbarTab& tab = scene_.model.Tabs()[index];
        if (tab.hidden) return;
        // The clip keeps tabs that are still too wide off the help button. It has to be undone on
        // return, or the help and collapse elements, which lie right of tabSpace, would not be
        // drawn.
        const SavedDC saved(dc_);
        IntersectClipRect(dc_, 0, 0, scene_.row.tabSpace, metrics_.tabRowHeight);
        const bool hot = IsHot(Kind::Tab, index);
        // The menu tab has a face at all times and no current state.
        if (index == ToolbarModel::MenuTab) {
            PaintTabFace(tab.rect, hot ? HotScheme : MenuScheme);
            PaintMenuTabContent(tab, hot ? Black : White);
            return;
        }
        const bool current = index == scene_.model.CurrentIndex();
        // Being current goes before being hot. A tab that is neither shows only its label on the
        // row background.
        if (current || hot) PaintTabFace(tab.rect, current ? CurrentScheme : HotScheme);
        // While one tab is emphasised the others are greyed, except one under the pointer that is
        // not current. With tab 2 emphasised, tab 1 is quiet at rest, black when hot, and quiet
        // again when it is current, hot or not. A negative emphasisedTab turns this off.
        const bool quiet = scene_.emphasisedTab >= 0 && scene_.emphasisedTab != index && (current || !hot);
        DrawLabel(dc_, tab.label, Inset(tab.rect, metrics_.X(1), 0), CentredLine, quiet ? QuietLabel : Black);
    }

    // The current tab is recognised by the address of its scheme, so the constant itself must be
    // passed; a copy with equal colours would be drawn as an ordinary tab.
    void PaintTabFace(const RECT& rect, const TabColourScheme& scheme) {
        // Only the current tab opens into the button area.
        const bool current = &scheme == &CurrentScheme;
        // Tabs end where the row ends. With a row of 24 pixels the line lies at y 23: the current
        // tab fills through 23 and covers it, while the others stop at 22.
        const RECT inside{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - (current ? 0 : 1)};
        if (flat_) {
            context_.FillRect(scheme.flatFill, inside);
            DrawCutFrame(context_, rect, 0, FlatOutline, true);
            return;
        }
        context_.FillGradient(inside, GradientDirection::Vertical, scheme.gradientTop, scheme.gradientBottom);
        DrawCutFrame(context_, rect, CornerCut, scheme.outline, true);
        DrawCutFrame(context_, inside, CornerCut - 1, scheme.innerLine, true);
        if (!current) return;
        // The top corners soften towards the row; the foot of each side opens into the white button area.
        for (const int side : {inside.left, inside.right - 1}) SetPixelV(dc_, side, rect.top, CurrentTabCorner);
        for (const int side : {rect.left, rect.right - 1}) SetPixelV(dc_, side, rect.bottom - 1, White);
    }

    void PaintMenuTabContent(const ToolbarTab& tab, COLORREF colour) {
        const int middle = CentreOf(tab.rect).y;
        // The bars are at least two pixels thick, and the space between them equals their
        // thickness. With thickness 2 and middle 20 they start at 15, 19 and 23.
        const int thickness = std::max(metrics_.Y(1), 2);
        int x = tab.rect.left + metrics_.X(6);
        for (const int bar : {-1, 0, 1}) {
            context_.FillRectXYWH(colour, x, middle + bar * 2 * thickness - thickness / 2, metrics_.menuBarsWidth,
                                  thickness);
        }
        // The margins used here, 6 and 4 units before the label and 8 to the arrow's centre, come
        // out of the MenuTabSpacing that the layout adds to the label. Change them together.
        x += metrics_.menuBarsWidth + metrics_.X(4);
        DrawLabel(dc_, tab.label, {x, tab.rect.top, tab.rect.right, tab.rect.bottom}, LeftAlignedLine, colour);
        DrawDownArrow(context_, {tab.rect.right - metrics_.X(8), middle + 1}, MenuArrowRows(), colour);
    }

    void PaintShareIcons() {
        // The layout leaves this rectangle empty when the icons are not wanted or do not fit.
        if (IsRectEmpty(&scene_.row.share)) return;
        for (int index = 0; index < std::ssize(ShareIcons()); ++index) {
            const ShareIcon& icon = ShareIcons()[index];
            const RECT rect = ShareIconRect(scene_.row.share, index, metrics_.smallGap);
            // The pressed state, as 0 or 1, is the shift in pixels. The help elements and the
            // buttons move the same way.
            DrawPictureIn(dc_, IsHot(Kind::ShareIcon, index) ? icon.hotPicture : icon.picture,
                          Shifted(rect, IsPressed(Kind::ShareIcon, index), 0));
        }
    }

    void PaintBeta() {
        if (IsRectEmpty(&scene_.row.beta)) return;
        if (IsHot(Kind::Beta))
            context_.FillRect(flat_ ? HotScheme.flatFill : HotScheme.gradientBottom, scene_.row.beta);
        DrawLabel(dc_, L"Beta", scene_.row.beta, CentredLine, Black);
    }

    void PaintHelp() {
        const bool helpPressed = IsPressed(Kind::Help);
        // A pressed help button goes back to its ordinary picture, shifted, even though the
        // pointer is over it.
        DrawPictureIn(dc_, IsHot(Kind::Help) && !helpPressed ? picture::ToolbarHelpHot : picture::ToolbarHelp,
                      Shifted(scene_.row.help, helpPressed, 0));

        const RECT& box = scene_.row.helpMenu;
        const bool menuPressed = IsPressed(Kind::HelpMenu);
        // The fill stays inside the outline, which is drawn after it.
        if (menuPressed) context_.FillRect(HelpMenuPressed, Inset(box, 1, 1));
        if (menuPressed || IsHot(Kind::HelpMenu)) DrawCutFrame(context_, box, 1, HelpMenuOutline);
        // One dialog line high, and so about two dialog units wide.
        DrawDownArrow(context_, CentreOf(Shifted(box, menuPressed, 0)), metrics_.Y(1), Black);
    }

    void PaintCollapse() {
        // This is a copy because it is narrowed below to the picture's part.
        RECT box = scene_.row.collapse;
        if (IsRectEmpty(&box)) return;
        // The pressed colour needs the pointer on the element too, so dragging off it with the
        // button held removes the highlight.
        if (IsHot(Kind::Collapse)) context_.FillRect(IsPressed(Kind::Collapse) ? CollapsePressed : CollapseHot, box);
        if (scene_.row.collapseHasLabel) {
            DrawLabel(dc_, scene_.collapsed ? L"Toon" : L"Verberg", box, CentredLine, Black);
            // The picture takes a square at the right end: a box from 100 to 180 that is 20 high
            // leaves 160 to 180.
            box.left = box.right - HeightOf(box);
        }
        DrawPictureIn(dc_, scene_.collapsed ? picture::ToolbarExpand : picture::ToolbarCollapse,
                      CentredIn(box, metrics_.helpSize, metrics_.helpSize));
    }

    void PaintButtonArea() {
        const int bottom = metrics_.tabRowHeight + metrics_.buttonAreaHeight;
        PaintButtonAreaBackground(context_, {0, metrics_.tabRowHeight, scene_.width, bottom - 1}, flat_);
        // The closing line takes the last pixel row, which the background leaves out. Buttons come
        // later, because those of the right group reach down over this row.
        context_.FillRectXYWH(flat_ ? FlatOutline : Black, 0, bottom - 1, scene_.width, 1);
        const std::vector<ToolbarButton>& buttons = scene_.model.CurrentTab().buttons;
        for (int index = 0; index < std::ssize(buttons); ++index) {
            // The index counts buttons that are not shown as well, since hot and pressed targets
            // refer to positions in the full list. Buttons outside the clip region are skipped.
            if (buttons[index].shown && RectVisible(dc_, &buttons[index].rect)) PaintButton(buttons[index], index);
        }
    }

    // Paints the face first, then the drop part, and the label and picture last. Lines and the
    // overflow button return early because they have no such content.
    void PaintButton(const ToolbarButton& button, int index) {
        constexpr int LineInset = 4;
        const RECT& rect = button.rect;
        if (button.IsLine()) {
            context_.FillRectXYWH(LineColour, CentreOf(rect).x, rect.top + LineInset, 1,
                                  HeightOf(rect) - 2 * LineInset);
            return;
        }
        // A checked button looks the same as a pressed one. A greyed button gets no face, even
        // when it is checked.
        const bool down = !button.greyed && (button.checked || IsPressed(Kind::Button, index));
        // Pointing at either part of a split button lights up the whole of it, while pressing the
        // drop part darkens only that part, further down.
        const bool hot = !button.greyed && (IsHot(Kind::Button, index) || IsHot(Kind::DropPart, index));
        if (down || hot) PaintButtonFace(rect, down ? PressedFace : HotFace);
        if (button.isOverflow) return PaintDoubleChevron(rect);

        const COLORREF ink = GetSysColor(button.greyed ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
        RECT main = rect;
        if (button.Has(ToolbarButtonStyle::Split)) {
            // The content is centred in what remains left of the drop part, whose arrow does not
            // move when the main part is pressed.
            main.right -= metrics_.dropPartWidth;
            const RECT dropPart{main.right, rect.top, rect.right, rect.bottom};
            if (!button.greyed && IsPressed(Kind::DropPart, index)) PaintButtonFace(dropPart, PressedFace);
            const COLORREF line = flat_ ? HotFace.flatOutline : LineColour;
            // The dividing line fits between the top and bottom outlines of the face, which starts
            // one pixel below the button. For a button from 24 to 88 the outlines lie at 25 and 87
            // and the line runs from 26 through 86.
            if (hot) context_.FillRectXYWH(line, dropPart.left, rect.top + 2, 1, HeightOf(rect) - 3);
            DrawDownArrow(context_, CentreOf(dropPart), ButtonArrowRows, ink);
        }
        PaintButtonContent(button, Shifted(main, down, 0), ink, down);
    }

    /// Two arrow heads pointing right, side by side, in the button text colour.
    void PaintDoubleChevron(const RECT& rect) {
        const int reach = std::max(metrics_.Y(2), 3);  // Half the height of one head.
        const POINT centre = CentreOf(rect);
        const UniquePen pen = CreateGdiPen(1, GetSysColor(COLOR_BTNTEXT));
        // Declared after the pen, so it is destroyed first and the pen is out of the device
        // context before it is deleted.
        const SelectedObject selected(dc_, pen.get());
        for (const int tip : {centre.x, centre.x + reach}) {
            // Polyline leaves out the last point, so the lower arm is given one pixel more. With
            // reach 3 and centre 50 the arms cover 47 to 53.
            const POINT head[] = {
                {tip - reach, centre.y - reach}, {tip, centre.y}, {tip - reach - 1, centre.y + reach + 1}};
            Polyline(dc_, head, static_cast<int>(std::size(head)));
        }
    }

    // Works from the bottom up: the label is measured first, and the picture is centred in the
    // height left above it. An empty label measures zero and leaves that height to the picture.
    void PaintButtonContent(const ToolbarButton& button, RECT area, COLORREF ink, bool down) {
        constexpr int TopMargin = 5;
        constexpr UINT WrappedLabel = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
        // The label is wrapped to the button's width and stands at its bottom.
        RECT label{area.left, 0, area.right, 0};
        if (!button.label.empty()) {
            DrawTextW(dc_, button.label.data(), static_cast<int>(button.label.size()), &label,
                      WrappedLabel | DT_CALCRECT);
        }
        const int labelHeight = label.bottom - label.top;
        // Left and right are taken from the area again, because measuring can change the width,
        // for instance when one word is wider than the button.
        label = {area.left, area.bottom - metrics_.Y(2) - labelHeight, area.right, area.bottom - metrics_.Y(2)};
        // Without clipping, such a word runs past the edges instead of being cut off.
        DrawLabel(dc_, button.label, label, WrappedLabel | DT_NOCLIP, ink);

        const bool hasArrow = button.Has(ToolbarButtonStyle::DropDown);
        // Room for the arrow is taken off the right, so that picture and arrow together look
        // centred.
        area = {area.left, area.top + TopMargin, area.right - (hasArrow ? metrics_.dropPartWidth : 0), label.top};
        const SIZE natural = PictureSize(button.picture);
        // The picture is scaled to the icon height and keeps its proportions: 32 by 16 at icon
        // size 24 becomes 48 wide. A picture without height gets width 0, since MulDiv returns -1
        // for a zero divisor.
        const int width = natural.cy > 0 ? MulDiv(metrics_.iconSize, natural.cx, natural.cy) : 0;
        const RECT icon = CentredIn(area, width, metrics_.iconSize);
        DrawPictureIn(dc_, button.picture, icon, !button.greyed);
        if (hasArrow)
            DrawDownArrow(context_, {icon.right + metrics_.X(4), CentreOf(icon).y + down}, ButtonArrowRows, ink);
    }

    void PaintButtonFace(RECT rect, const ButtonFace& face) {
        // The first pixel row of the button stays background, which separates the face from the
        // tab row.
        ++rect.top;
        if (flat_) {
            context_.FillRect(face.flatFill, rect);
            DrawFrame(context_, rect, face.flatOutline);
            return;
        }
        // The gradient is inset by one pixel so that it does not fill the corners the frame cuts
        // off.
        context_.FillGradient(Inset(rect, 1, 1), GradientDirection::Vertical, FaceShade(face.topShade),
                              FaceShade(face.bottomShade));
        DrawCutFrame(context_, rect, CornerCut, FaceShade(face.outlineShade));
    }

    DeviceContext& context_;
    HDC dc_;
    const ToolbarScene& scene_;
    const ToolbarMetrics& metrics_;
    // Read once for each painter, so that one paint cannot mix the two looks.
    const bool flat_ = UsesFlatToolbarLook();
};

}  // namespace

void PaintToolbar(DeviceContext& context, const ToolbarScene& scene) {
    ToolbarPainter(context, scene).Paint();
}

bool UsesFlatToolbarLook() {
    // Wine draws the rest of the frame in the older style, which the gradients match.
    return IsWindows8OrLater() && !IsRunningUnderWine();
}

// The gradient has to start at white, because the current tab is filled with white down to this
// edge.
void PaintButtonAreaBackground(DeviceContext& context, const RECT& area, bool flat) {
    constexpr float BottomShade = 0.87f;
    if (flat) {
        context.FillRect(FlatButtonArea, area);
    } else {
        context.FillGradient(area, GradientDirection::Vertical, White, FaceShade(BottomShade));
    }
}

}  // namespace vesk
