#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/install/scratch_install.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/core/web_encoding.h"
#include "vesk/gen/usage_summary.h"
#include "vesk/install/install_folder.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/uninstall_report.h"
#include "vesk/install/uninstaller.h"

namespace vesk {
namespace {

enum Item {
    RemoveId = 104,
    NothingId = 105,
    RepairId = 108,
    GoBackId = 109,
    KeepToMyselfId = 110,
    ShareId = 111,
    ReasonListId = 112,
    CommentId = 113,
    LabelId = 114
};
constexpr int FinishButtonId = 0x3025;

TEST(UninstallReport, TheCommentIsEncodedAndTheLastFailureFollowsWhereThereIsRoom) {
    const std::string longComment(290, 'a');
    const WideString longWideComment = Utf8ToWide(longComment);
    const struct {
        std::wstring_view comment;
        std::wstring_view failed;
        std::wstring_view reason;
        std::string_view part;
    } cases[] = {
        {L"", L"", L"", ""},
        {L"a b&c=é\U0001F600", L"", L"", "a%20b%26c%3D%C3%A9%F0%9F%98%80"},
        // With no comment the key goes in unencoded, the failure encoded.
        {L"", L"Open File", L"", "LastFailKey=Open%20File"},
        {L"", L"malloc", L"MALLOC x", "LastFailKey=malloc_MALLOC%20x"},
        {L"kapot", L"malloc", L"", "kapot%20LastFailKey%3Dmalloc"},
        {L"kapot", L"open", L"disk", "kapot%20LastFailKey%3Dopen_disk"},
        // 290 bytes of comment leave no room for the 23 of the failure.
        {longWideComment, L"malloc", L"", longComment},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UninstallCommentPart(c.comment, c.failed, c.reason), c.part) << WideToUtf8(c.comment);
    }
}

TEST(UninstallReport, ASampleIsDrawnOnlyFromNamedValues) {
    const SettingsKey key = SettingsKey::User(L"Sampled");
    const IndexDraw first = [](size_t) { return size_t{0}; };
    key.WriteString({}, L"5");
    EXPECT_FALSE(PickRandomSettingValue(key, {}, first));  // an unnamed value only: nothing to draw from
    key.WriteString(L"Opened", L"7");
    const std::optional<SettingSample> sample = PickRandomSettingValue(key, {}, first);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->name, L"Opened");
    EXPECT_EQ(sample->value, 7);
    key.WriteString(L"Opened", L"tekst");
    EXPECT_EQ(PickRandomSettingValue(key, {}, first).value_or(SettingSample{}).value, 0);
}

/// The fields of a form in their order, decoded.
std::vector<std::pair<WideString, WideString>> FormFieldsInOrder(std::string_view form) {
    std::vector<std::pair<WideString, WideString>> fields;
    for (const WideString& field : Split(Utf8ToWide(form), L'&')) {
        const size_t equals = field.find(L'=');
        fields.emplace_back(field.substr(0, equals), equals == WideString::npos
                                                         ? WideString()
                                                         : PercentDecodeToWide(WideToUtf8(field.substr(equals + 1))));
    }
    return fields;
}

