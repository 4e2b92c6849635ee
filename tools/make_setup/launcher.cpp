// The setup program: it carries the program, the setup data file and the companion zip behind its own code, unpacks
// them into a temporary folder and runs the program as the installer. Its exit code is the installer's.
//
// What it carries lies before the code signature, if there is one, so that signing the setup keeps it readable:
//     the program, the data file, the zip, then three 64-bit little-endian sizes, then the eight bytes "VNLSETUP"
// and up to seven zero bytes that round the file to a multiple of eight.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char Magic[8] = {'V', 'N', 'L', 'S', 'E', 'T', 'U', 'P'};
constexpr const wchar_t* CarriedNames[] = {L"varnelo.exe", L"varnelo.dat", L"companion.zip"};
constexpr int CarriedCount = 3;
constexpr DWORD ChunkBytes = 1 << 16;

class File {
public:
    explicit File(HANDLE handle) : handle_(handle) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool Ok() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD count) {
    LARGE_INTEGER to = {};
    to.QuadPart = static_cast<LONGLONG>(offset);
    DWORD read = 0;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && ReadFile(file, buffer, count, &read, nullptr) &&
           read == count;
}

template <class T>
bool ReadValue(HANDLE file, uint64_t offset, T& value) {
    return ReadAt(file, offset, &value, sizeof value);
}

/// Where the carried part ends: at the signature's table when the file is signed, else at the end of the file.
bool FindCarriedEnd(HANDLE file, uint64_t& end) {
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size)) return false;
    end = static_cast<uint64_t>(size.QuadPart);
    uint32_t header = 0;
    uint16_t magic = 0;
    if (!ReadValue(file, 0x3c, header) || !ReadValue(file, header + 24, magic)) return false;
    // The certificate table is the fifth data directory of the optional header.
    const uint64_t directories = header + 24 + (magic == 0x20b ? 112 : 96);
    uint32_t certificates = 0;
    uint32_t certificatesSize = 0;
    if (!ReadValue(file, directories + 4 * 8, certificates) ||
        !ReadValue(file, directories + 4 * 8 + 4, certificatesSize))
        return false;
    if (certificates != 0 && certificatesSize != 0 && certificates <= end) end = certificates;
    return true;
}

bool CopyRange(HANDLE from, uint64_t offset, uint64_t count, const std::wstring& path) {
    File to(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!to.Ok()) return false;
    std::vector<char> buffer(ChunkBytes);
    while (count > 0) {
        const DWORD chunk = static_cast<DWORD>(count < ChunkBytes ? count : ChunkBytes);
        DWORD written = 0;
        if (!ReadAt(from, offset, buffer.data(), chunk) ||
            !WriteFile(to.get(), buffer.data(), chunk, &written, nullptr) || written != chunk) {
            return false;
        }
        offset += chunk;
        count -= chunk;
    }
    return true;
}

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

/// A folder of its own in the user's temporary folder.
std::wstring MakeWorkFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, temp) == 0) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = std::wstring(temp) + L"varnelosetup-" + std::to_wstring(GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(GetTickCount() + attempt);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    }
    return {};
}

void Fail(const wchar_t* text) {
    if (GetEnvironmentVariableW(L"LQUIET", nullptr, 0) == 0) {
        MessageBoxW(nullptr, text, L"Installatiefout", MB_ICONERROR | MB_OK);
    }
}

int Launch() {
    const std::wstring self = ModulePath();
    File setup(CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    uint64_t end = 0;
    if (!setup.Ok() || !FindCarriedEnd(setup.get(), end)) return 5;
    // The signature's table starts at a multiple of eight; the carried part was rounded up to that beforehand.
    char tail[8] = {};
    while (end >= 8 && ReadAt(setup.get(), end - 8, tail, 8) && std::memcmp(tail, Magic, 8) != 0 && tail[7] == 0) {
        --end;
    }
    uint64_t sizes[CarriedCount] = {};
    if (end < 8 + sizeof sizes || std::memcmp(tail, Magic, 8) != 0 ||
        !ReadAt(setup.get(), end - 8 - sizeof sizes, sizes, sizeof sizes)) {
        return 5;
    }
    uint64_t start = end - 8 - sizeof sizes;
    for (const uint64_t size : sizes) {
        if (size > start) return 5;
        start -= size;
    }
    const std::wstring folder = MakeWorkFolder();
    if (folder.empty()) return 6;
    std::wstring paths[CarriedCount];
    bool unpacked = true;
    for (int i = 0; i < CarriedCount && unpacked; ++i) {
        paths[i] = folder + L"\\" + CarriedNames[i];
        unpacked = sizes[i] == 0 || CopyRange(setup.get(), start, sizes[i], paths[i]);
        start += sizes[i];
    }
    int result = 7;
    if (unpacked) {
        std::wstring commandLine =
            Quoted(paths[0]) + L" -installer " + Quoted(self) + L" -instdata " + Quoted(paths[1]);
        STARTUPINFOW startup = {sizeof startup};
        PROCESS_INFORMATION started = {};
        if (CreateProcessW(paths[0].c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                           &startup, &started)) {
            CloseHandle(started.hThread);
            WaitForSingleObject(started.hProcess, INFINITE);
            DWORD code = 0;
            result = GetExitCodeProcess(started.hProcess, &code) ? static_cast<int>(code) : 7;
            CloseHandle(started.hProcess);
        } else {
            Fail(L"Het installatieprogramma kon niet worden uitgevoerd.");
        }
    } else {
        Fail(L"Het installatieprogramma kon zijn bestanden niet uitpakken. Controleer of er genoeg vrije ruimte is.");
    }
    for (const std::wstring& path : paths) {
        if (!path.empty()) DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(folder.c_str());
    return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    return Launch();
}
