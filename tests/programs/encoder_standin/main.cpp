// Stands in for an encoder program of the video writers, for the ways in which one can fail. VARNELO_ENCODER_MODE:
//   packets         reads all input, then writes an empty and a negative length prefix and the packet "abc", and ends
//                   well
//   oversize        writes a length prefix of 70,000 and as many bytes, and ends well
//   die             writes one packet and ends with exit code 3 without reading its input
//   hang            never writes and never ends
//   picture-size    answers the start of the H.264 protocol, then claims a packet larger than the room left
//   picture-marker  speaks the H.264 protocol with a wrong marker in every reply, and never has a packet
//   picture-headers announces 16 bytes of stream headers, writes 3 and ends
//   picture-die     answers the start of the H.264 protocol, then ends at the first picture
//   picture-record  returns the start record it was sent as its stream headers, and never has a packet
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

HANDLE In() {
    return GetStdHandle(STD_INPUT_HANDLE);
}
HANDLE Out() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool ReadExact(void* buffer, DWORD size) {
    auto* bytes = static_cast<char*>(buffer);
    DWORD total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(In(), bytes + total, size - total, &got, nullptr) || got == 0) return false;
        total += got;
    }
    return true;
}

void Write(const void* bytes, DWORD size) {
    DWORD written = 0;
    WriteFile(Out(), bytes, size, &written, nullptr);
}

void Write32(uint32_t value) {
    Write(&value, 4);
}

void Packet(const std::string& bytes) {
    Write32(static_cast<uint32_t>(bytes.size()));
    Write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

void ReadAllInput() {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(In(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
}

// Reads command 1 and its record, and answers that so many bytes of stream headers follow, with the given marker.
void AnswerStart(uint32_t marker, uint32_t headerBytes = 0) {
    char record[4 + 327];
    if (!ReadExact(record, sizeof record)) ExitProcess(1);
    Write32(headerBytes);
    Write32(marker);
}

// Answers pictures and requests for held ones with no packet, and the stop, each with the given marker.
void AnswerWithoutPackets(uint32_t marker) {
    uint32_t command = 0;
    while (ReadExact(&command, 4)) {
        char record[56];
        const DWORD recordBytes = command == 2 ? 56 : command == 3 ? 12 : 4;
        if (command < 2 || command > 4 || !ReadExact(record, recordBytes)) ExitProcess(1);
        if (command == 4) {
            Write32(marker);
            return;
        }
        char reply[25] = {};
        std::memcpy(reply + 21, &marker, 4);
        Write(reply, sizeof reply);
    }
}

}  // namespace

int wmain() {
    wchar_t value[64] = {};
    GetEnvironmentVariableW(L"VARNELO_ENCODER_MODE", value, 64);
    const std::wstring mode = value;
    if (mode == L"oversize") {
        Packet(std::string(70000, 'x'));
    } else if (mode == L"die") {
        Packet("abc");
        return 3;
    } else if (mode == L"hang") {
        Sleep(INFINITE);
    } else if (mode == L"picture-size" || mode == L"picture-die") {
        AnswerStart(0x12345);
        char record[4 + 56];
        if (!ReadExact(record, sizeof record) || mode == L"picture-die") return 3;
        Write32(0x7FFFFFFF);
        char rest[21] = {};
        rest[17] = 0x45;
        rest[18] = 0x23;
        rest[19] = 0x01;
        Write(rest, sizeof rest);
        ReadAllInput();
    } else if (mode == L"picture-marker") {
        AnswerStart(0x54321);
        AnswerWithoutPackets(0x54321);
    } else if (mode == L"picture-record") {
        char record[327];
        if (!ReadExact(record, 4) || !ReadExact(record, sizeof record)) return 1;
        Write32(sizeof record);
        Write32(0x12345);
        Write(record, sizeof record);
        AnswerWithoutPackets(0x12345);
    } else if (mode == L"picture-headers") {
        AnswerStart(0x12345, 16);
        Write("abc", 3);
    } else {
        ReadAllInput();
        Write32(0);
        Write32(0xFFFFFFFF);
        Packet("abc");
    }
    return 0;
}
