/*
 * Provides one source that delivers no frame and refuses each seek, made at the first call and
 * shared by all callers as a ready failed result.
 */
#include "vesk/video/frame_source.h"

namespace vesk {
namespace {

class SharedFailedSource final : public FrameSource {
public:
    SharedFailedSource() {
        SetFailed(FrameStatus::SharedFailure);
        MakePermanent();
    }
    bool GetFrame(TaskContext&, VideoFrame&, int32_t) override { return false; }
    bool SeekToTime(int32_t) override { return false; }
};

}  // namespace

FrameSource& SharedFailedFrameSource() {
    static SharedFailedSource source;
    return source;
}

}  // namespace vesk
