#include "app/search/feature_index.h"
#include "tests/app/documents/document_fixture.h"

namespace varnelo {
namespace {

constexpr KeyCode SearchKey = CtrlKey | ShiftKey | 'Q';

class FeatureSearchBoxTest : public DocumentFixture {
protected:
    void ClickBox() const {
        gui::Activate(*window);
        const ItemRect frame = window->ScreenRect();
        const ItemRect box = window->Caption().AccessoryRect();
        ASSERT_FALSE(box.IsEmpty());
        const POINT centre = box.Moved(frame.x, frame.y).Centre();
        const LPARAM at = MAKELPARAM(centre.x, centre.y);
        window->Send(WM_NCLBUTTONDOWN, HTMENU, at);
        window->Send(WM_NCLBUTTONUP, HTMENU, at);
    }

    /// A pointer move in the title bar: to the box's centre, or just left of the box.
    void MovePointer(bool intoBox) const {
        const ItemRect frame = window->ScreenRect();
        const ItemRect box = window->Caption().AccessoryRect().Moved(frame.x, frame.y);
        const POINT at = intoBox ? box.Centre() : POINT{box.x - 3, box.Centre().y};
        window->Send(WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(at.x, at.y));
    }

    /// The text of the main window's tip that shows; empty when none shows.
    WideString ShownTipText() const {
        struct Search {
            HWND window;
            wchar_t text[128] = {};
        } search{window->Handle()};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND tip, LPARAM parameter) {
                auto& search = *reinterpret_cast<Search*>(parameter);
                if (!NativeWindow(tip).HasClass(TOOLTIPS_CLASSW)) return TRUE;
                TOOLINFOW tool = {.cbSize = TTTOOLINFOW_V2_SIZE,
                                  .uFlags = TTF_IDISHWND,
                                  .hwnd = search.window,
                                  .uId = reinterpret_cast<UINT_PTR>(search.window),
                                  .lpszText = search.text};
                SendMessageW(tip, TTM_GETTEXTW, std::size(search.text), reinterpret_cast<LPARAM>(&tool));
                return search.text[0] ? FALSE : TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.text;
    }

    /// The query with which the results dialog opens during the user's steps; the dialog is then cancelled.
    static std::optional<WideString> ResultsAfter(const std::function<void()>& steps) {
        std::optional<WideString> query;
        {
            const gui::ExpectDialog results([&](DialogItems dialog) {
                query = gui::FindChildByClass(dialog, L"Edit").GetText();
                // 100 by 30 characters of the dialog font.
                EXPECT_EQ(dialog.ClientRect().width, dialog.DluToPixelsX(400));
                EXPECT_EQ(dialog.ClientRect().height, dialog.DluToPixelsY(240));
                EXPECT_EQ(gui::FindLayoutFaults(dialog), StringList{});
                gui::Screenshot(dialog, L"feature_search_results");
            });
            steps();
        }
        return query;
    }
};

TEST_F(FeatureSearchBoxTest, TheHintRepeatsTheLastSearchUntilTheUserTypesAndTheSearchKeyOpensAnEmptySearch) {
    setting::LastSearch.Write(L"kruis");
    // The hint is showing: Tab searches for the last query.
    EXPECT_EQ(ResultsAfter([&] {
                  ClickBox();
                  gui::PressKey(VK_TAB);
              }),
              L"kruis");

    // Typing replaces the hint; while the box is open the search key goes to its field, which has no use for it.
    EXPECT_EQ(ResultsAfter([&] {
                  ClickBox();
                  gui::PressKey(SearchKey);
                  gui::Type(L"pdf");
                  gui::PressKey(VK_RETURN);
              }),
              L"pdf");

    // Closed, the box opens an empty search at that key.
    EXPECT_EQ(ResultsAfter([&] {
                  ClickBox();
                  gui::PressKey(VK_ESCAPE);
                  gui::PressKey(SearchKey);
              }),
              L"");
}

// The window's key handler feeds the field, so a click in the box takes the keyboard from any control that had it,
// hint or no hint.
TEST_F(FeatureSearchBoxTest, AClickInTheBoxTakesTheKeyboardForTheField) {
    const HWND field = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window->Handle(), nullptr,
                                       nullptr, nullptr);
    for (const wchar_t* lastSearch : {L"", L"kruis"}) {
        setting::LastSearch.Write(lastSearch);
        gui::Activate(*window);
        SetFocus(field);
        ASSERT_EQ(GetFocus(), field);
        EXPECT_EQ(ResultsAfter([&] {
                      ClickBox();
                      EXPECT_NE(GetFocus(), field) << lastSearch;
                      gui::Type(L"pdf");
                      gui::PressKey(VK_RETURN);
                  }),
                  L"pdf")
            << lastSearch;
    }
    DestroyWindow(field);
}

// The hover tip comes with each move into the box and goes with each move out of it, whether or not the box is open;
// a click in the box takes it away.
TEST_F(FeatureSearchBoxTest, TheHoverTipFollowsThePointerInAndOutOfTheBox) {
    setting::LastSearch.Write(L"");
    gui::Activate(*window);
    MovePointer(false);
    ASSERT_EQ(ShownTipText(), L"");
    for (const bool open : {false, true}) {
        MovePointer(true);
        EXPECT_EQ(ShownTipText(), L"Typ hier om te zoeken naar Varnelo functies.") << open;
        MovePointer(false);
        EXPECT_EQ(ShownTipText(), L"") << open;
        ClickBox();
        EXPECT_EQ(ShownTipText(), L"") << "after the click";
    }
    gui::PressKey(VK_ESCAPE);
}

}  // namespace
}  // namespace varnelo