/// The uninstallation with its wizard, of an installation recorded in a scratch folder, against the servers on
/// loopback.
class UninstallFeedbackTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.IsRunning());
        server_.Clear();
    }

    MakerServers ReportServer() const {
        MakerServers servers;
        servers.uninstallReportHost = Format(L"localhost:%d", server_.Port(L"http"));
        servers.webHost = L"localhost";
        return servers;
    }

    static DialogItems CurrentPage(HWND sheet) { return DialogItems(PropSheet_GetCurrentPageHwnd(sheet)); }

    /// Chooses removal on the first page and hands the page that follows to the script; true when the wizard had a
    /// second page.
    bool Uninstall(const std::function<void(DialogItems sheet, DialogItems page)>& feedback) {
        if (!CreateFolderPath(MachineInstallFolder())) {
            ADD_FAILURE() << "no install folder";
            return false;
        }
        SettingsKey::User(sections::Settings).WriteString(L"InstallerPath", MachineInstallFolder());
        bool secondPage = false;
        const gui::ExpectDialog wizard(L"Verwijderen Varnelo", [&](DialogItems sheet) {
            const DialogItems confirm = CurrentPage(sheet);
            gui::Click(confirm.Item(RemoveId));
            if (IsWindowVisible(GetDlgItem(sheet.Handle(), FinishButtonId))) {
                sheet.Send(PSM_PRESSBUTTON, PSBTN_FINISH);
                return;
            }
            sheet.Send(PSM_PRESSBUTTON, PSBTN_NEXT);
            gui::WaitForIdle();
            const DialogItems page = CurrentPage(sheet);
            secondPage = page.Handle() != confirm.Handle();
            feedback(sheet, page);
        });
        const gui::ExpectDialog farewell(L"Verwijderen Voltooid", [](DialogItems) { gui::PressKey(VK_RETURN); });
        RunUninstall(product_, false);
        EXPECT_FALSE(FolderExists(MachineInstallFolder()));
        return secondPage;
    }

    /// The forms that the report server got.
    std::vector<ByteString> Reports(size_t atLeast = 0) {
        std::vector<ByteString> forms;
        for (const JsonNode& request : server_.Requests(atLeast)) {
            EXPECT_EQ(request.GetString(L"path"), L"/cgi-bin/report-nl.exe");
            forms.push_back(WideToUtf8(request.GetString(L"form")));
        }
        return forms;
    }

    LoopbackServer& server_ = LoopbackServer::Shared();
    ScratchInstallPlaces places_;
    InstalledProduct product_;
};

