/*
 * Drives the real setup wizard through its dialogs and checks which pages a user meets and what
 * the wizard downloads and starts. The first test checks the addresses of the language editions
 * without a window. The others pass a script to Install, which runs the wizard and returns its
 * result once the script has brought it to an end. MakerServers decides which pages appear, a
 * loopback server delivers the signed or unsigned samples, and a log file written by the started
 * sample shows whether it ran.
 */
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/install/scratch_install.h"
#include "tests/fixtures/vesk/install/signed_files.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/system_info.h"
#include "vesk/install/installer.h"
#include "vesk/install/installer_language.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/related_programs.h"
#include "vesk/install/suite_catalogue.h"

namespace vesk {
namespace {

// These two buttons belong to the property sheet itself and are looked up in its window; the ids
// in Item belong to the page currently shown.
constexpr int NextButtonId = 0x3024;
constexpr int FinishButtonId = 0x3025;
enum Item { QuestionId = 1001, DownloadId = 1002, ContinueId = 1003, AgreementTextId = 199, DisagreeId = 102 };

TEST(InstallerLanguage, AnEditionIsOfferedForItsLanguageWhenItsServerIsNamed) {
    MakerServers servers;
    servers.webHost = L"w.test";
    servers.mirrorHost = L"m.test";
    const ScopedMakerServers named(servers);
    const struct {
        std::wstring_view language;
        // A row that gives only a language leaves these empty, and an empty code means that no
        // edition is expected.
        std::wstring_view code = {};
        std::wstring_view installer = {};
        std::wstring_view fallback = {};
    } cases[] = {
        {L"de", L"DE", L"https://w.test/viruruzi/de/varnelosetup.exe", L"http://m.test/software/de/varnelo.zip"},
        {L"DE", L"DE", L"https://w.test/viruruzi/de/varnelosetup.exe", L"http://m.test/software/de/varnelo.zip"},
        {L"ja", L"JP", L"https://w.test/viruruzi/jp/varnelosetup.exe", L"http://m.test/software/jp/varnelo.zip"},
        {L"en", L"EN", L"https://w.test/viruruzi/varnelosetup.exe", L"http://m.test/software/varnelo.zip"},
        {L"it"},  // from the second web domain, which is not named
        {L"nl"},
        {L""},
        {L"ru"},
        {L"pt"},
        {L"zh"},
        {L"sv"},  // an edition without texts
        {L"xx"},
    };
    for (const auto& c : cases) {
        // The lookup ignores case, and the folder follows the edition's code, not the language:
        // "ja" gives JP and the folder "jp". English has no folder of its own.
        const std::optional<LocalizedEdition> edition = FindLocalizedEdition(c.language);
        ASSERT_EQ(edition.has_value(), !c.code.empty()) << WideToUtf8(c.language);
        if (!edition) continue;
        EXPECT_EQ(edition->code, c.code);
        EXPECT_EQ(edition->installerUrl, c.installer);
        EXPECT_EQ(edition->fallbackUrl, c.fallback);
    }
    EXPECT_EQ(FindLocalizedEdition(L"de")->version, L"10.52");
    // Empty servers override the named ones for the rest of the test, so the German edition found
    // just above is no longer offered.
    const ScopedMakerServers none({});
    EXPECT_FALSE(FindLocalizedEdition(L"de"));
}

/// The interactive installer of a German user, with the maker's servers on loopback. No data file is given, so an
/// installation that starts ends at once with the error of a missing data file.
class InstallerWizardTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.IsRunning());
        ASSERT_TRUE(TrustTestAuthority());
        // The server is shared between tests, so requests left from an earlier one would spoil the
        // list of paths that a test compares.
        server_.Clear();
        // The stand-in installer writes its command line there.
        SetEnvironmentVariableW(L"VARNELO_PAYLOAD_LOG", log_.c_str());
    }

    // The variable belongs to the whole test process and would otherwise be passed on to programs
    // started by later tests.
    void TearDown() override { SetEnvironmentVariableW(L"VARNELO_PAYLOAD_LOG", nullptr); }

    MakerServers Loopback() const {
        MakerServers servers;
        // The two addresses differ in scheme as well as port: the edition's installer comes over
        // https and its fallback over http.
        servers.webHost = Format(L"localhost:%d", server_.Port(L"https"));
        servers.mirrorHost = Format(L"localhost:%d", server_.Port(L"http"));
        servers.publisherNames[2] = TestPublisher;
        return servers;
    }

    // Returns void because the ASSERT macros need it. A failed one leaves only this helper, and
    // the calling test goes on.
    void Serve(std::string_view path, std::wstring_view signedFile) {
        const ByteString bytes = ReadText(SignedFile(signedFile));
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(server_.Serve(path, AsBytes(bytes)));
    }

    int Install(const std::function<void(DialogItems sheet)>& script) {
        // The expectation must stand before RunInstaller, which returns only when the wizard has
        // ended; the script does its work during that call.
        const gui::ExpectDialog wizard(L"Installatie van Varnelo", script);
        return RunInstaller(product_, {ExecutablePath()}, false);
    }

    // Has to be asked again after each change of page, since a handle taken earlier still refers
    // to the page before.
    static DialogItems CurrentPage(HWND sheet) { return DialogItems(PropSheet_GetCurrentPageHwnd(sheet)); }

    /// Says no to the agreement and leaves the setup.
    static void Decline(DialogItems sheet) {
        // Pressing Finish raises this question, so its answer is prepared first. Without one the
        // wizard would stay open behind the box.
        const gui::ExpectDialog leave(L"Setup Afsluiten",
                                      [](DialogItems box) { gui::Click(gui::FindChild(box, L"Niet Installeren")); });
        gui::Click(CurrentPage(sheet).Item(DisagreeId));
        sheet.Send(PSM_PRESSBUTTON, PSBTN_FINISH);
    }

    WideString Started() const {
        const std::optional<ByteBuffer> log = ReadWholeFile(log_, 0);
        // The log holds raw UTF-16, two bytes to a character on Windows, so 20 bytes make 10
        // characters. Without a log file the result is empty, which the tests read as "nothing was
        // started".
        return log ? WideString(reinterpret_cast<const wchar_t*>(log->data()), log->size() / sizeof(wchar_t))
                   : WideString();
    }

    // log_ is built from places_ and must stay below it, because members are initialised in the
    // order of their declaration.
    LoopbackServer& server_ = LoopbackServer::Shared();
    ScratchInstallPlaces places_;
    ScopedUserLanguage german_{UserLanguage{L"de"}};
    InstalledProduct product_{.agreement = L"Voorwaarden."};
    WideString log_ = places_.root.Path(L"started.txt");
};

