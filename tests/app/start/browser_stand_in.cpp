/*
 * Stands in for the browser in two ways. One function follows a sign-in page itself and starts the
 * program with the address found there; the class registers a script with Wine and reads back the
 * address that the script was given. The script and the class share nothing but files beside the
 * script, so waiting for a file is how each step learns that the one before is done.
 */
#include "tests/app/start/browser_stand_in.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/fixtures/vesk/net/mail_readback.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/task_context.h"
#include "vesk/net/http_client.h"

namespace varnelo {
namespace {

// Wine's own key, which the scratch settings of the tests do not cover.
constexpr wchar_t WineBrowserKey[] = L"Software\\Wine\\WineBrowser";

// Keeps the folder of the running test, backslash included: C:\t\tests.exe becomes
// C:\t\varnelo.exe.
WideString ProgramBesideTests() {
    std::array<wchar_t, MAX_PATH> path{};
    GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    const std::wstring_view self(path.data());
    return WideString(self.substr(0, self.find_last_of(L'\\') + 1)) + L"varnelo.exe";
}

}  // namespace

bool StartProgramWithRedirect(std::wstring_view signInPage, std::vector<UniqueKernelHandle>& started) {
    PlainTaskContext plain;
    ByteString reply;
    if (HttpsGet(WideToUtf8(signInPage), plain, reply, 1 << 16) != TaskResult::Done) return false;
    // The line break in front makes sure that a header of this name is found, not the word inside
    // another one. The searched text is 12 characters long, which is the offset used below: a
    // match at 100 with the line ending at 150 gives 38 characters from 112.
    const size_t start = reply.find("\r\nLocation: ");
    if (start == reply.npos) return false;
    const size_t end = reply.find("\r\n", start + 12);
    const WideString location = Utf8ToWide(std::string_view(reply).substr(start + 12, end - start - 12));
    // Not const, since CreateProcessW may write to the command line it is given. Both parts are
    // quoted because paths can hold blanks.
    WideString command = Format(L"\"%s\" \"%s\"", ProgramBesideTests(), location);
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    // The thread handle is of no use here. The process handle passes to the caller's list, which
    // closes it.
    CloseHandle(process.hThread);
    started.emplace_back(process.hProcess);
    return true;
}

// The script writes to a .part file and renames it when finished, so the .url file is complete
// from the moment it can be seen.
BrowserStandIn::BrowserStandIn(const TempFolder& folder)
    : script_(
          folder.Write(L"browser.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.url\"\n")) {
    // Made executable by the host, which says so with a file of its own.
    const WideString made = script_ + L".ready";
    WideString command =
        Format(L"python3 -c \"import os, sys; os.chmod(sys.argv[1], 0o755); open(sys.argv[2], 'w')\" \"%s\" \"%s\"",
               HostPath(script_), HostPath(made));
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcessW(L"Z:\\usr\\bin\\python3", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Waits for the file rather than the process, so that the script is executable before Wine is
    // told of it.
    EXPECT_TRUE(gui::WaitUntil([&] { return FileExists(made); }, std::chrono::seconds(15)));
    const WideString browser = HostPath(script_);
    // The size of a REG_SZ value is given in bytes and counts the closing null: 20 characters make
    // 42 bytes.
    EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, WineBrowserKey, L"Browsers", REG_SZ, browser.c_str(),
                              static_cast<DWORD>((browser.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// Removes the value and leaves the key itself in place.
BrowserStandIn::~BrowserStandIn() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, WineBrowserKey, L"Browsers");
}

// Gives nothing when no address came within the wait, and an empty text when the file was there
// but could not be read.
std::optional<WideString> BrowserStandIn::OpenedAddress() const {
    std::optional<WideString> address;
    if (gui::WaitUntil([&] { return FileExists(script_ + L".url"); })) {
        address = Utf8ToWide(AsText(ReadWholeFile(script_ + L".url").value_or(ByteBuffer())));
    }
    return address;
}

}  // namespace varnelo
