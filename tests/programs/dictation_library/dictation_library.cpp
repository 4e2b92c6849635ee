// Stands in for the DVS and DSS decoder libraries. A source file's first byte says what happens: for DVS a digit or
// a letter from 'a' gives the error code (0, 1, ... or 10, 11, ...) that DVS_Decode answers; for DSS '2' or '3' is
// the file kind, 'x' a file that the library refuses, and 's' one whose decoding does not start.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

char FirstByte(const char* path) {
    char first = 0;
    if (FILE* file = std::fopen(path, "rb")) {
        first = char(std::fgetc(file));
        std::fclose(file);
    }
    return first;
}

struct FileInfo {
    int32_t kind;
    int32_t duration;
};

struct Chunk {
    const uint8_t* samples;
    int32_t bytes;
    int32_t shortForm;
};

char dssFirst = 0;
int chunksLeft = 0;
uint8_t chunkSamples[660];

}  // namespace

extern "C" {

__declspec(dllexport) int __stdcall DVS_Decode(const char* source, const char* output, HMODULE,
                                               void(__stdcall* progress)(double)) {
    const char first = FirstByte(source);
    const int code = first >= 'a' ? first - 'a' + 10 : first - '0';
    progress(0.5);
    if (code == 0) {
        if (FILE* file = std::fopen(output, "wb")) {
            std::fputs("RIFF", file);
            std::fclose(file);
        }
    }
    return code;
}

__declspec(dllexport) int __stdcall DSSInitDecoder(uint32_t* control, int32_t) {
    return control ? 0 : 1;
}

__declspec(dllexport) int __stdcall DSSActiveFolder(const char* folder) {
    return folder ? 0 : 1;
}

__declspec(dllexport) int __stdcall DSSActiveFile(const char* path, FileInfo* info) {
    dssFirst = FirstByte(path);
    if (dssFirst == 'x' || dssFirst == 0) return 1;
    *info = {dssFirst - '0', 120};
    return 0;
}

__declspec(dllexport) int __stdcall DSSStartDecoding(uint32_t) {
    chunksLeft = 5;
    return dssFirst == 's' ? 1 : 0;
}

__declspec(dllexport) int __stdcall DSSDecodeToPCM(Chunk* chunk) {
    if (chunksLeft-- <= 0) return -1;
    for (uint8_t& sample : chunkSamples) sample = 0x11;
    *chunk = {chunkSamples, int32_t(sizeof chunkSamples), 0};
    return 0;
}
}
