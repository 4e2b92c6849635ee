/*
 * Tests how a later start of the program passes its arguments to the copy already running, and how
 * running copies are closed. PackArguments and UnpackArguments turn an argument list into a block
 * and back; ForwardToRunningInstance delivers a list to the InstanceWindow, which calls its
 * callback only once messages are pumped. The forwarding tests play sender and receiver on one
 * thread, so they call PumpMessages between sending and checking. An InstanceWindow has to be gone
 * before the next test starts, since some tests begin by expecting that no copy runs.
 */
#include <gtest/gtest.h>

#include "app/start/single_instance.h"

#include <atomic>
#include <thread>

#include "app/frame/app_frame_window.h"
#include "vesk/core/notify_window.h"

namespace varnelo {
namespace {

const WideString Program = L"C:\\Program Files\\Orvik Software\\Varnelo\\varnelo.exe";

// Empties the calling thread's queue and returns without waiting. PeekMessageW also lets in
// messages sent from other threads, which the closing test relies on.
void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

TEST(InstanceBlock, CarriesAtMost128ArgumentsOf259Characters) {
    StringList many = {Program};
    for (int i = 1; i < 140; ++i) many.push_back(L"partituur" + std::to_wstring(i) + L".vnl");
    const std::optional<StringList> capped = UnpackArguments(PackArguments(many));
    ASSERT_TRUE(capped);
    // 140 entries go in; the program and partituur1 to partituur127 come out.
    EXPECT_EQ(*capped, StringList(many.begin(), many.begin() + 128));

    const WideString longName(300, L'x');
    const std::optional<StringList> cut = UnpackArguments(PackArguments({Program, longName}));
    ASSERT_TRUE(cut);
    EXPECT_EQ((*cut)[1], longName.substr(0, 259));
    // Even one argument makes a block of full size: 4 bytes of count plus 128 slots of 260
    // two-byte characters (259 and a terminator) is 4 + 66,560.
    EXPECT_EQ(PackArguments({Program}).size(), 66'564u);
}

TEST(InstanceBlock, RefusesWhatNoStartCanHaveSent) {
    ByteBuffer block = PackArguments({Program});
    EXPECT_FALSE(UnpackArguments(ByteSpan(block).first(block.size() - 1)));
    // The count is the block's first four bytes. Zero is refused too, since a start's list begins
    // with the program itself; 129 is one past the limit.
    for (const int32_t count : {0, -1, 129}) {
        std::memcpy(block.data(), &count, sizeof count);
        EXPECT_FALSE(UnpackArguments(block)) << count;
    }
}

vesk::HiddenWindow QuietMainWindow() {
    return {L"VarneloTestMain", L"", vesk::HiddenWindow::Kind::TopLevel,
            [](UINT, WPARAM, LPARAM) { return std::nullopt; }};
}

TEST(InstanceWindow, ALaterStartHandsOverItsArgumentsAndEnds) {
    EXPECT_FALSE(ForwardToRunningInstance({Program, L"a.vnl"}));
    const vesk::HiddenWindow mainWindow = QuietMainWindow();
    std::vector<StringList> received;
    {
        const InstanceWindow instance(mainWindow.Handle(),
                                      [&](const StringList& arguments) { received.push_back(arguments); });
        EXPECT_TRUE(ForwardToRunningInstance({Program}));
        EXPECT_TRUE(ForwardToRunningInstance({Program, L"C:\\a.vnl", L"C:\\b.vnl"}));
        // The sender is let go before anything opens.
        EXPECT_TRUE(received.empty());
        PumpMessages();
    }
    EXPECT_EQ(received, (std::vector<StringList>{{Program}, {Program, L"C:\\a.vnl", L"C:\\b.vnl"}}));
    EXPECT_FALSE(ForwardToRunningInstance({Program}));
}

// The instance window is there just before the main window, and stays until the loop has ended.
TEST(InstanceWindow, DropsArgumentsWhileThereIsNoMainWindow) {
    const HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(gone);
    DestroyWindow(gone);
    // A null handle and the handle of a destroyed window must both count as having no main window.
    for (const HWND mainWindow : {HWND{}, gone}) {
        bool received = false;
        InstanceWindow instance(mainWindow, [&](const StringList&) { received = true; });
        const HWND found = FindWindowW(L"OrvikSoftware_InstanceWindow", L"Varnelo");
        EXPECT_EQ(GetClassLongPtrW(found, GCL_CBWNDEXTRA), 4);
        EXPECT_FALSE(IsWindowVisible(found));
        ByteBuffer block = PackArguments({Program, L"C:\\a.vnl"});
        COPYDATASTRUCT data = {0, static_cast<DWORD>(block.size()), block.data()};
        // The answer is 0 when the arguments are dropped, yet ForwardToRunningInstance below still
        // returns true: its result tells that a copy runs, not that the arguments were taken.
        EXPECT_EQ(SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
        // The later start ends all the same, rather than run as a second copy on the same session.
        EXPECT_TRUE(ForwardToRunningInstance({Program, L"C:\\a.vnl"}));
        PumpMessages();
        EXPECT_FALSE(received);
        EXPECT_EQ(GetWindowLongPtrW(found, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(mainWindow));

        const vesk::HiddenWindow created = QuietMainWindow();
        instance.SetMainWindow(created.Handle());
        EXPECT_TRUE(ForwardToRunningInstance({Program, L"C:\\a.vnl"}));
        PumpMessages();
        EXPECT_TRUE(received);
    }
}

TEST(InstanceWindow, ClosingEveryCopyAsksItsMainWindowAndEndsWhenTheInstanceWindowHasGone) {
    EXPECT_TRUE(CloseRunningInstances());  // No copy runs: at once.

    std::vector<UINT> mainMessages;
    vesk::HiddenWindow mainWindow(L"VarneloTestMain", L"", vesk::HiddenWindow::Kind::TopLevel,
                                  [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
                                      if (message == CloseFrameMessage) {
                                          EXPECT_EQ(lParam, 0);
                                      }
                                      // Both requests are recorded and answered with 0; the
                                      // system's default handling of WM_CLOSE would destroy this
                                      // window.
                                      if (message == CloseFrameMessage || message == WM_CLOSE) {
                                          mainMessages.push_back(message);
                                          return 0;
                                      }
                                      return std::nullopt;
                                  });
    const InstanceWindow instance(mainWindow.Handle(), [](const StringList&) {});
    std::atomic<bool> done = false;
    bool closed = false;
    // CloseRunningInstances waits for the instance window to go, and that window's messages are
    // handled on this thread. Called from here, it would hold up the very pumping it waits for.
    std::thread closer([&] {
        closed = CloseRunningInstances();
        done = true;
    });
    while (!done) {
        PumpMessages();
        Sleep(10);
    }
    closer.join();
    // A plain bool is enough for the result, because join puts the thread's write before this
    // read.
    EXPECT_TRUE(closed);
    EXPECT_EQ(mainMessages, (std::vector<UINT>{CloseFrameMessage, WM_CLOSE}));
    // The close left to the system took the instance window away, so later starts run by themselves.
    EXPECT_FALSE(ForwardToRunningInstance({Program}));
}

}  // namespace
}  // namespace varnelo
