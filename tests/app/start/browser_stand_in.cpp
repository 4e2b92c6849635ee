#include "tests/app/start/browser_stand_in.h"

#include <array>

#include "vesk/core/format.h"
#include "vesk/core/task_context.h"
#include "vesk/net/http_client.h"

namespace varnelo {
namespace {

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
    const size_t start = reply.find("\r\nLocation: ");
    if (start == reply.npos) return false;
    const size_t end = reply.find("\r\n", start + 12);
    const WideString location = Utf8ToWide(std::string_view(reply).substr(start + 12, end - start - 12));
    WideString command = Format(L"\"%s\" \"%s\"", ProgramBesideTests(), location);
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    started.emplace_back(process.hProcess);
    return true;
}

}  // namespace varnelo