TEST_F(InstallerWizardTest, WithoutTheServersAGermanUserStartsAtTheAgreement) {
    const ScopedMakerServers none({});
    const ScopedOsVersion windows10({.major = 10, .build = 19045});
    bool agreementFirst = false;
    EXPECT_EQ(Install([&](DialogItems sheet) {
                  agreementFirst = CurrentPage(sheet).Item(AgreementTextId).Exists();
                  // Only the choice of the agreement leads on or out.
                  EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet.Handle(), IDCANCEL)));
                  EXPECT_EQ(DialogItems(sheet).GetDlgItemString(NextButtonId), L"    Volgende >    ");
                  Decline(sheet);
              }),
              2);
    EXPECT_TRUE(agreementFirst);
}

TEST_F(InstallerWizardTest, TheLanguagePageGoesOnInDutchOrFetchesOnlyTheMakersInstaller) {
    const ScopedMakerServers loopback(Loopback());
    // Going on in Dutch leads to the agreement.
    bool offered = false;
    bool agreementNext = false;
    EXPECT_EQ(
        Install([&](DialogItems sheet) {
            gui::WaitForIdle();
            const DialogItems page = CurrentPage(sheet);
            gui::Screenshot(sheet, L"installer-language");
            // Only the page's own two choices lead on.
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet.Handle(), NextButtonId)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet.Handle(), IDCANCEL)));
            offered = page.GetDlgItemString(QuestionId).starts_with(L"Möchten Sie die deutsche Version") &&
                      page.GetDlgItemString(DownloadId) == L"Auf Deutsch (V 10.52) herunterladen und installieren" &&
                      page.GetDlgItemString(ContinueId) == L"Ga door met het installeren van Nederlands (v 10.53)";
            EXPECT_TRUE(gui::FindLayoutFaults(page).empty()) << WideToUtf8(Join(gui::FindLayoutFaults(page), L"\n"));
            gui::Click(page.Item(ContinueId));
            gui::WaitForIdle();
            // Read through a fresh CurrentPage, as the page variable still stands for the language
            // page.
            agreementNext = CurrentPage(sheet).Item(AgreementTextId).Exists();
            Decline(sheet);
        }),
        2);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(agreementNext);

    // Neither address serves the maker's installer: the user is told, and stays on the page.
    Serve("/viruruzi/de/varnelosetup.exe", L"unsigned.exe");
    Serve("/software/de/varnelo.zip", L"foreign.exe");
    bool told = false;
    bool stayed = false;
    EXPECT_EQ(Install([&](DialogItems sheet) {
                  const gui::ExpectDialog failure(L"Fout", [&](DialogItems box) {
                      // The text is checked while the box is open; the key press then closes it
                      // and lets the wizard go on.
                      told = gui::FindChild(box, L"Het installatieprogramma kon niet worden gedownload.").Exists();
                      gui::PressKey(VK_RETURN);
                  });
                  const DialogItems page = CurrentPage(sheet);
                  gui::Click(page.Item(DownloadId));
                  gui::WaitForIdle();
                  // The same window handle before and after the failed download shows that the
                  // page was not replaced.
                  stayed = CurrentPage(sheet).Handle() == page.Handle();
                  gui::Click(page.Item(ContinueId));
                  gui::WaitForIdle();
                  Decline(sheet);
              }),
              2);
    EXPECT_TRUE(told);
    EXPECT_TRUE(stayed);
    // Both files did arrive, but neither passed the signature check, so neither was run.
    EXPECT_EQ(Started(), L"");
    StringList paths;
    // Covers all requests since SetUp: going on in Dutch asked for nothing, and the failed
    // download tried the https address first and the fallback second.
    for (const JsonNode& request : server_.Requests()) paths.push_back(request.GetString(L"path"));
    EXPECT_EQ(Join(paths, L" "), L"/viruruzi/de/varnelosetup.exe /software/de/varnelo.zip");

    // A signed installer from the second address runs, and this wizard ends without installing.
    Serve("/software/de/varnelo.zip", L"good.exe");
    EXPECT_EQ(Install([&](DialogItems sheet) { gui::Click(CurrentPage(sheet).Item(DownloadId)); }), 2);
    // The sample runs as a process of its own and may write its log after the wizard has ended, so
    // the test waits for it.
    ASSERT_TRUE(gui::WaitUntil([&] { return !Started().empty(); }));
    EXPECT_FALSE(FileExists(JoinPath(MachineInstallFolder(), L"varnelo.exe")));
}

