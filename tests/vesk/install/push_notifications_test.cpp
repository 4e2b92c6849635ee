#include <gtest/gtest.h>

#include <atomic>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/push_notifications.h"

namespace vesk {
namespace {

TEST(PushNotifications, LinesAreFormsAndTheFileEndsAtAnEmptyLine) {
    const std::vector<PushNotification> notices = ParseNotificationsFile(
        "id=een&body=Hallo+w%C3%A9reld&btn1act=webpage&btn1label=Lees&btn1data=https%3A%2F%2Fx.test%2Fa\r\n"
        "id=twee&body=b&extra=1\n\r"
        "id=drie&body=c&vital=extra&extra=1\n"
        "id=vier&body=d&btn1act=install&btn1data=comp%3Dtool3%26key%3DTool%26tindra%3D1\r\n"
        "\n"
        "id=na-de-lege-regel&body=e\n");
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].body, L"Hallo wéreld");
    EXPECT_EQ(notices[0].buttons[0].action, NotificationAction::WebPage);
    EXPECT_EQ(notices[0].buttons[0].data, L"https://x.test/a");
    // An unknown field is passed over, unless the line calls it vital.
    EXPECT_EQ(notices[1].id, L"twee");
    EXPECT_EQ(notices[2].id, L"vier");
    EXPECT_EQ(notices[2].buttons[0].componentId, L"tool3");
    EXPECT_EQ(notices[2].buttons[0].programKey, L"Tool");
    EXPECT_TRUE(notices[2].buttons[0].formerName);
    EXPECT_TRUE(ParseNotificationsFile("\nid=een&body=a").empty());
}

TEST(PushNotifications, NamesThatWouldLeadElsewhereAreRefused) {
    for (const std::string_view line : {
             "id=..%5C..%5CSoftware&body=a",
             "id=a%5Cb&body=a",
             "id=a&body=b&btn1act=install&btn1data=comp%3D..%5Cevil",
             "id=a&body=b&btn1act=install&btn1data=comp%3Dtool%26key%3DTool%2522+-uninstall",
             "id=a&body=b&btn2act=install&btn2data=comp%3Dc%3A%5Cx",
         }) {
        EXPECT_FALSE(ParseNotificationLine(line)) << line;
    }
    const std::optional<PushNotification> plain =
        ParseNotificationLine("id=a&body=b&btn1act=install&btn1data=comp%3Dtool3");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(IsValidPushNotification(*plain));
}

TEST(PushNotifications, ValidityAndTheRulesOfShowing) {
    const auto notice = [](std::string_view line) { return ParseNotificationLine(line).value(); };
    EXPECT_FALSE(IsValidPushNotification(notice("body=zonder id")));
    EXPECT_FALSE(IsValidPushNotification(notice("id=a&body=b&os=linux")));
    EXPECT_FALSE(IsValidPushNotification(notice("id=a&body=b&appmin=1100&appmax=1000")));
    EXPECT_FALSE(IsValidPushNotification(notice("id=a&body=b&btn2act=later")));

    const TimeValue now = CurrentTime();
    const WideString today = FormatDateText(now);
    const struct {
        ByteString line;
        bool shows;
    } cases[] = {
        {"id=a&body=b", true},
        {"id=a&body=b&os=mac", false},
        {"id=a&body=b&appmax=1052", false},
        {"id=a&body=b&appmin=1053&appmax=1053", true},
        {"id=a&body=b&svnmin=820057", false},
        {"id=a&body=b&datemax=" + WideToUtf8(today), true},  // until the end of the day
        {"id=a&body=b&datemin=2999-1-1", false},
        {"id=a&body=b&datemax=1999-12-31", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShouldShowNotification(notice(c.line), now), c.shows) << c.line;
    }

    const PushNotification later = notice("id=later&body=b");
    MarkNotification(later, NotificationAnswer::RemindLater);
    EXPECT_FALSE(ShouldShowNotification(later, CurrentTime() + 11 * 3600));
    EXPECT_TRUE(ShouldShowNotification(later, CurrentTime() + 13 * 3600));
    MarkNotification(later, NotificationAnswer::Viewed);
    EXPECT_FALSE(ShouldShowNotification(later, CurrentTime() + 13 * 3600));
    EXPECT_FALSE(SettingsKey::User(L"PushNotifications").Child(L"later").ValueExists(L"RemindLater"));
}

TEST(PushNotifications, TheFileIsFetchedOnceAWeekAndNeverWithoutAServer) {
    const ScratchDataFolders folders;
    RecordingTask task;
    EXPECT_FALSE(FetchNotificationsFile(task));
    NotificationChecker checker({[] { return true; }, [] { return true; }, [] {}});
    EXPECT_FALSE(checker.Start());

    LoopbackServer& server = LoopbackServer::Shared();
    ASSERT_TRUE(server.IsRunning());
    MakerServers servers;
    servers.componentHost = Format(L"localhost:%d", server.Port(L"http"));
    const ScopedMakerServers scoped(servers);
    const std::string_view text = "id=een&body=Nieuw\n";
    ASSERT_TRUE(server.Serve("/components/nl/notifications/varnelo.txt", AsBytes(text)));
    server.Clear();
    ASSERT_TRUE(FetchNotificationsFile(task));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(ParseNotificationsFile(text).size(), 1u);
    EXPECT_TRUE(FileExists(NotificationsFilePath()));
    // Within the week the file that came is used.
    EXPECT_TRUE(FetchNotificationsFile(task));
    EXPECT_EQ(server.Requests().size(), 1u);
}

/// A notice that is put off when the program starts shows once its time has come, while the program still runs; the
/// first in the file that may show is the one shown.
TEST(PushNotifications, TheCheckerLooksAgainUntilANoticeMayShow) {
    const ScratchDataFolders folders;
    LoopbackServer& server = LoopbackServer::Shared();
    ASSERT_TRUE(server.IsRunning());
    MakerServers servers;
    servers.componentHost = Format(L"localhost:%d", server.Port(L"http"));
    const ScopedMakerServers scoped(servers);
    ASSERT_TRUE(server.Serve("/components/nl/notifications/varnelo.txt",
                             AsBytes(std::string_view("id=putoff&body=Eerst\nid=second&os=mac&body=Tweede\n"))));
    SettingsKey::User(L"PushNotifications").DeleteValue(L"Polled");
    PushNotification putOff;
    putOff.id = L"putoff";
    MarkNotification(putOff, NotificationAnswer::RemindLater);

    std::atomic<int> shown = 0;
    NotificationChecker checker({[] { return true; }, [] { return true; }, [&] { ++shown; }},
                                {.firstMs = 0, .retryMs = 20});
    ASSERT_TRUE(checker.Start());
    Sleep(300);
    EXPECT_EQ(shown, 0);
    SettingsKey::User(L"PushNotifications").Child(L"putoff").DeleteValue(L"RemindLater");
    for (int waited = 0; shown == 0 && waited < 5000; waited += 20) Sleep(20);
    EXPECT_EQ(shown, 1);
    const std::optional<PushNotification> chosen = checker.TakeChosen();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, L"putoff");
    SettingsKey::User(L"PushNotifications").Child(L"putoff").DeleteTree();
}

}  // namespace
}  // namespace vesk
