#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "vesk/image/raster_image.h"
#include "vesk/video/video_format.h"

namespace vesk {

/// One picture of a film and where it lies, in milliseconds from the start.
struct VideoFrame {
    RasterImage image;
    int32_t timeMs = 0;
    int32_t durationMs = 0;

    /// Takes the other's pixels and times, leaving it empty at time 0.
    void MoveFrom(VideoFrame& other) {
        image = std::move(other.image);
        other.image = RasterImage();
        timeMs = std::exchange(other.timeMs, 0);
        durationMs = std::exchange(other.durationMs, 0);
    }
    /// A copy of the pixels; false when they could not be allocated.
    bool CopyFrom(const VideoFrame& other) {
        timeMs = other.timeMs;
        durationMs = other.durationMs;
        return image.Assign(other.image);
    }
    void Clear() {
        image = RasterImage();
        timeMs = durationMs = 0;
    }
};

/// Why a source or sink stopped working. Stored as a byte.
enum class FrameStatus : uint8_t {
    Working = 0,
    SharedFailure = 1,  ///< The one failed source that stands in for a missing one.
    Failed = 2,
    OutOfMemory = 8,
    ConversionFailed = 7,
    ProcessingFailed = 9,
};

/// An object shared through counted references, counted from any thread.
class Counted {
public:
    Counted() = default;
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    virtual ~Counted() = default;

    void AddRef() { count_.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

protected:
    /// For a shared object that must outlive every reference.
    void MakePermanent() { count_.store(1024); }

private:
    std::atomic<int32_t> count_{0};
};

/// A counted reference that is never empty: without an object it holds the type's shared failed one.
template <class T, T& (*Fallback)()>
class NeverEmptyRef {
public:
    NeverEmptyRef() : NeverEmptyRef(nullptr) {}
    /// Takes a new object or shares an existing one.
    explicit NeverEmptyRef(T* object) : object_(object ? object : &Fallback()) { object_->AddRef(); }
    NeverEmptyRef(const NeverEmptyRef& other) : NeverEmptyRef(other.object_) {}
    NeverEmptyRef& operator=(NeverEmptyRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~NeverEmptyRef() { object_->Release(); }

    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    T* get() const { return object_; }

private:
    T* object_;
};

}  // namespace vesk