TEST_F(InstallerWizardTest, WithAComponentServerTheOptionalProgramsFollowTheAgreement) {
    constexpr SuiteProduct Products[] = {
        {L"Varnelo", L"Varnelo", L"varnelosetup", L"viruruzi", 0, L"Noten."},
        {L"Sonvale", L"Sonvale", L"sonvalesetup", L"sonvale", 0, L"Neem geluid op en bewerk het.", true},
    };
    // Puts a catalogue of two products in force, the program being installed and one other, so the
    // page's content does not depend on the real one.
    const ScopedSuiteCatalogue catalogue({Products});
    MakerServers servers;
    servers.componentHost = L"127.0.0.1";
    const ScopedMakerServers loopback(servers);
    const ScopedFeatures features(FeatureChoices::Only({Feature::Relatedprogramsfree}));
    bool programsOffered = false;
    // Declared outside the script because the error box belongs to the installation that starts
    // after the last page, and it must be answered for the copy to end.
    const gui::ExpectDialog missingData(L"Installatiefout", [](DialogItems) { gui::PressKey(VK_RETURN); });
    EXPECT_EQ(
        Install([&](DialogItems sheet) {
            // The sheet moves on only after a choice on the agreement, so this click has to come
            // before Next is pressed.
            gui::Click(CurrentPage(sheet).Item(101));
            sheet.Send(PSM_PRESSBUTTON, PSBTN_NEXT);
            gui::WaitForIdle();
            const DialogItems page = CurrentPage(sheet);
            programsOffered = gui::FindChild(page, L"Sonvale").Exists();
            gui::Screenshot(sheet, L"installer-optional-programs");
            // Leaves the page as it was offered, and this starts the installation. It has no data
            // file, hence the MissingData result below.
            sheet.Send(PSM_PRESSBUTTON, PSBTN_NEXT);
            // The progress page presses Finish by itself once it has seen the copy end.
            EXPECT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(GetDlgItem(sheet.Handle(), FinishButtonId)); }));
        }),
        static_cast<int>(InstallStatus::MissingData));
    EXPECT_TRUE(programsOffered);
}

}  // namespace
}  // namespace vesk
