#pragma once

#include <cstdint>
#include <vector>

#include "vesk/audio/sound_cache.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/audio/sound_writer.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// A stretch of a cache entry played at a gain, or of silence. Positions count frames of the entry.
struct ClipSegment {
    /// No entry means silence.
    SoundCacheRef entry;
    int32_t length = 0;
    float gain = 1;
    int32_t offset = 0;
    /// Texts that whoever fills the list attaches to the segment; they go with its copies.
    StringList entries;
};

/// Sound as stretches of cache entries, each of which plays converted to the list's rate and channels. Copies share
/// the entries, never the samples.
struct ClipList {
    int sampleRate = DefaultSampleRate;
    int channels = 1;
    /// For whoever fills the list; nothing here reads it. The CD track dialog puts the track's row + 1 there.
    uint8_t mark = 0;
    WideString name;
    /// Texts attached to the whole list, as to a segment.
    StringList entries;
    std::vector<ClipSegment> segments;

    /// In frames of the entries.
    int64_t Length() const;
};

/// Makes the list that one segment, in that format.
void SetClipListSegment(ClipList& list, const ClipSegment& segment, int sampleRate, int channels);
/// Puts the source's segments at that frame of the target, splitting a segment there, or after silence up to it.
/// Before the start, the source goes first, then as much silence.
void InsertClipList(ClipList& target, int64_t position, const ClipList& source);

/// Plays its own copy of the list, reading the entries as it goes; an entry that cannot be read is silence. An empty
/// list gives a stream whose status is Nothing.
SoundStreamRef OpenClipListStream(const ClipList& list);

/// Records the rest of the stream into a new entry, which becomes the list's one segment; on failure the list stays
/// as it was.
[[nodiscard]] TaskResult RecordStreamIntoClipList(TaskContext& task, ClipList& list, const SoundStreamRef& input);

/// 44,100 Hz stereo into a new entry, which becomes the target's one segment when the writer goes. The target must
/// outlive the writer.
SoundWriterRef NewClipCacheWriter(ClipList& target);

}  // namespace vesk
