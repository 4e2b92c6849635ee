#pragma once

#include <windows.h>

#include <cstdint>

#include "score/model/score.h"
#include "vesk/core/task_context.h"

namespace varnelo {

/// What the video export dialog chooses, and the size of the window that the frames start from.
struct VideoExportSettings {
    enum Aspect : int32_t { Wide = 0, Television = 1, WindowShape = 2 };

    int32_t windowWidth = 1280;
    int32_t windowHeight = 720;
    double frameRate = 30;
    int32_t resolution = 0;  ///< 0 "Hoog", 1 "Medium", 2 "Laag": how well the pictures are encoded.
    int32_t aspect = Wide;
    bool timeDisplay = true;
    bool watermark = true;
    /// How many threads draw the frames; 0 for as many as the machine affords.
    int32_t drawingThreads = 0;
    WideString proposedName;
    WideString outputPath;

    /// The frame: the window's height with a width for 16:9 or 4:3, or the window's own shape; both sides even.
    SIZE FrameSize() const;
};

/// The line at the foot of every frame when the watermark is wanted.
extern const wchar_t VideoWatermarkText[];

/// True when some note of the score sounds.
bool HasAudibleNotes(const Score& score);

/// The film of the score, written to the settings' output path through the same road for the window and the console:
/// the performance rendered to sound with two seconds of silence after it, and the pages drawn as it plays. An older
/// file of that name is replaced only by a complete film; after a failure or a cancel nothing new is left.
/// soundBrokeDown, when given, tells whether the failure was a sound rendering that came back with a bad status.
[[nodiscard]] TaskResult ExportScoreVideo(Score& score, const VideoExportSettings& settings, TaskContext& task,
                                          bool* soundBrokeDown = nullptr);

}  // namespace varnelo
