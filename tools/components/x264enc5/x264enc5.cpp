// x264enc5: encodes pictures to H.264 for the program's container writers.
//
// The program writes commands on the standard input and reads replies on the standard output; the pictures and the
// compressed packets travel through a file that both map. All integers are little-endian, and the fixed records end
// with the marker 0x12345.
//
//   1 start:  a 327-byte settings record; reply: the size N of the stream headers and the marker, then N bytes.
//   2 encode: a 56-byte frame record; reply: a 25-byte packet record, the packet itself after the planes.
//   3 drain:  12 bytes; reply: a packet record, the packet at the start of the shared file, size 0 when none is left.
//   4 stop:   the marker; reply: 4 bytes, then the program ends.
//
// Settings: option A keeps the stream headers out of the stream and returns them at start (for containers that store
// them in their header); V is the thread count (0: one per processor); B asks for a stream that Blu-ray players take,
// C for access-unit delimiters and hypothetical reference decoder timing, both for recorder transport streams. A
// constant quality above 0 is the CRF; otherwise the bit rate (kbit/s) is the average. The "baseline" profile has no
// B-frames, so packets then come in presentation order.
//
// Exit codes: 0 stopped, 1 a bad command or record, 2 the shared file cannot be opened, 3 the encoder refused the
// settings or a picture, 4 a packet does not fit in the shared file.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <x264.h>
}

#include "../packet_io/packet_io.h"

namespace {

using packet_io::Get32;
using packet_io::Get64;
using packet_io::Put32;
using packet_io::Put64;

constexpr uint32_t Marker = 0x12345;
constexpr size_t SettingsSize = 327;
constexpr size_t FrameSize = 56;
constexpr size_t DrainSize = 12;

enum class Command : uint32_t { Start = 1, Encode = 2, Drain = 3, Stop = 4 };
enum class Exit : int { Stopped = 0, Protocol = 1, SharedFile = 2, Encoder = 3, PacketTooLarge = 4 };

struct Settings {
    bool globalHeaders = false;
    int width = 0;
    int height = 0;
    int aspectNum = 0;
    int aspectDen = 0;
    int timeBaseNum = 1;
    int timeBaseDen = 1000;
    double crf = 0;
    int threads = 0;
    std::string sharedName;
    bool bluray = false;
    std::string profile;
    bool delimiters = false;
    int kbps = 0;
};

Settings ParseSettings(const unsigned char* r) {
    Settings s;
    s.globalHeaders = r[0] != 0;
    s.width = static_cast<int>(Get32(r + 1));
    s.height = static_cast<int>(Get32(r + 5));
    s.aspectNum = static_cast<int>(Get32(r + 9));
    s.aspectDen = static_cast<int>(Get32(r + 13));
    s.timeBaseNum = static_cast<int>(Get32(r + 17));
    s.timeBaseDen = static_cast<int>(Get32(r + 21));
    std::memcpy(&s.crf, r + 25, 8);
    s.threads = static_cast<int>(Get32(r + 33));
    s.sharedName.assign(reinterpret_cast<const char*>(r + 37), strnlen(reinterpret_cast<const char*>(r + 37), 256));
    s.bluray = r[293] != 0;
    s.profile.assign(reinterpret_cast<const char*>(r + 294), strnlen(reinterpret_cast<const char*>(r + 294), 20));
    s.delimiters = r[314] != 0;
    s.kbps = static_cast<int>(Get32(r + 315));
    return s;
}

// The file that the program made, opened by its name (UTF-8) and mapped whole.
class SharedFile {
public:
    ~SharedFile() {
        if (view_) UnmapViewOfFile(view_);
        if (mapping_) CloseHandle(mapping_);
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    bool Open(const std::string& utf8Name) {
        const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Name.data(),
                                               static_cast<int>(utf8Name.size()), nullptr, 0);
        if (length <= 0) return false;
        std::wstring name(size_t(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8Name.data(), static_cast<int>(utf8Name.size()), name.data(), length);
        file_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_ == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file_, &size) || size.QuadPart <= 0 || size.QuadPart > 0xFFFFFFFFll) return false;
        size_ = static_cast<size_t>(size.QuadPart);
        mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READWRITE, 0, 0, nullptr);
        if (!mapping_) return false;
        view_ = static_cast<unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        return view_ != nullptr;
    }
    unsigned char* Data() const { return view_; }
    size_t Size() const { return size_; }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    unsigned char* view_ = nullptr;
    size_t size_ = 0;
};

