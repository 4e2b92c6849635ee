/*
 * Provides one sink that refuses every frame, made at the first call and shared by all callers as
 * a ready failed result.
 */
#include "vesk/video/frame_sink.h"

namespace vesk {
namespace {

class SharedFailedSink final : public FrameSink {
public:
    SharedFailedSink() {
        SetStatus(FrameStatus::Failed);
        MakePermanent();
    }
    bool WriteFrame(const VideoFrame&) override { return false; }
};

}  // namespace

FrameSink& SharedFailedFrameSink() {
    static SharedFailedSink sink;
    return sink;
}

}  // namespace vesk
