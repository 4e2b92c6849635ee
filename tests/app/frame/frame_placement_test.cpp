/*
 * Checks where the frame is placed, what is recorded about how the user works, and what the status
 * bar says. The placement cases pass stored values, limits and desktop straight to PlaceFrame, so
 * they need no window and no real screen. The other tests act on the fixture's window and read the
 * outcome back from where it lands, the user's settings and the status bar control.
 */
#include <gtest/gtest.h>

#include "app/frame/app_frame_window.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"

namespace varnelo {
namespace {

TEST(FramePlacement, StoredPlaceFirstRunAndTooSmallSizes) {
    constexpr SIZE Minimum = {756, 520};
    constexpr SIZE Fallback = {780, 559};
    constexpr ItemRect Desktop = {0, 0, 1920, 1080};
    // Smaller than Minimum both ways: a first run shrinks to 640 by 480, while a stored 900 by 700
    // is kept.
    constexpr ItemRect SmallDesktop = {0, 0, 640, 480};
    const struct {
        const char* name;
        // A missing value, such as the height in {2000, -50, 800, nullopt}, makes it a first run:
        // the height becomes 559, x is pulled in to 1920 - 800 = 1120 and y to 0. With all four
        // stored, the position stays even off screen.
        StoredFramePlace stored;
        ItemRect desktop;
        ItemRect expected;
    } cases[] = {
        {"first run, centred", {}, Desktop, {570, 261, 780, 559}},
        {"first run, fitted into a small desktop", {}, SmallDesktop, {0, 0, 640, 480}},
        {"first run, a stored place moved inside", {2000, -50, 800, std::nullopt}, Desktop, {1120, 0, 800, 559}},
        {"width 0 falls back", {100, 100, 0, 600}, Desktop, {100, 100, 780, 600}},
        {"a narrow width is raised", {100, 100, 500, 300}, Desktop, {100, 100, 756, 520}},
        {"later runs stay off screen", {-3000, 5000, 900, 700}, Desktop, {-3000, 5000, 900, 700}},
        {"later runs keep a size larger than the desktop", {0, 0, 900, 700}, SmallDesktop, {0, 0, 900, 700}},
    };
    for (const auto& c : cases) {
        const ItemRect place = PlaceFrame(c.stored, Minimum, Fallback, c.desktop);
        EXPECT_EQ((std::array{place.x, place.y, place.width, place.height}),
                  (std::array{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.name;
    }
}

class InteractionMode : public DocumentFixture {};

// Only Windows 10 and later say how the user works; here, without their runtime, it counts as the mouse.
TEST_F(InteractionMode, IsKeptForTheUsageStatisticsFromWindows10On) {
    const SettingsKey choices = SettingsKey::User(sections::UsageStatsChoice);
    window->RecordInteractionMode();
    EXPECT_FALSE(choices.FindString(L"lluim")) << "Wine answers as an older Windows";
    const ScopedOsVersion windows10({.major = 10, .build = 19045});
    window->RecordInteractionMode();
    // The default of -1 differs from the expected 0, so a value that was not written fails here.
    EXPECT_EQ(choices.ReadInt(L"lluim", -1), 0);
}

using StatusLine = DocumentFixture;

// The first part of the status bar holds the version, padded with spaces to a full short text.
TEST_F(StatusLine, ShowsTheVersionPaddedToAFullText) {
    const HWND bar = window->StatusBar().Bar().Handle();
    const auto length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, status_part::Version, 0));
    ASSERT_EQ(length, MaxShortTextLength);
    // No room is added for the terminator that SB_GETTEXTW writes: it lands on the string's own
    // null.
    std::wstring text(length, L'\0');
    SendMessageW(bar, SB_GETTEXTW, status_part::Version, reinterpret_cast<LPARAM>(text.data()));
    // The line stands in the middle of its field, whatever spaces it brings of its own.
    const auto trimmed = [](const std::wstring& padded) {
        const size_t first = padded.find_first_not_of(L' ');
        return padded.substr(first, padded.find_last_not_of(L' ') + 1 - first);
    };
    EXPECT_EQ(trimmed(text), trimmed(std::wstring(ProductVersionLine())));
}

}  // namespace
}  // namespace varnelo
