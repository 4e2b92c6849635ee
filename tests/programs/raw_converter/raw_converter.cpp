// Stands in for the camera-raw converter. It knows files that read "raw WIDTH HEIGHT", and prints for them a pixmap
// whose pixel (x, y) is red x, green y, blue 7, in uneven pieces. On a file that reads "hang" it never ends.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void PrintInPieces(std::string_view text) {
    for (size_t piece = 1; !text.empty(); piece = piece * 3 + 1) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min(piece, text.size()));
        if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), count, &written, nullptr)) return;
        text.remove_prefix(written);
        Sleep(5);
    }
}

std::string Pixmap(int width, int height) {
    std::string pixmap = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixmap += {static_cast<char>(x), static_cast<char>(y), 7};
    }
    return pixmap;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    FILE* file = argc == 4 ? _wfopen(argv[3], L"rb") : nullptr;
    if (!file) return 1;
    char word[8] = {};
    int width = 0;
    int height = 0;
    const int fields = std::fscanf(file, "%7s %d %d", word, &width, &height);
    if (word == std::string("hang")) Sleep(INFINITE);
    if (word != std::string("raw") || fields != 3) return 1;

    const std::wstring options = std::wstring(argv[1]) + argv[2];
    if (options == L"-i-v") PrintInPieces("Camera: none\nNumber of raw images: 2\nFilter pattern: RGGB\n");
    if (options == L"-c-w") PrintInPieces(Pixmap(width, height));
    return 0;
}
