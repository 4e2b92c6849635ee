// A program with nothing to do, which the build signs in several ways for the signature checks. It ends with the
// number that is its last argument, so that it can stand in for a tool that fails. Standing in for an installer, it
// appends its command line to the file that VARNELO_PAYLOAD_LOG names, and records a component as a component's
// installer does: VARNELO_PAYLOAD_COMPONENT gives its key under HKEY_CURRENT_USER and its path ("key=path").
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

void Log() {
    const std::wstring path = Variable(L"VARNELO_PAYLOAD_LOG");
    if (path.empty()) return;
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::wstring line = std::wstring(GetCommandLineW()) + L"\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

void RecordComponent() {
    const std::wstring component = Variable(L"VARNELO_PAYLOAD_COMPONENT");
    const size_t equals = component.find(L'=');
    if (equals == std::wstring::npos) return;
    const std::wstring key = component.substr(0, equals);
    const std::wstring path = component.substr(equals + 1);
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Path", REG_SZ, path.c_str(),
                    static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Log();
    RecordComponent();
    return argc > 1 ? static_cast<int>(std::wcstol(argv[argc - 1], nullptr, 10)) : 0;
}
