#pragma once

#include <cstdint>

#include "vesk/audio/sound_stream.h"
#include "vesk/audio/sound_writer.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

// Decoded sound kept on disk as numbered entries, each three files in the cache folder: the samples (".aud", 32-bit
// floats), a coarse overview of their peaks for drawing (".grf", two bytes per channel for every 256 frames) and their
// format (".audinfo"). Entries are counted by reference across the process; one that nobody refers to any more is
// deleted, unless it is a still valid decoding of a file that it names.

namespace vesk {

using SoundCacheId = uint16_t;
/// No free id, or a file name that is not an entry's.
inline constexpr SoundCacheId NoCacheEntry = 0xFFFE;
/// No samples: silence, in a clip list.
inline constexpr SoundCacheId SilentCacheEntry = 0xFFFF;
inline constexpr int OverviewBlockFrames = 256;

/// The folder is the per-user data folder's "soundcache", which is created.
void CreateSoundCacheFolder();
/// A new folder forgets every reference count; an empty one turns the cache off.
void SetSoundCacheFolder(const WideString& folder);
WideString GetSoundCacheFolder();

/// Empty for silence.
WideString SoundCacheFilePath(SoundCacheId id, std::wstring_view extension);
/// The number that a file name starts with; NoCacheEntry for anything else.
SoundCacheId SoundCacheIdFromFileName(std::wstring_view path);

/// The lowest id that is neither referred to nor on disk, with one reference; NoCacheEntry when none is left even
/// after a clean-up.
SoundCacheId AllocateSoundCacheId();
SoundCacheId AddSoundCacheRef(SoundCacheId id);
/// The last reference deletes the entry's files, unless they are a valid decoding of their source.
void ReleaseSoundCacheRef(SoundCacheId id);
/// How many references the id has; for tests and clean-ups.
uint16_t CountSoundCacheRefs(SoundCacheId id);

/// Owns one reference to an entry; a copy owns another.
class SoundCacheRef {
public:
    SoundCacheRef() = default;
    /// Takes over a reference that the caller holds, such as a fresh allocation's.
    static SoundCacheRef Adopt(SoundCacheId id);
    SoundCacheRef(const SoundCacheRef& other) : id_(AddSoundCacheRef(other.id_)) {}
    SoundCacheRef(SoundCacheRef&& other) noexcept : id_(std::exchange(other.id_, NoCacheEntry)) {}
    SoundCacheRef& operator=(SoundCacheRef other) noexcept {
        std::swap(id_, other.id_);
        return *this;
    }
    ~SoundCacheRef() { ReleaseSoundCacheRef(id_); }

    SoundCacheId Id() const { return id_; }
    bool IsEntry() const { return id_ < NoCacheEntry; }

private:
    SoundCacheId id_ = NoCacheEntry;
};

/// Writes one entry, and its format when it is finished; holds a reference of its own meanwhile. A writer that cannot
/// create the files, or loses a write, has failed.
SoundWriterRef NewSoundCacheWriter(int channels, int sampleRate, const SoundCacheRef& entry);

/// Writes the rest of the stream into the entry; `frames` is what was written. Fails at once, writing nothing, when
/// the disk lacks room for it and 100 MB more. The entry's reference is this call's own.
[[nodiscard]] TaskResult RecordStreamIntoCache(TaskContext& task, const SoundStreamRef& input, SoundCacheRef entry,
                                               int32_t& frames);

/// The samples of an ".aud" file, in the format of its ".audinfo"; the status NoCacheInfo without one.
SoundStreamRef OpenCachedAudFile(const WideString& path);

/// At the end of a run: removes incomplete entries, and unreferenced ones by age or, on a full disk, all of them.
void CleanSoundCache();

}  // namespace vesk