int Gcd(int a, int b) {
    while (b != 0) {
        const int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

bool Configure(x264_param_t& param, const Settings& s) {
    if (x264_param_default_preset(&param, "fast", nullptr) < 0) return false;
    param.i_csp = X264_CSP_I420;
    param.i_width = s.width;
    param.i_height = s.height;
    param.i_threads = s.threads > 0 ? s.threads : X264_THREADS_AUTO;
    param.i_log_level = X264_LOG_ERROR;
    // Times are those of the pictures; the nominal rate only guides rate control.
    param.b_vfr_input = 1;
    param.i_timebase_num = static_cast<uint32_t>(s.timeBaseNum > 0 ? s.timeBaseNum : 1);
    param.i_timebase_den = static_cast<uint32_t>(s.timeBaseDen > 0 ? s.timeBaseDen : 1000);
    param.i_fps_num = 30;
    param.i_fps_den = 1;
    if (s.aspectNum > 0 && s.aspectDen > 0) {
        // The record gives the shape of one pixel.
        const int common = Gcd(s.aspectNum, s.aspectDen);
        param.vui.i_sar_width = s.aspectNum / common;
        param.vui.i_sar_height = s.aspectDen / common;
    }
    if (s.crf > 0) {
        param.rc.i_rc_method = X264_RC_CRF;
        param.rc.f_rf_constant = static_cast<float>(s.crf);
    } else if (s.kbps > 0) {
        param.rc.i_rc_method = X264_RC_ABR;
        param.rc.i_bitrate = s.kbps;
    }
    param.b_repeat_headers = s.globalHeaders ? 0 : 1;
    param.b_annexb = 1;
    if (s.bluray) {
        param.b_bluray_compat = 1;
        param.i_keyint_max = 30;
        param.rc.i_vbv_max_bitrate = param.rc.i_vbv_max_bitrate > 0 ? param.rc.i_vbv_max_bitrate : 40000;
        param.rc.i_vbv_buffer_size = param.rc.i_vbv_buffer_size > 0 ? param.rc.i_vbv_buffer_size : 30000;
    }
    if (s.delimiters) {
        param.b_aud = 1;
        param.i_nal_hrd = s.bluray ? X264_NAL_HRD_VBR : X264_NAL_HRD_NONE;
    }
    x264_param_apply_fastfirstpass(&param);
    if (!s.profile.empty() && x264_param_apply_profile(&param, s.profile.c_str()) < 0) return false;
    return true;
}

class Encoder {
public:
    ~Encoder() {
        if (encoder_) x264_encoder_close(encoder_);
    }

    Exit Run(HANDLE in, HANDLE out) {
        for (;;) {
            unsigned char word[4];
            if (!packet_io::ReadExact(in, word, 4)) return Exit::Stopped;  // The program went away.
            const auto command = static_cast<Command>(Get32(word));
            Exit result = Exit::Protocol;
            switch (command) {
                case Command::Start:
                    result = Start(in, out);
                    break;
                case Command::Encode:
                    result = EncodeOne(in, out);
                    break;
                case Command::Drain:
                    result = Drain(in, out);
                    break;
                case Command::Stop: {
                    unsigned char marker[4];
                    if (!packet_io::ReadExact(in, marker, 4)) return Exit::Protocol;
                    Put32(word, Marker);
                    packet_io::WriteAll(out, word, 4);
                    return Exit::Stopped;
                }
            }
            if (result != Exit::Stopped) return result;
        }
    }

private:
    Exit Start(HANDLE in, HANDLE out) {
        unsigned char record[SettingsSize];
        if (encoder_ || !packet_io::ReadExact(in, record, sizeof record)) return Exit::Protocol;
        if (Get32(record + 323) != Marker) return Exit::Protocol;
        const Settings settings = ParseSettings(record);
        if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 != 0 || settings.height % 2 != 0)
            return Exit::Protocol;
        if (!shared_.Open(settings.sharedName)) return Exit::SharedFile;
        x264_param_t param;
        if (!Configure(param, settings)) return Exit::Encoder;
        encoder_ = x264_encoder_open(&param);
        if (!encoder_) return Exit::Encoder;
        width_ = settings.width;
        height_ = settings.height;

        std::string headers;
        if (settings.globalHeaders) {
            x264_nal_t* nals = nullptr;
            int count = 0;
            if (x264_encoder_headers(encoder_, &nals, &count) < 0) return Exit::Encoder;
            for (int i = 0; i < count; ++i)
                headers.append(reinterpret_cast<const char*>(nals[i].p_payload), size_t(nals[i].i_payload));
        }
        unsigned char reply[8];
        Put32(reply, static_cast<uint32_t>(headers.size()));
        Put32(reply + 4, Marker);
        if (!packet_io::WriteAll(out, reply, 8) || !packet_io::WriteAll(out, headers.data(), headers.size()))
            return Exit::Protocol;
        return Exit::Stopped;
    }

    Exit EncodeOne(HANDLE in, HANDLE out) {
        unsigned char record[FrameSize];
        if (!encoder_ || !packet_io::ReadExact(in, record, sizeof record)) return Exit::Protocol;
        if (Get32(record + 52) != Marker) return Exit::Protocol;
        uint32_t offsets[3], sizes[3], strides[3];
        for (int i = 0; i < 3; ++i) {
            offsets[i] = Get32(record + 4 * i);
            sizes[i] = Get32(record + 12 + 4 * i);
            strides[i] = Get32(record + 24 + 4 * i);
            const uint32_t rows = static_cast<uint32_t>(i == 0 ? height_ : height_ / 2);
            const uint32_t columns = static_cast<uint32_t>(i == 0 ? width_ : width_ / 2);
            if (strides[i] < columns || uint64_t(strides[i]) * rows > sizes[i] ||
                uint64_t(offsets[i]) + sizes[i] > shared_.Size())
                return Exit::Protocol;
        }
        const uint32_t used = Get32(record + 36);
        const uint32_t free = Get32(record + 40);
        if (uint64_t(used) + free > shared_.Size()) return Exit::Protocol;

        x264_picture_t picture;
        x264_picture_init(&picture);
        picture.img.i_csp = X264_CSP_I420;
        picture.img.i_plane = 3;
        for (int i = 0; i < 3; ++i) {
            picture.img.plane[i] = shared_.Data() + offsets[i];
            picture.img.i_stride[i] = static_cast<int>(strides[i]);
        }
        picture.i_pts = Get64(record + 44);
        return Reply(out, &picture, used, free);
    }

    Exit Drain(HANDLE in, HANDLE out) {
        unsigned char record[DrainSize];
        if (!encoder_ || !packet_io::ReadExact(in, record, sizeof record)) return Exit::Protocol;
        const uint32_t free = Get32(record + 8);
        if (free > shared_.Size()) return Exit::Protocol;
        if (x264_encoder_delayed_frames(encoder_) <= 0) return ReplyPacket(out, 0, 0, 0, false);
        return Reply(out, nullptr, 0, free);
    }

    // Encodes one picture (or, without one, takes a held one) and places the packet at offset `at`.
    Exit Reply(HANDLE out, x264_picture_t* picture, uint32_t at, uint32_t free) {
        x264_nal_t* nals = nullptr;
        int count = 0;
        x264_picture_t encoded;
        int size = x264_encoder_encode(encoder_, &nals, &count, picture, &encoded);
        // While draining, a call may come back empty with pictures still held by its threads.
        while (!picture && size == 0 && x264_encoder_delayed_frames(encoder_) > 0)
            size = x264_encoder_encode(encoder_, &nals, &count, nullptr, &encoded);
        if (size < 0) return Exit::Encoder;
        if (size == 0) return ReplyPacket(out, 0, 0, 0, false);
        if (uint32_t(size) > free) return Exit::PacketTooLarge;
        // The payloads of one call lie one after the other.
        std::memcpy(shared_.Data() + at, nals[0].p_payload, size_t(size));
        return ReplyPacket(out, uint32_t(size), encoded.i_pts, encoded.i_dts, encoded.b_keyframe != 0);
    }

    Exit ReplyPacket(HANDLE out, uint32_t size, int64_t pts, int64_t dts, bool key) {
        unsigned char reply[25];
        Put32(reply, size);
        Put64(reply + 4, pts);
        Put64(reply + 12, dts);
        reply[20] = key ? 1 : 0;
        Put32(reply + 21, Marker);
        return packet_io::WriteAll(out, reply, sizeof reply) ? Exit::Stopped : Exit::Protocol;
    }

    SharedFile shared_;
    x264_t* encoder_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace

int wmain(int, wchar_t**) {
    Encoder encoder;
    return static_cast<int>(encoder.Run(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)));
}
