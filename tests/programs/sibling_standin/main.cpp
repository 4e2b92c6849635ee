// Stands in for another program of the maker: writes its command line to the file that its first argument names
// and, when a second argument gives a process id, hands its work to that process as a running instance of the
// program would, through the pipe that the caller serves.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 1;
    }
    const HANDLE record = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (record != INVALID_HANDLE_VALUE) {
        const std::wstring line = GetCommandLineW();
        DWORD written = 0;
        WriteFile(record, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(record);
    }
    if (argc > 2) {
        const DWORD processId = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
        const HANDLE pipe =
            CreateFileW(L"\\\\.\\pipe\\OrvikLSISonvale", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) {
            return 2;
        }
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(processId), static_cast<unsigned char>(processId >> 8),
            static_cast<unsigned char>(processId >> 16), static_cast<unsigned char>(processId >> 24)};
        DWORD written = 0;
        WriteFile(pipe, bytes, sizeof(bytes), &written, nullptr);
        CloseHandle(pipe);
    }
    return 0;
}
