// Another program on the clipboard, for the tests of the clipboard's blobs and text. It uses the bare system calls,
// not the library's own, so that both ends are not wrong in the same way. It takes the blob of the format named on its
// command line and the text, and puts back the blob reversed and the text with " terug" added.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int Failed = 1;

std::vector<BYTE> Read(UINT format) {
    const HGLOBAL block = GetClipboardData(format);
    const auto* data = block ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
    if (!data) return {};
    std::vector<BYTE> bytes(data, data + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

bool Write(UINT format, const void* data, size_t size) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    void* const target = block ? GlobalLock(block) : nullptr;
    if (!target) return false;
    std::copy_n(static_cast<const BYTE*>(data), size, static_cast<BYTE*>(target));
    GlobalUnlock(block);
    if (SetClipboardData(format, block)) return true;
    GlobalFree(block);
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return Failed;
    const UINT format = RegisterClipboardFormatW(argv[1]);
    if (!OpenClipboard(nullptr)) return Failed;
    std::vector<BYTE> blob = Read(format);
    const std::vector<BYTE> textBytes = Read(CF_UNICODETEXT);
    std::wstring text(reinterpret_cast<const wchar_t*>(textBytes.data()), textBytes.size() / sizeof(wchar_t));
    text = text.substr(0, text.find(L'\0')) + L" terug";
    std::ranges::reverse(blob);
    const bool written = !blob.empty() && EmptyClipboard() && Write(format, blob.data(), blob.size()) &&
                         Write(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    CloseClipboard();
    return written ? 0 : Failed;
}
