#pragma once

#include <cstdint>

// The binary interface of the PGF plug-in.

#ifdef _WIN64
#define PGF_METHOD
#else
#define PGF_METHOD __attribute__((thiscall))
#endif

namespace vesk::pgf {

enum class Status : uint32_t { Done = 0, Cancelled = 0x20000003 };  // Any other value is a failure.

/// An offset from the end counts backwards.
enum class SeekMode : int16_t { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

struct Stream;

/// The plug-in sees a Stream as a C++ object of another compiler, which has one destructor slot where ours would have
/// two. So the table is spelled out.
struct StreamOperations {
    Stream*(PGF_METHOD* destroy)(Stream* self, unsigned flags);
    /// `count` holds the bytes asked for, and then those moved.
    void(PGF_METHOD* write)(Stream* self, int32_t* count, void* bytes);
    void(PGF_METHOD* read)(Stream* self, int32_t* count, void* bytes);
    void(PGF_METHOD* setPosition)(Stream* self, SeekMode mode, int64_t offset);
    uint64_t(PGF_METHOD* getPosition)(Stream* self);
    bool(PGF_METHOD* isValid)(Stream* self);
};

struct Stream {
    const StreamOperations* operations;
};

/// Answers true to cancel.
using ProgressCallback = bool (*)(double fraction, void* context);

// Pixels are Bgra32 with alpha and Bgr24 without, top row first, in rows of a multiple of 4 bytes.

using Load = void* __stdcall(Stream* source);
using GetImageSize = void __stdcall(void* image, int32_t* width, int32_t* height, uint8_t* hasAlpha);
using GetImage = Status __stdcall(void* image, uint8_t* pixels, int32_t layout, ProgressCallback progress,
                                  void* context);
using Save = Status __stdcall(Stream* sink, const uint8_t* pixels, int32_t hasAlpha, int32_t layout, int32_t width,
                              int32_t height, int32_t level, ProgressCallback progress, void* context);
using Close = void __stdcall(void* image);

/// The only value that is passed for `layout`.
inline constexpr int32_t StandardLayout = 1;

}  // namespace vesk::pgf
