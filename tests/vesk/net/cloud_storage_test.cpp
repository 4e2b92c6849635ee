/*
 * Runs the Dropbox and Google Drive providers, and the helpers for redirect addresses, file names,
 * sizes and sorted listings, against an HTTPS server on the loopback address. The fixture stores
 * that server as the host of both services and plays the browser: it fetches the sign-in page,
 * reads the redirect and dispatches it to the handler the waiting provider has registered.
 * Sign-ins are kept in the settings, so one provider object can sign in and a later one use the
 * result. Tests judge by the task result, the messages the recording task collected and the
 * requests the server logged.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/registry_export.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/net/dropbox_provider.h"
#include "vesk/net/google_drive_provider.h"
#include "vesk/net/http_client.h"

namespace vesk {
namespace {

TEST(UrlHandlerRegistryTest, HandsEachAddressToTheHandlerOfItsId) {
    StringList received;
    // A second handler for the same id takes the place of the first. If both ran, or the first
    // stayed, "old" would turn up in the received texts.
    UrlHandlerRegistry::Register(L"dropboxauth", [&](std::wstring_view) { received.push_back(L"old"); });
    UrlHandlerRegistry::Register(L"dropboxauth", [&](std::wstring_view text) { received.emplace_back(text); });
    // The handler gets what follows the scheme, its colon and any slashes:
    // "//dropboxauth/#access_token=x" arrives as "dropboxauth/#access_token=x". The id ends at a
    // slash, a question mark or the end of the text. The scheme must match in case, and an id
    // without a handler is not dispatched.
    const struct {
        std::wstring_view url;
        std::wstring_view expected;  // Empty when no handler may be called.
    } cases[] = {
        {L"orvik.varnelo://dropboxauth/#access_token=x", L"dropboxauth/#access_token=x"},
        {L"orvik.varnelo:dropboxauth?x=1", L"dropboxauth?x=1"},
        {L"orvik.varnelo:dropboxauth", L"dropboxauth"},
        {L"orvik.varnelo:/", L""},
        {L"orvik.varnelo:", L""},
        {L"orvik.varnelo:googleauth?code=1", L""},
        {L"ORVIK.VARNELO:dropboxauth?x=1", L""},
    };
    for (const auto& [url, expected] : cases) {
        received.clear();
        EXPECT_EQ(UrlHandlerRegistry::Dispatch(url), !expected.empty()) << WideToUtf8(url);
        EXPECT_EQ(received, expected.empty() ? StringList() : StringList{WideString(expected)}) << WideToUtf8(url);
    }
    EXPECT_FALSE(IsOwnSchemeUrl(L"Orvik.varnelo:dropboxauth"));
    // The registry outlives this test while the handler refers to the local list, so it must be
    // removed before the list goes.
    UrlHandlerRegistry::Remove(L"dropboxauth");
    EXPECT_FALSE(UrlHandlerRegistry::IsRegistered(L"dropboxauth"));
}

TEST(UrlHandlerRegistryTest, AWaitEndsCancelledAndLeavesNoHandler) {
    RecordingTask task;
    // Set before the wait starts, since no address will come to end it.
    task.cancelled = true;
    {
        // The handler lives exactly as long as this object: it is registered on construction and
        // gone once the block ends, also when the wait was cancelled.
        RedirectWait wait(L"googleauth");
        EXPECT_TRUE(UrlHandlerRegistry::IsRegistered(L"googleauth"));
        EXPECT_EQ(wait.Wait(task), TaskResult::Cancelled);
    }
    EXPECT_FALSE(UrlHandlerRegistry::IsRegistered(L"googleauth"));
    // Each sign-in takes a fresh state of 16 characters, which lets a provider tell the answer to
    // its own request from another.
    const WideString first = NewAuthorizationState();
    EXPECT_EQ(first.size(), 16u);
    EXPECT_NE(first, NewAuthorizationState());
}

TEST(CloudFilesTest, NamesFromTheServiceAreMadeSafeBeforeTheyMeetTheDisk) {
    const auto local = [](std::wstring_view name) {
        CloudFileEntry entry;
        entry.name = name;
        return LocalPathForCloudFile(L"C:\\scores", entry);
    };
    EXPECT_EQ(local(L"Één.vnl"), L"C:\\scores\\Één.vnl");
    // Separators are dropped and the rest is kept, so "..\..\evil.vnl" loses its two backslashes
    // and becomes one odd name inside the folder. No part is left that could climb out of it.
    EXPECT_EQ(local(L"..\\..\\evil.vnl"), L"C:\\scores\\....evil.vnl");
    EXPECT_EQ(local(L"a/b:c.vnl"), L"C:\\scores\\abc.vnl");
    // Removing characters does not help here: what remains would still mean the parent folder, or
    // in the next case a device, so there is no local path at all.
    EXPECT_EQ(local(L".."), std::nullopt);
    EXPECT_EQ(local(L"con"), std::nullopt);
    // Windows takes the superscript digits for digits of a device name too.
    for (const wchar_t* device : {L"COM\u00b9.vnl", L"lpt\u00b2", L"Com\u00b3 .txt"}) {
        EXPECT_EQ(local(device), std::nullopt) << WideToUtf8(device);
    }
    // U+00B4 is an acute accent and no superscript digit, so this is an ordinary name and stays
    // whole.
    EXPECT_EQ(local(L"COM\u00b4.vnl"), L"C:\\scores\\COM\u00b4.vnl");
    // A mark that turns the direction would show "a<RLO>lnv.exe" as "aexe.vnl".
    EXPECT_EQ(local(L"a\u202elnv.exe"), L"C:\\scores\\alnv.exe");
    // Nothing remains once the direction marks are taken out, and an empty name gives no path.
    EXPECT_EQ(local(L"\u2067\u200f\u061c"), std::nullopt);
    // For display, control characters such as U+0007 go as well as the direction marks. Hebrew
    // letters, which run from right to left by themselves, are kept.
    EXPECT_EQ(ShownCloudName(L"a\u202elnv\u0007.exe\u2066"), L"alnv.exe");
    EXPECT_EQ(ShownCloudName(L"Één \u05e9\u05d9\u05e8.vnl"), L"Één \u05e9\u05d9\u05e8.vnl");

    // Only plain digits within 64 bits count as a size. The largest value is accepted and one more
    // is unknown instead of wrapping round to 0; a sign, a fraction, an exponent, a space or an
    // empty text is unknown too.
    const struct {
        const wchar_t* text;
        std::optional<uint64_t> size;
    } sizes[] = {{L"0", 0},
                 {L"5000000000", 5'000'000'000},
                 {L"18446744073709551615", UINT64_MAX},
                 {L"18446744073709551616", std::nullopt},
                 {L"-1", std::nullopt},
                 {L"1e30", std::nullopt},
                 {L"12.0", std::nullopt},
                 {L" 12", std::nullopt},
                 {L"", std::nullopt}};
    for (const auto& [text, size] : sizes) {
        EXPECT_EQ(ParseCloudSize(text), size) << WideToUtf8(text);
    }

    // A quote or backslash in the key or value gets a backslash before it, so that it cannot end
    // the quoted text and change the condition.
    EXPECT_EQ(PropertyCondition(L"it's", L"a\\b"),
              L"properties has { key='it\\'s' and value='a\\\\b' and visibility='PUBLIC' }");

    // Entries go in unsorted, with files and folders mixed. Folders come out first, and each group
    // is in order of path: /c and /z, then /a and /b.
    CloudFileList list;
    for (const auto& [path, folder] : {std::pair(L"/b", false), {L"/z", true}, {L"/a", false}, {L"/c", true}}) {
        CloudFileEntry entry;
        entry.path = path;
        entry.isFolder = folder;
        list.InsertSorted(entry);
    }
    StringList order;
    for (const CloudFileEntry& entry : list) {
        order.push_back(entry.path);
    }
    EXPECT_EQ(order, StringList({L"/c", L"/z", L"/a", L"/b"}));
    // The result points at the entry in the list itself, not at a copy, so the addresses can be
    // compared.
    EXPECT_EQ(list.FindSerial(list[2].serial), &list[2]);
}

/// Both services on the loopback server, and a browser that follows the sign-in page to the address it redirects to.
class CloudServiceTest : public testing::Test {
protected:
    void SetUp() override {
        server_ = &LoopbackServer::Shared();
        ASSERT_TRUE(server_->IsRunning());
        // The server is shared between tests, so requests logged by an earlier one are dropped
        // before this one counts its own.
        server_->Clear();
        // The providers read their host from the settings, so a host with a port is enough to send
        // their HTTPS calls here.
        host_ = Utf8ToWide(Format("localhost:%d", server_->Port(L"https")));
        const SettingsKey dropbox = SettingsKey::User(L"DropboxV2");
        for (const wchar_t* name : {L"WebHost", L"ApiHost", L"ContentHost"}) {
            ASSERT_TRUE(dropbox.WriteString(name, host_));
        }
        const SettingsKey drive = SettingsKey::User(L"GoogleDrive");
        for (const wchar_t* name : {L"SignInHost", L"ApiHost"}) {
            ASSERT_TRUE(drive.WriteString(name, host_));
        }
        UseKey(L"testkey");
    }

    // The key also steers the sign-in: "wrongstate", "longtoken" and "denied" each make it end
    // differently, and with an empty key no page is opened. A failed ASSERT leaves only this
    // function, not the test that called it.
    static void UseKey(std::wstring_view key) {
        ASSERT_TRUE(SettingsKey::User(L"DropboxV2").WriteString(L"AppKey", key));
        ASSERT_TRUE(SettingsKey::User(L"GoogleDrive").WriteString(L"ClientId", key));
    }

    /// Hands the address on within this process, as the main window does with one it is given.
    CloudHost Browser() {
        return {.openBrowser =
                    [this](std::wstring_view url) {
                        // Noted before the page is fetched, so a sign-in that fails later still
                        // counts as a page opened.
                        opened_.emplace_back(url);
                        const std::optional<WideString> location = FollowSignInPage(url);
                        // The redirect is handed over while openBrowser is still running, so the
                        // provider must have registered its handler before it opens the page.
                        // Without a redirect, or without a handler for it, the browser reports
                        // failure.
                        return location && UrlHandlerRegistry::Dispatch(*location);
                    },
                .bringToFront = [this] { ++broughtToFront_; }};
    }

    /// Where the sign-in page sends the browser.
    static std::optional<WideString> FollowSignInPage(std::wstring_view url) {
        PlainTaskContext plain;
        ByteString reply;
        // The reply is searched with its headers, since the answer lies in the redirect header and
        // not in a page.
        if (HttpsGet(WideToUtf8(url), plain, reply, 1 << 16) != TaskResult::Done) {
            return std::nullopt;
        }
        // The 12 used below is the length of this mark: two characters for the line break and ten
        // for "Location: ". The address runs from there to the next line break.
        const size_t start = reply.find("\r\nLocation: ");
        if (start == reply.npos) {
            return std::nullopt;
        }
        const size_t end = reply.find("\r\n", start + 12);
        return Utf8ToWide(std::string_view(reply).substr(start + 12, end - start - 12));
    }

    // A file that cannot be read gives an empty buffer, so a comparison with real contents fails
    // in the ordinary way.
    static ByteBuffer ReadBack(const WideString& path) { return ReadWholeFile(path, 0).value_or(ByteBuffer()); }

    // Belongs to LoopbackServer::Shared, not to the fixture.
    LoopbackServer* server_ = nullptr;
    WideString host_;
    TempFolder folder_;
    // Collects messages over the whole test, so tests that compare them clear the errors between
    // cases.
    RecordingTask task_;
    StringList opened_;
    int broughtToFront_ = 0;
};

using DropboxTest = CloudServiceTest;

TEST_F(DropboxTest, SignsInUploadsListsAndDownloads) {
    DropboxProvider signedOut(Browser());
    // Starts at the opposite of what is expected, so the check below proves that CheckAccount
    // wrote to it.
    CloudAuthState state = CloudAuthState::Authorized;
    EXPECT_EQ(signedOut.CheckAccount(task_, state, CloudAccessLevel::OwnFiles), TaskResult::Failed);
    EXPECT_EQ(state, CloudAuthState::NeedsAuthorization);
    // With no token stored the answer is known without asking the service.
    EXPECT_TRUE(server_->Requests().empty());
    ASSERT_EQ(signedOut.Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    ASSERT_EQ(opened_.size(), 1u);
    // The address ends in the random state, so only the part before it can be compared.
    EXPECT_TRUE(opened_[0].starts_with(L"https://" + host_ +
                                       L"/oauth2/authorize?response_type=token&client_id="
                                       L"testkey&redirect_uri=orvik.varnelo:dropboxauth&state="));
    EXPECT_EQ(broughtToFront_, 1);
    EXPECT_FALSE(UrlHandlerRegistry::IsRegistered(L"dropboxauth"));

    // A new object finds the token that the first one stored, as after a restart of the program.
    DropboxProvider dropbox(Browser());
    ASSERT_TRUE(dropbox.IsSignedIn());
    EXPECT_EQ(dropbox.CheckAccount(task_, state, CloudAccessLevel::OwnFiles), TaskResult::Done);
    EXPECT_EQ(state, CloudAuthState::Authorized);

    const ByteBuffer score = LoopbackServer::Pattern(70'000);
    const WideString local = folder_.Write(L"Één.vnl", score);
    ASSERT_EQ(dropbox.Upload(task_, L"/Één.vnl", local, nullptr, true, {}), TaskResult::Done);
    EXPECT_EQ(server_->Requests().back().GetText(L"headers/Dropbox-API-Arg"),
              L"{\"path\":\"/\\u00c9\\u00e9n.vnl\",\"mode\":\"overwrite\"}");
    // Given without its leading slash, yet listed as "/Twee.vnl" below.
    ASSERT_EQ(dropbox.Upload(task_, L"Twee.vnl", folder_.Write(L"t.vnl", "2"), nullptr, false, {}), TaskResult::Done);

    // The stand-in lists one entry a page.
    CloudFileList list;
    // Two uploaded files take more than one page, so both appear only if the listing goes on after
    // the first.
    ASSERT_EQ(dropbox.ListFolder(task_, L"/", list), TaskResult::Done);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, L"/Twee.vnl");
    EXPECT_EQ(list[1].name, L"Één.vnl");
    EXPECT_EQ(list[1].size, score.size());

    const WideString copy = folder_.Path(L"copy.vnl");
    ASSERT_EQ(dropbox.Download(task_, list[1].path, copy, {}), TaskResult::Done);
    EXPECT_EQ(ReadBack(copy), score);
    EXPECT_EQ(dropbox.Exists(task_, L"/Één.vnl"), TaskResult::Done);
    // Twee.vnl is a file, so a path below it leads nowhere and must not count as existing.
    EXPECT_EQ(dropbox.Exists(task_, L"/Twee.vnl/nothing"), TaskResult::Failed);
}

TEST_F(DropboxTest, SizesThatAreNoCountOfBytesAreUnknownAndNamesAreShownAsTheyAre) {
    // A passing object signs in; the next one works with the stored token.
    ASSERT_EQ(DropboxProvider(Browser()).Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    DropboxProvider dropbox(Browser());
    CloudFileList list;
    ASSERT_EQ(dropbox.ListFolder(task_, L"/vreemd", list), TaskResult::Done);
    // The entry keeps the name exactly as the service gave it. Cleaning happens only for display
    // and for saving, and the two can differ: COM¹.vnl is shown unchanged but has no local path.
    const struct {
        const wchar_t* name;
        std::optional<uint64_t> size;
        const wchar_t* shown;
        bool savable;
    } expected[] = {
        {L"COM\u00b9.vnl", 5'000, L"COM\u00b9.vnl", false},
        {L"a\u202elnv.exe", std::nullopt, L"alnv.exe", true},    // Its size was a text.
        {L"groot.vnl", std::nullopt, L"groot.vnl", true},        // 1e30
        {L"min.vnl", std::nullopt, L"min.vnl", true},            // -1
        {L"zeventig.vnl", std::nullopt, L"zeventig.vnl", true},  // 2^70
        {L"vijf.vnl", 5'000'000'000, L"vijf.vnl", true},
        {L"map\u202e", 0, L"map", true},
    };
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(WideToUtf8(expected[i].shown));
        EXPECT_EQ(list[i].name, expected[i].name);
        EXPECT_EQ(list[i].size, expected[i].size);
        EXPECT_EQ(ShownCloudName(list[i].name), expected[i].shown);
        EXPECT_EQ(LocalPathForCloudFile(L"C:\\scores", list[i]).has_value(), expected[i].savable);
    }
    // An unusable size costs only the size. The entry stays in the list and the user gets no
    // message.
    EXPECT_TRUE(task_.errors.empty());
}

TEST_F(DropboxTest, AListingThatNeverEndsStopsWithAMessage) {
    ASSERT_EQ(DropboxProvider(Browser()).Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    DropboxProvider dropbox(Browser());
    // Each folder is cut off in its own way: after at most 2 requests with nothing listed, after
    // at most 201 with nothing listed, and after at most 51 with 100,000 entries kept. The number
    // of requests is an upper bound, the number of entries is exact.
    const struct {
        const wchar_t* folder;
        size_t requests;  // At most.
        size_t listed;
    } cases[] = {{L"/rondje", 2, 0}, {L"/zonder-eind", 201, 0}, {L"/vol", 51, 100'000}};
    for (const auto& [folder, requests, listed] : cases) {
        SCOPED_TRACE(WideToUtf8(folder));
        server_->Clear();
        task_.errors.clear();
        CloudFileList list;
        // A listing cut short counts as failed even when it holds entries, so a caller cannot take
        // it for complete.
        EXPECT_EQ(dropbox.ListFolder(task_, folder, list), TaskResult::Failed);
        EXPECT_LE(server_->Requests().size(), requests);
        // What came is shown, with the reason why there is no more.
        EXPECT_EQ(list.size(), listed);
        // The number in the message is that of the entries really listed, so it must agree with
        // the size of the list.
        EXPECT_EQ(
            task_.errors,
            StringList{Format(L"De cloudservice bleef meer items aankondigen; de lijst is na %u items afgebroken.",
                              static_cast<unsigned>(listed))});
    }
}

TEST_F(DropboxTest, AnOldInternetExplorerAsTheBrowserIsToldBeforeTheSignInStarts) {
    // Together these values make Internet Explorer the browser for web pages: the .html extension
    // points to the htmlfile class, and the open command of that class starts IEXPLORE.EXE.
    SettingsKey(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.html")
        .WriteString(L"Progid", L"htmlfile");
    SettingsKey(HKEY_CURRENT_USER, L"Software\\Classes\\htmlfile\\shell\\open\\command")
        .WriteString({}, L"\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" %1");
    const SettingsKey explorer(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Internet Explorer");
    explorer.WriteString(L"svcVersion", L"9.0.8112.16421");
    EXPECT_EQ(DropboxProvider(Browser()).Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Failed);
    // The version is looked at before any page is opened, so the user is not sent to a sign-in
    // that will not work.
    EXPECT_TRUE(opened_.empty());
    ASSERT_EQ(task_.errors.size(), 1U);
    EXPECT_TRUE(task_.errors[0].starts_with(L"Dropbox ondersteunt niet langer de Internet Explorer 9"));
    EXPECT_NE(task_.errors[0].find(L"versies.\r\n\r\nU moet uw browser"), WideString::npos);

    // Only the version changes. The same browser is now accepted, so it was the version and not
    // the program that was refused.
    explorer.WriteString(L"svcVersion", L"11.0.19041.0");
    EXPECT_EQ(DropboxProvider(Browser()).Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    EXPECT_EQ(opened_.size(), 1U);
}

TEST_F(DropboxTest, ASignInThatDoesNotComeBackWholeStoresNothing) {
    // A page that opened but brought back a wrong state or an overlong token gives the message
    // about parsing. A refusal by the user is a cancellation without a message, and an empty key
    // fails before the browser is opened.
    const struct {
        std::wstring_view key;
        TaskResult result;
        std::wstring_view error;
        size_t pagesOpened;
    } cases[] = {
        {L"wrongstate", TaskResult::Failed, L"Kon toegangstoken van antwoord niet parseren.", 1},
        {L"longtoken", TaskResult::Failed, L"Kon toegangstoken van antwoord niet parseren.", 1},
        {L"denied", TaskResult::Cancelled, L"", 1},
        {L"", TaskResult::Failed, L"Kon toepassing niet autoriseren.", 0},
    };
    for (const auto& [key, result, error, pagesOpened] : cases) {
        UseKey(key);
        opened_.clear();
        task_.errors.clear();
        // Made anew in each turn, after the key is set, so that no state of the previous sign-in
        // plays a part.
        DropboxProvider dropbox(Browser());
        EXPECT_EQ(dropbox.Authorize(task_, CloudAccessLevel::OwnFiles), result) << WideToUtf8(key);
        EXPECT_EQ(task_.errors, error.empty() ? StringList() : StringList{WideString(error)}) << WideToUtf8(key);
        EXPECT_EQ(opened_.size(), pagesOpened) << WideToUtf8(key);
        // Neither the settings nor the provider may hold a token after any of these endings.
        EXPECT_FALSE(SettingsKey::User(L"DropboxV2").ReadProtected(L"Token")) << WideToUtf8(key);
        EXPECT_FALSE(dropbox.IsSignedIn());
    }
}

TEST_F(DropboxTest, AFailedDownloadLeavesTheFileOfThatNameAsItWas) {
    ASSERT_EQ(DropboxProvider(Browser()).Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    DropboxProvider dropbox(Browser());
    // The upload under this name succeeds; it is the later download of it that breaks off.
    ASSERT_EQ(dropbox.Upload(task_, L"/dies.vnl", folder_.Write(L"d.vnl", LoopbackServer::Pattern(50'000)), nullptr,
                             true, {}),
              TaskResult::Done);
    const WideString existing = folder_.Write(L"keep.vnl", "the old score");
    EXPECT_EQ(dropbox.Download(task_, L"/dies.vnl", existing, {}), TaskResult::Failed);
    EXPECT_EQ(AsText(ReadBack(existing)), "the old score");
    EXPECT_EQ(dropbox.Download(task_, L"/missing.vnl", existing, {}), TaskResult::Failed);
    // Cancels once a tenth is done, which comes before the point where the download fails, so the
    // result is Cancelled and not Failed.
    task_.cancelAtProgress = 0.1;
    EXPECT_EQ(dropbox.Download(task_, L"/dies.vnl", existing, {}), TaskResult::Cancelled);
    EXPECT_EQ(AsText(ReadBack(existing)), "the old score");
    // The two are d.vnl, the source of the upload, and keep.vnl. A partial download left behind
    // would be a third.
    EXPECT_EQ(vesk::ListFolder(folder_.Path()).size(), 2u);  // Nothing left beside it.
}

TEST_F(DropboxTest, TellsAnUnreachableServiceFromARefusedToken) {
    // Puts a token in place without signing in. It looks valid from here, and only the service's
    // refusal shows that a new sign-in is needed.
    ASSERT_TRUE(SettingsKey::User(L"DropboxV2").WriteProtected(L"Token", L"revoked"));
    CloudAuthState state = CloudAuthState::Authorized;
    EXPECT_EQ(DropboxProvider(Browser()).CheckAccount(task_, state, CloudAccessLevel::OwnFiles), TaskResult::Failed);
    EXPECT_EQ(state, CloudAuthState::NeedsAuthorization);
    // A value stored in the clear by an older version still counts.
    ASSERT_TRUE(SettingsKey::User(L"DropboxV2").DeleteValue(L"Token"));
    ASSERT_TRUE(SettingsKey::User(L"DropboxV2").WriteString(L"Token", L"plain"));
    EXPECT_TRUE(DropboxProvider(Browser()).IsSignedIn());

    // Nothing is expected to listen on port 1, so the connection itself fails. The state must then
    // say unreachable, since signing in again would not help.
    ASSERT_TRUE(SettingsKey::User(L"DropboxV2").WriteString(L"ApiHost", L"localhost:1"));
    EXPECT_EQ(DropboxProvider(Browser()).CheckAccount(task_, state, CloudAccessLevel::OwnFiles), TaskResult::Failed);
    EXPECT_EQ(state, CloudAuthState::Unreachable);
}

using GoogleDriveTest = CloudServiceTest;

TEST_F(GoogleDriveTest, SignsInUploadsListsAndDownloads) {
    GoogleDriveProvider drive(Browser());
    CloudAuthState state = CloudAuthState::Authorized;
    EXPECT_EQ(drive.CheckAccount(task_, state, CloudAccessLevel::OwnFiles), TaskResult::Failed);
    EXPECT_EQ(state, CloudAuthState::NeedsAuthorization);
    // The stand-in accepts only the code and refresh token it gave, which hold "/", "+" and "&".
    ASSERT_EQ(drive.Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    ASSERT_EQ(opened_.size(), 1u);
    const WideString scope = L"https://" + host_ + L"/auth/drive.file";
    // Builds the expected ending from the scope and everything from "&state=" on, which proves
    // that nothing stands between the two without knowing the random state.
    EXPECT_TRUE(opened_[0].ends_with(L"&scope=" + scope + opened_[0].substr(opened_[0].find(L"&state="))));
    EXPECT_EQ(SettingsKey::User(L"GoogleDriveAuthCache").ReadString(L"Scopes"), scope);
    EXPECT_TRUE(GoogleDriveProvider::HasGrantedScope(scope));
    EXPECT_EQ(drive.CheckAccount(task_, state, CloudAccessLevel::OwnFiles), TaskResult::Done);
    // A valid authorisation renews and opens no browser.
    ASSERT_EQ(drive.Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    EXPECT_EQ(opened_.size(), 1u);

    const ByteBuffer score = LoopbackServer::Pattern(70'000);
    const WideString local = folder_.Write(L"Één.vnl", score);
    WideString link;
    // The folder does not exist yet, so the upload has to create it on the way.
    ASSERT_EQ(drive.Upload(task_, L"/Partituren/Één.vnl", local, &link, true, {}), TaskResult::Done);
    EXPECT_TRUE(link.starts_with(L"https://drive.test/file/"));
    // 70,000 bytes divided by 1024 is a little over 68, which is shown as 68 KB.
    EXPECT_TRUE(task_.statusTexts.back().starts_with(L"Bestand Uploaden... [68 van 68 KB]"));
    // Again with the overwrite flag replaces it; without, a second file of that name appears.
    ASSERT_EQ(drive.Upload(task_, L"/Partituren/Één.vnl", local, nullptr, true, {}), TaskResult::Done);
    // PUT shows that the existing file was updated instead of a second one being made.
    EXPECT_EQ(server_->Requests().back().GetString(L"method"), L"PUT");
    ASSERT_EQ(drive.Upload(task_, L"/Partituren/b.vnl", folder_.Write(L"b.vnl", "b"), nullptr, false, {}),
              TaskResult::Done);

    CloudFileList list;
    ASSERT_EQ(drive.ListFolder(task_, L"/", list), TaskResult::Done);
    // The root holds just the one folder, so the later uploads found the folder of the first and
    // did not add another of the same name.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].isFolder);
    // Emptied so that the count below covers only the entries of this folder.
    list.Clear();
    ASSERT_EQ(drive.ListFolder(task_, L"/Partituren", list), TaskResult::Done);
    // Three uploads make two files, because the second one replaced the first.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, L"/Partituren/b.vnl");
    EXPECT_EQ(list[1].path, L"/Partituren/Één.vnl");
    EXPECT_EQ(list[1].size, score.size());

    const WideString copy = folder_.Path(L"copy.vnl");
    ASSERT_EQ(drive.Download(task_, list[1].path, copy, {}), TaskResult::Done);
    EXPECT_EQ(ReadBack(copy), score);
    EXPECT_EQ(drive.FolderExists(task_, L"/Partituren"), TaskResult::Done);
    EXPECT_EQ(drive.Exists(task_, L"/Partituren/nothing.vnl"), TaskResult::Failed);

    // A reply larger than the upload's buffer is refused, not written past its end.
    EXPECT_EQ(drive.Upload(task_, L"/hugereply.vnl", local, nullptr, false, {}), TaskResult::Failed);

    const WideString existing = folder_.Write(L"keep.vnl", "the old score");
    // The local score is 70,000 bytes, but its download breaks off, and keep.vnl must still hold
    // its old text afterwards.
    ASSERT_EQ(drive.Upload(task_, L"/dies.vnl", local, nullptr, false, {}), TaskResult::Done);
    EXPECT_EQ(drive.Download(task_, L"/dies.vnl", existing, {}), TaskResult::Failed);
    EXPECT_EQ(AsText(ReadBack(existing)), "the old score");
}

TEST_F(GoogleDriveTest, ScopesGrantedOneAfterAnotherAreKeptInTheirOrder) {
    GoogleDriveProvider drive(Browser());
    const WideString own = L"https://" + host_ + L"/auth/drive.file";
    const WideString full = L"https://" + host_ + L"/auth/drive";
    ASSERT_EQ(drive.Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    // The wait for the browser, in its slice of the bar, shows the marquee.
    EXPECT_GT(task_.marqueesBegun, 0);
    // Access to the program's own files does not cover all of them, so this signs in again.
    EXPECT_FALSE(GoogleDriveProvider::HasGrantedScope(full));
    ASSERT_EQ(drive.Authorize(task_, CloudAccessLevel::Full), TaskResult::Done);
    EXPECT_EQ(opened_.size(), 2u);
    // Scopes are joined with "+" in the order they were granted, and the new one does not push out
    // the old.
    EXPECT_EQ(SettingsKey::User(L"GoogleDriveAuthCache").ReadString(L"Scopes"), own + L"+" + full);
    // Full access covers the program's own files: a renewal does, and nothing is added.
    ASSERT_EQ(drive.Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    EXPECT_EQ(opened_.size(), 2u);
    EXPECT_EQ(SettingsKey::User(L"GoogleDriveAuthCache").ReadString(L"Scopes"), own + L"+" + full);
}

TEST_F(GoogleDriveTest, ARenewalThatCouldNotBeAskedForKeepsTheSignIn) {
    GoogleDriveProvider drive(Browser());
    ASSERT_EQ(drive.Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    const SettingsKey cache = SettingsKey::User(L"GoogleDriveAuthCache");
    const WideString refresh = cache.ReadProtected(L"RefreshToken").value_or(WideString());
    ASSERT_FALSE(refresh.empty());
    // Twenty minutes before the end a token counts as spent.
    for (const auto& [left, requests] : {std::pair(1300, 0u), {1100, 1u}}) {
        server_->Clear();
        // The limit is 1200 seconds: with 1300 left the token is used as it is and no request goes
        // out, with 1100 left it is renewed by exactly one.
        ASSERT_TRUE(cache.WriteInt(L"AccessTokenExpires", std::time(nullptr) + left));
        EXPECT_EQ(drive.EnsureFreshToken(task_), TaskResult::Done);
        EXPECT_EQ(server_->Requests().size(), requests) << left;
    }
    // One second after the start of 1970 is long past, so the next use has to renew the token.
    ASSERT_TRUE(cache.WriteInt(L"AccessTokenExpires", 1));

    ASSERT_TRUE(SettingsKey::User(L"GoogleDrive").WriteString(L"SignInHost", L"localhost:1"));
    // Needs a new object to take up the changed host. The older one, drive, still reaches the
    // server, as its successful renewal further on shows.
    GoogleDriveProvider offline(Browser());
    CloudAuthState state = CloudAuthState::Authorized;
    EXPECT_EQ(offline.CheckAccount(task_, state, CloudAccessLevel::OwnFiles), TaskResult::Failed);
    EXPECT_EQ(state, CloudAuthState::Unreachable);
    EXPECT_EQ(offline.EnsureFreshToken(task_), TaskResult::Failed);
    task_.cancelled = true;
    // A cancelled renewal is reported as such, and like the failed one it must leave the refresh
    // token alone.
    EXPECT_EQ(drive.EnsureFreshToken(task_), TaskResult::Cancelled);
    task_.cancelled = false;
    EXPECT_EQ(cache.ReadProtected(L"RefreshToken"), refresh);

    // The service's own refusal is what signs the user out.
    EXPECT_EQ(drive.EnsureFreshToken(task_), TaskResult::Done);
    ASSERT_TRUE(cache.WriteInt(L"AccessTokenExpires", 1));
    // The expired access token forces a renewal, and this refresh token is one the service does
    // not know.
    ASSERT_TRUE(cache.WriteProtected(L"RefreshToken", L"withdrawn"));
    EXPECT_EQ(drive.EnsureFreshToken(task_), TaskResult::Failed);
    // The whole key goes, not just the tokens, so the check that follows asks for a new sign-in
    // instead of calling the service unreachable.
    EXPECT_FALSE(cache.Exists());
    EXPECT_EQ(drive.CheckAccount(task_, state, CloudAccessLevel::OwnFiles), TaskResult::Failed);
    EXPECT_EQ(state, CloudAuthState::NeedsAuthorization);
}

TEST_F(GoogleDriveTest, AddressesAndIdsAreEscapedInTheRequestsOfSharing) {
    GoogleDriveProvider drive(Browser());
    ASSERT_EQ(drive.Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    // Creates the parent folder too, which is used by itself below.
    ASSERT_EQ(drive.CreateFolder(task_, L"/Gedeeld/Koor"), TaskResult::Done);
    EXPECT_EQ(drive.FolderExists(task_, L"/Gedeeld/Koor"), TaskResult::Done);
    server_->Clear();
    // A text that is no mail address is refused before anything is sent, as the empty log shows.
    EXPECT_EQ(drive.ShareFolder(task_, L"/Gedeeld", L"geen adres", {}, false), TaskResult::Failed);
    EXPECT_TRUE(server_->Requests().empty());

    ASSERT_EQ(drive.RemoveMember(task_, L"/Gedeeld/Koor", L"a+b/c&d@x.test"), TaskResult::Done);
    StringList paths;
    for (const JsonNode& request : server_->Requests()) {
        paths.push_back(request.GetString(L"path"));
    }
    // The address is looked up first to get the id of the permission. Within the path "+" becomes
    // %2B, "/" becomes %2F and "&" becomes %26, while "@" stays.
    EXPECT_NE(std::ranges::find(paths, L"/drive/v2/permissionIds/a%2Bb%2Fc%26d%40x.test"), paths.end());
    // The id that came back holds slashes itself. Unescaped, they would split it into several path
    // segments and the last request would name something else.
    EXPECT_TRUE(paths.back().ends_with(L"/permissions/p%2Fa%2Bb%2Fc%26d%40x.test?supportsAllDrives=true"));
}

TEST_F(GoogleDriveTest, ASignInWithAnotherStateStoresNothing) {
    for (const wchar_t* key : {L"wrongstate", L""}) {
        UseKey(key);
        task_.errors.clear();
        GoogleDriveProvider drive(Browser());
        EXPECT_EQ(drive.Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Failed) << WideToUtf8(key);
        EXPECT_EQ(task_.errors.size(), 1u);
        EXPECT_FALSE(SettingsKey::User(L"GoogleDriveAuthCache").Exists()) << WideToUtf8(key);
    }
    // The errors are cleared in each turn, so this is the message of the last one, with the empty
    // key.
    EXPECT_EQ(task_.errors, StringList{L"Kon toepassing niet autoriseren."});
    // The opened pages are not cleared between the turns: the one page belongs to "wrongstate",
    // and the empty key opened none.
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(CloudServiceTest, ARegistryExportShowsNoTokenInTheClear) {
    ASSERT_EQ(DropboxProvider(Browser()).Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    ASSERT_EQ(GoogleDriveProvider(Browser()).Authorize(task_, CloudAccessLevel::OwnFiles), TaskResult::Done);
    const SettingsKey cache = SettingsKey::User(L"GoogleDriveAuthCache");
    const ByteString access = WideToUtf8(cache.ReadProtected(L"AccessToken").value_or(WideString()));
    const ByteString refresh = WideToUtf8(cache.ReadProtected(L"RefreshToken").value_or(WideString()));
    const ByteString dropbox =
        WideToUtf8(SettingsKey::User(L"DropboxV2").ReadProtected(L"Token").value_or(WideString()));
    // Makes sure that real tokens were read back. An empty text would be found in any export, and
    // the search below would say nothing about the tokens.
    ASSERT_TRUE(access.starts_with("ya-") && dropbox.starts_with("dbx-") && !refresh.empty());

    const ByteString text = ExportUserSoftwareSettings(folder_.Path(L"settings.reg"));
    // The export must cover the key that holds the tokens, or their absence from it would prove
    // nothing.
    ASSERT_NE(text.find("GoogleDriveAuthCache"), text.npos);
    for (const ByteString& secret : {access, refresh, dropbox}) {
        EXPECT_EQ(text.find(secret), text.npos) << secret.c_str();
    }
}

}  // namespace
}  // namespace vesk
