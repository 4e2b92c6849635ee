#include <gtest/gtest.h>

#include <oleacc.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/com.h"
#include "vesk/window/elements/buttons.h"
#include "vesk/window/elements/element_host.h"
#include "vesk/window/elements/scroll_view.h"

namespace vesk {
namespace {

enum Id { HostId = 50, First = 100, Second, View };

RasterImage Swatch(int width, int height) {
    RasterImage image(PixelFormat::Bgra32, width, height);
    GraphicsContext(image).Clear(Color::FromRgb(0x2B579A));
    return image;
}

class ElementTest : public testing::Test {
protected:
    ElementTest() {
        host.Create(window, HostId);
        host.SetBounds({0, 0, 400, 300});
    }

    template <typename Element, typename... Arguments>
    Element& Put(ElementContainer& parent, ItemId id, const RectF& bounds, Arguments&&... arguments) {
        Element& element = parent.Add<Element>(id, std::forward<Arguments>(arguments)...);
        element.SetBounds(bounds);
        return element;
    }
    static POINT Middle(const PaintedElement& element, std::optional<RectF> part = {}) {
        const PointF point = element.OriginInHost() + part.value_or(element.LocalBounds()).Centre();
        return {RoundFloat(point.x), RoundFloat(point.y)};
    }
    void Click(const PaintedElement& element) { gui::Click(host.Control(), Middle(element)); }

