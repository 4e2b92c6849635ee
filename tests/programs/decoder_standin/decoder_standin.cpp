// Stands in for a decoder or encoder component, for the ways in which one can fail. It appends its command line to
// the file that VARNELO_STANDIN_LOG names, reads all of its standard input when that is a pipe, and then does what
// VARNELO_STANDIN_MODE says with its last argument, the output:
//   crash    writes part of the output and ends as a program does that dies of an access violation
//   hang     writes part of the output and never ends
//   silent   writes nothing and ends well
//   fail     writes part of the output and ends with exit code 3
//   slow     waits six seconds, then writes the output and ends well
//   late     the same after two seconds
//   (other)  writes the output, "decoded" and the number of bytes it read, and ends well
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? value : L"";
}

void AppendLine(const std::wstring& path, const std::wstring& line) {
    if (FILE* file = _wfopen(path.c_str(), L"ab")) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string bytes(size_t(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, bytes.data(), size, nullptr, nullptr);
        bytes.back() = '\n';
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

void WriteOutput(const wchar_t* path, const std::string& content) {
    if (FILE* file = _wfopen(path, L"wb")) {
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
}

size_t ReadAllInput() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (GetFileType(input) != FILE_TYPE_PIPE) return 0;
    size_t total = 0;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) total += got;
    return total;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    AppendLine(Environment(L"VARNELO_STANDIN_LOG"), GetCommandLineW());
    const size_t input = ReadAllInput();
    const std::wstring mode = Environment(L"VARNELO_STANDIN_MODE");
    const wchar_t* output = argc > 1 ? argv[argc - 1] : L"";
    if (mode == L"silent") return 0;
    if (mode == L"slow") Sleep(6000);
    if (mode == L"late") Sleep(2000);
    if (mode == L"crash" || mode == L"hang" || mode == L"fail") WriteOutput(output, "part");
    // Without the exception itself, which would start the debugger.
    if (mode == L"crash") TerminateProcess(GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
    if (mode == L"hang") Sleep(INFINITE);
    if (mode == L"fail") return 3;
    WriteOutput(output, "decoded " + std::to_string(input));
    return 0;
}