TEST_F(UninstallFeedbackTest, WithoutAReportServerTheWizardEndsAfterTheConfirmation) {
    const ScopedMakerServers none({});
    EXPECT_FALSE(Uninstall([](DialogItems, DialogItems) { ADD_FAILURE() << "a second page"; }));
    Sleep(300);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(UninstallFeedbackTest, TheReportCarriesTheReasonTheCommentAndTheNamedFieldsOnly) {
    const ScopedMakerServers loopback(ReportServer());
    SettingsKey::User(sections::UsageStats).WriteString(L"Opened", L"3");
    SettingsKey::User(sections::Settings).WriteString(L"InstallDate", L"1700000000");
    const WideString comment = L"Het loopt vast bij é & software=kwaad";
    EXPECT_TRUE(Uninstall([&](DialogItems sheet, DialogItems page) {
        EXPECT_TRUE(page.IsDlgItemChecked(ShareId));
        EXPECT_EQ(page.Combo(ReasonListId).Count(), 6);
        EXPECT_FALSE(IsWindowVisible(page.Item(CommentId)));
        gui::Screenshot(sheet, L"uninstall-feedback");
        // Without a reason the page stays.
        sheet.Send(PSM_PRESSBUTTON, PSBTN_FINISH);
        gui::WaitForIdle();
        EXPECT_EQ(CurrentPage(sheet).Handle(), page.Handle());
        gui::Choose(page.Combo(ReasonListId), 2);
        EXPECT_TRUE(IsWindowVisible(page.Item(CommentId)));
        EXPECT_EQ(page.GetDlgItemString(LabelId), L"Kunt u ons vertellen welke problemen u had?");
        // The box takes 300 characters; a longer text that reaches it otherwise is refused.
        page.Item(CommentId).SetText(WideString(301, L'x'));
        sheet.Send(PSM_PRESSBUTTON, PSBTN_FINISH);
        gui::WaitForIdle();
        EXPECT_EQ(CurrentPage(sheet).Handle(), page.Handle());
        gui::ReplaceText(page.Item(CommentId), comment);
        gui::Screenshot(sheet, L"uninstall-feedback-problem");
        sheet.Send(PSM_PRESSBUTTON, PSBTN_FINISH);
    }));
    const std::vector<ByteString> reports = Reports(1);
    ASSERT_EQ(reports.size(), 1u);
    std::vector<std::pair<WideString, WideString>> fields = FormFieldsInOrder(reports[0]);
    std::erase_if(fields, [](const auto& field) { return field.first == L"wine" || field.first == L"vm"; });
    StringList keys;
    for (const auto& field : fields) keys.push_back(field.first);
    EXPECT_EQ(Join(keys, L" "),
              L"software version report text language platform osver osbuild osbits ostype extra1 "
              L"usagestats runsli minsli secsfr active10s rdf suite refdata");
    const std::map<WideString, WideString> values(fields.begin(), fields.end());
    EXPECT_EQ(values.at(L"software"), L"Varnelo");
    EXPECT_EQ(values.at(L"report"), L"UINSTALL");
    EXPECT_EQ(values.at(L"text"), L"Problem-" + comment);
    EXPECT_EQ(values.at(L"extra1"), L"1700000000");
    EXPECT_EQ(values.at(L"usagestats"), L"Opened(3)");
    EXPECT_EQ(values.at(L"language"), L"nl");
    EXPECT_LE(reports[0].size(), 8194u);
}

TEST_F(UninstallFeedbackTest, WithoutAPublisherRepairAndGoingBackSayThatTheyCannotBeDone) {
    const ScopedMakerServers none({});
    ASSERT_TRUE(CreateFolderPath(MachineInstallFolder()));
    SettingsKey::User(sections::Settings).WriteString(L"InstallerPath", MachineInstallFolder());
    const SettingsKey software = SettingsKey::Machine(sections::Software);
    for (const auto& [name, file] :
         {std::pair{L"Installer", SetupCopyName()}, {L"PreviousInstaller", L"varnelosetup_v9.exe"}}) {
        const WideString copy = JoinPath(MachineInstallFolder(), file);
        ASSERT_TRUE(WriteWholeFile(copy, AsBytes(std::string_view("setup"))));
        software.WriteString(name, copy);
    }
    const struct {
        Item choice;
        const wchar_t* told;
    } cases[] = {
        {RepairId, L"Repareren is niet beschikbaar in deze versie van Varnelo."},
        {GoBackId,
         L"Terugdraaien naar de eerder geïnstalleerde versie is niet beschikbaar in deze versie van Varnelo."},
    };
    for (const auto& c : cases) {
        bool told = false;
        bool stayed = false;
        const gui::ExpectDialog wizard(L"Verwijderen Varnelo", [&](DialogItems sheet) {
            const DialogItems confirm = CurrentPage(sheet);
            ASSERT_TRUE(IsWindowVisible(confirm.Item(c.choice)));
            gui::Click(confirm.Item(c.choice));
            {
                const gui::ExpectDialog notice([&](DialogItems box) {
                    told = gui::FindChild(box, c.told).Exists();
                    gui::PressKey(VK_RETURN);
                });
                sheet.Send(PSM_PRESSBUTTON, PSBTN_FINISH);
                gui::WaitForIdle();
            }
            // The page stays for another choice.
            stayed = CurrentPage(sheet).Handle() == confirm.Handle();
            gui::Click(confirm.Item(NothingId));
            sheet.Send(PSM_PRESSBUTTON, PSBTN_FINISH);
        });
        RunUninstall(product_, false);
        EXPECT_TRUE(told) << c.choice;
        EXPECT_TRUE(stayed) << c.choice;
        EXPECT_TRUE(FolderExists(MachineInstallFolder()));
    }
}

TEST_F(UninstallFeedbackTest, NothingIsSentWithoutConsentOrWithoutAnythingToTell) {
    const ScopedMakerServers loopback(ReportServer());
    const struct {
        const char* what;
        bool share;
        int reason;
        std::wstring_view comment;
        std::optional<std::wstring_view> text;
    } cases[] = {
        {"not shared", false, 2, L"iets", std::nullopt},
        {"another reason without a comment", true, 5, L"", std::nullopt},
        {"a reason that asks no comment", true, 1, L"", L"NotUsed-"},
        {"a problem without a comment", true, 2, L"", L"Problem-"},
    };
    for (const auto& c : cases) {
        server_.Clear();
        EXPECT_TRUE(Uninstall([&](DialogItems sheet, DialogItems page) {
            gui::Choose(page.Combo(ReasonListId), c.reason);
            if (!c.comment.empty()) gui::ReplaceText(page.Item(CommentId), c.comment);
            if (!c.share) gui::Click(page.Item(KeepToMyselfId));
            EXPECT_EQ(IsWindowEnabled(page.Item(ReasonListId)) != 0, c.share) << c.what;
            sheet.Send(PSM_PRESSBUTTON, PSBTN_FINISH);
        })) << c.what;
        const std::vector<ByteString> reports = Reports(c.text ? 1 : 0);
        if (!c.text) {
            Sleep(300);
            EXPECT_TRUE(server_.Requests().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(reports.size(), 1u) << c.what;
        EXPECT_EQ(GetValueOr(ParseFormQuery(reports[0]), L"text"), *c.text) << c.what;
    }
}

}  // namespace
}  // namespace vesk