    gui::TestWindow window;
    PaintedElementHost host;
};

TEST_F(ElementTest, EachClickArrivesOnceAndDisabledOrAbandonedOnesDoNot) {
    auto& button = Put<PaintedToggleButton>(host, First, {10, 10, 110, 50});
    auto& panel = Put<ElementContainer>(host, NoItem, {0, 100, 400, 200});
    auto& box = Put<PaintedCheckBox>(panel, Second, {10, 10, 200, 40}, L"Niet meer weergeven");
    Click(button);
    Click(box);
    EXPECT_TRUE(box.IsChecked());
    gui::DoubleClick(host.Control(), Middle(box));
    EXPECT_TRUE(box.IsChecked());
    gui::Drag(host.Control(), Middle(button), Middle(box));
    panel.SetEnabled(false);
    Click(box);
    EXPECT_EQ(window.commands, (std::vector<int>{First, Second, Second, Second}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ElementTest, AHandlerMayRebuildTheTreeThatCalledIt) {
    std::function<void()> build = [&] {
        host.ClearChildren();
        Put<PaintedCheckBox>(Put<ElementContainer>(host, NoItem, {0, 0, 200, 100}), First, {10, 10, 110, 50});
    };
    build();
    window.OnClick(First, build);
    Click(*host.FindById(First));
    EXPECT_EQ(host.FocusedElement(), nullptr);
    host.FindById(First)->SetFocus();
    gui::PressKey(VK_RETURN);
    EXPECT_EQ(window.commands, (std::vector<int>{First, First}));
}

TEST_F(ElementTest, TheTopmostOrNearestVisibleChildIsHit) {
    auto& below = Put<PaintedRect>(host, First, {10, 10, 50, 50});
    auto& above = Put<PaintedRect>(host, Second, {40, 10, 80, 50});
    EXPECT_EQ(host.ChildAt({45, 20}), &above);
    EXPECT_EQ(host.ChildAt({8, 20}), &below);
    EXPECT_EQ(host.ChildAt({0, 20}), nullptr);
    above.SetVisible(false);
    EXPECT_EQ(host.ChildAt({45, 20}), &below);
}

TEST_F(ElementTest, HoverMovesOnAndShowsTheTooltip) {
    auto& first = Put<PaintedLink>(host, First, {10, 10, 100, 30}, L"Een");
    auto& second = Put<PaintedLink>(host, Second, {10, 40, 100, 60}, L"Twee");
    second.SetTooltip(L"Uitleg");
    gui::MoveMouse(host.Control(), Middle(first));
    gui::MoveMouse(host.Control(), Middle(second));
    EXPECT_TRUE(second.IsHovered() && !first.IsHovered());
    EXPECT_TRUE(gui::WaitUntil([&] { return host.TooltipText() == L"Uitleg"; }));
    gui::MoveMouse(host.Control(), {300, 200});
    EXPECT_EQ(host.TooltipText(), L"");
}

/// A screen reader hears the name of the element under the pointer or with the focus, and hears it change.
TEST_F(ElementTest, TheWindowIsNamedAfterTheElementWithThePointerOrTheFocus) {
    const ComScope com;
    const auto name = [&] {
        ComPtr<IAccessible> object;
        EXPECT_EQ(AccessibleObjectFromWindow(host.Control(), OBJID_CLIENT, IID_PPV_ARGS(object.put())), S_OK);
        VARIANT self = {};
        self.vt = VT_I4;
        UniqueHandle<BSTR, SysFreeString> text;
        if (object) static_cast<void>(object->get_accName(self, text.put()));
        return WideString(text.get() ? text.get() : L"");
    };
    auto& first = Put<PaintedLink>(host, First, {10, 10, 100, 30}, L"Een");
    auto& second = Put<PaintedLink>(host, Second, {10, 40, 100, 60}, L"Twee");
    gui::MoveMouse(host.Control(), Middle(first));
    EXPECT_EQ(name(), L"Een");
    host.SetFocusedElement(&second);
    EXPECT_EQ(name(), L"Twee");
    second.SetText(L"Drie");
    EXPECT_EQ(name(), L"Drie");
    first.SetText(L"Vier");
    EXPECT_EQ(name(), L"Drie");
}

TEST_F(ElementTest, ScrollViewFollowsWheelArrowsAndThumbWithinItsContent) {
    using Part = PaintedScrollBar::Part;
    auto& view = Put<PaintedScrollView>(host, View, {0, 0, 200, 200});
    auto& last = Put<PaintedRect>(view.Content(), First, {0, 480, 100, 500}, colors::Black);
    view.UpdateScrollBars();
    PaintedScrollBar& bar = view.Bar(ScrollAxis::Vertical);
    const auto partOf = [&](Part part) { return Middle(bar, bar.PartRect(part)); };

    gui::Click(host.Control(), partOf(Part::ForwardArrow));
    EXPECT_EQ(view.GetScrollY(), -20);
    gui::Drag(host.Control(), partOf(Part::Thumb), {450, 350});
    EXPECT_EQ(view.GetScrollY(), -300);
    EXPECT_EQ(gui::Capture(host.Control()).Pixel(50, 190), colors::Black);
    gui::Click(host.Control(), partOf(Part::PageBack));
    EXPECT_EQ(view.GetScrollY(), -100);
    gui::TurnWheel(host.Control(), 1);
    EXPECT_EQ(view.GetScrollY(), 0);
    view.ScrollIntoView(last);
    EXPECT_EQ(view.GetScrollY(), -300);

    last.SetBounds({0, 0, 201, 200});
    view.UpdateScrollBars();
    EXPECT_TRUE(bar.IsVisible() && view.Bar(ScrollAxis::Horizontal).IsVisible());
    view.SetBounds({0, 0, 200, 50});
    gui::Drag(host.Control(), partOf(Part::Thumb), {190, 45});
    view.SetBounds({0, 0, 300, 300});
    EXPECT_EQ(view.GetScrollY(), 0);
}

TEST_F(ElementTest, ControlsDrawThemselves) {
    auto& toggle = Put<PaintedToggleButton>(host, First, {10, 10, 110, 50}, Swatch(20, 10));
    EXPECT_TRUE(NearlyEqual(toggle.ImageRect().TopLeft(), {18, 4}));
    toggle.SetChecked(true);
    Put<PaintedImageTextButton>(host, Second, {120, 10, 330, 50}, Swatch(16, 16), L"Open een bestand...");
    Put<PaintedPicture>(host, NoItem, {10, 60, 110, 160}, Swatch(400, 100));
    Put<PaintedCheckBox>(host, NoItem, {120, 60, 330, 90}, L"Niet meer weergeven", true);
    Put<PaintedImageLink>(host, NoItem, {120, 95, 380, 135}, L"Online Hulphandboek", Swatch(16, 16));
    Put<PaintedLine>(host, NoItem, {10, 165, 390, 170}, colors::Black);
    auto& callout = host.Add<CalloutLabel>(NoItem, L"Niks om te plakken.");
    callout.SetBounds(RectF::FromSize(10, 180, callout.NeededSize().width, callout.NeededSize().height));
    callout.SetVisible(true);
    auto& view = Put<PaintedScrollView>(host, View, {200, 180, 390, 290});
    Put<PaintedLabel>(view.Content(), NoItem, {0, 0, 250, 200}, L"Een lange tekst die niet in het venster past.");
    view.UpdateScrollBars();

    gui::Screenshot(window, L"elements");
    const RasterImage image = gui::Capture(host.Control());
    EXPECT_EQ(image.Pixel(60, 110), Color::FromRgb(0x2B579A));
    EXPECT_EQ(image.Pixel(60, 90), colors::White);
    EXPECT_EQ(image.Pixel(15, 30), Color::FromRgb(0xC9E5FC));
}

}  // namespace
}  // namespace vesk
