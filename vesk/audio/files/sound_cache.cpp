/*
 * Keeps recorded sound in a folder of numbered entries, counts the references to each and removes
 * those no longer wanted. An entry is three files named by its id: the samples, an overview of
 * their peaks and a record of the format. The writer makes the record last, and opening an entry
 * reads it first. Folder, counts and marks for ids in use are shared behind one lock that is not
 * recursive, so helpers that take it are called before or after it is held. A folder must be set
 * before ids can be handed out.
 */
#include "vesk/audio/sound_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "vesk/audio/sound_file.h"
#include "vesk/audio/stream_pump.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/core/structured_container.h"

namespace vesk {
namespace {

constexpr std::wstring_view SamplesExtension = L".aud";
constexpr std::wstring_view OverviewExtension = L".grf";
constexpr std::wstring_view InfoExtension = L".audinfo";
// A number in a file name from here on is no id.
constexpr size_t IdCount = 0x10000;
/// A count from here on stays as it is: such an entry is never deleted by a release.
constexpr uint16_t SaturatedCount = 0xFFFE;
constexpr DWORD InfoRetryBudget = 3000;
// `MAX_PATH` counts the terminating null as well.
constexpr size_t MaxFolderChars = MAX_PATH - 1;
constexpr int64_t RecordingMargin = 26'214'400;  // Samples, with the length: 100 MiB.

/// The elements of an entry's format file.
enum class AudioInfoId : uint16_t {
    SampleRate = 16,
    Channels = 17,
    Source = 80,
    SourcePath = 81,
    SourceTime = 82,
    SourceSize = 83,
    LastUse = 84,
    // The wide forms of the two times above. A reader takes either form, and of several in one
    // record the last one read counts.
    SourceTime64 = 86,
    LastUse64 = 87,
};

// Every field is read and written under the lock.
struct CacheState {
    std::mutex lock;
    WideString folder;
    std::array<uint16_t, IdCount> counts{};
    // 1 where the scan found samples or where an id was handed out, even before its file exists.
    std::array<uint8_t, IdCount> onDisk{};
    // Set from the start, so the first allocation reads the folder before it picks an id.
    bool rescan = true;
};

CacheState& State() {
    static CacheState state;
    return state;
}

// Gives a copy, so the caller can go on using it after the lock is released. Calling this with the
// lock held would block for good.
WideString Folder() {
    CacheState& state = State();
    const std::scoped_lock hold(state.lock);
    return state.folder;
}

struct AudioInfo {
    int sampleRate = 0;
    int channels = 0;
    std::optional<TimeValue> lastUse;
    /// Whether one of the recorded sources is still there, unchanged.
    bool sourceIsCurrent = false;
};

/// The source file's last write, as the local clock showed it, in seconds since 1970.
std::optional<TimeValue> LocalWriteTime(const WideString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FILETIME local{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) {
        return std::nullopt;
    }
    return FileTimeToTimeT(local);
}

// A source counts as current only when the record holds its path, time and size, and the file on
// disk still agrees with both.
bool IsCurrentSource(const Element& group) {
    WideString path;
    // Plain values with flags: the 32-bit compiler cannot see that an optional read below was set.
    int64_t time = 0;
    int64_t size = 0;
    bool knowsTime = false;
    bool knowsSize = false;
    // A failed read leaves the value and its flag as they were, so a narrow time stays when the
    // wide one cannot be read.
    const auto take = [](int64_t& value, bool& known, auto read) {
        if (read) {
            value = static_cast<int64_t>(*read);
            known = true;
        }
    };
    for (const Element& child : group) {
        switch (child.Id<AudioInfoId>()) {
            case AudioInfoId::SourcePath:
                child.Read(path);
                break;
            case AudioInfoId::SourceTime:
                take(time, knowsTime, child.ReadInt());
                break;
            case AudioInfoId::SourceTime64:
                take(time, knowsTime, child.ReadInt64());
                break;
            case AudioInfoId::SourceSize:
                take(size, knowsSize, child.ReadInt64());
                break;
            default:
                break;
        }
    }
    if (path.empty() || !knowsTime || !knowsSize) return false;
    const std::optional<TimeValue> written = LocalWriteTime(path);
    // Both times are cut to 32 bits, so that a record made with the narrow form compares like one
    // with the wide form.
    return written && static_cast<int32_t>(*written) == static_cast<int32_t>(time) &&
           static_cast<int64_t>(FileSizeByName(path)) == size;
}

// Nothing is returned when the file cannot be opened or is no container of this kind. A missing
// rate or channel count stays 0, which `OpenCachedAudFile` treats like a missing record.
std::optional<AudioInfo> ReadAudioInfo(const WideString& path) {
    BufferedFile file(path, InfoRetryBudget);
    if (!file.IsOpen()) return std::nullopt;
    const StructuredReader reader(file, ContainerKind::AudioInfo);
    if (!reader.Ok()) return std::nullopt;
    AudioInfo info;
    for (const Element& element : reader.Root()) {
        switch (element.Id<AudioInfoId>()) {
            case AudioInfoId::SampleRate:
                element.Read(info.sampleRate);
                break;
            case AudioInfoId::Channels:
                element.Read(info.channels);
                break;
            case AudioInfoId::LastUse:
                info.lastUse = element.ReadInt();
                break;
            case AudioInfoId::LastUse64:
                if (const auto wide = element.ReadInt64()) info.lastUse = static_cast<int32_t>(*wide);
                break;
            case AudioInfoId::Source:
                // One current source is enough, and once it is found the others are not looked up
                // on disk.
                info.sourceIsCurrent = info.sourceIsCurrent || IsCurrentSource(element);
                break;
            default:
                break;
        }
    }
    return info;
}

// Records no source and no last use. An entry written this way is therefore deleted at its last
// release, and `DeleteEntriesUsedBefore` passes it over.
bool WriteAudioInfo(const WideString& path, int sampleRate, int channels) {
    FileSink sink(path, 0, 0);  // Nobody reads a format that is half written.
    StructuredWriter writer(sink, ContainerKind::AudioInfo, PlainFormatVersion);
    writer.WriteInt(AudioInfoId::SampleRate, sampleRate);
    writer.WriteInt(AudioInfoId::Channels, channels);
    return writer.Close() && sink.Close();
}

void ClearOnDisk(SoundCacheId id) {
    CacheState& state = State();
    const std::scoped_lock hold(state.lock);
    state.onDisk[id] = 0;
}

// The mark is cleared after the files are gone. Cleared earlier, the id could be handed out again
// and its new files deleted here. The lock must not be held by the caller, as both the paths and
// the mark need it.
void DeleteEntry(SoundCacheId id) {
    for (const std::wstring_view extension : {SamplesExtension, OverviewExtension, InfoExtension}) {
        DeleteFileW(SoundCacheFilePath(id, extension).c_str());
    }
    ClearOnDisk(id);
}

std::vector<FolderEntry> ListCache(std::wstring_view pattern) {
    const WideString folder = Folder();
    return folder.empty() ? std::vector<FolderEntry>() : ListFolder(folder, pattern);
}

void Rescan() {
    // Listed before the lock is taken, because `ListCache` asks for the folder under the same
    // lock.
    const std::vector<FolderEntry> files = ListCache(L"*.aud");
    CacheState& state = State();
    const std::scoped_lock hold(state.lock);
    state.onDisk.fill(0);
    for (const FolderEntry& file : files) {
        const SoundCacheId id = SoundCacheIdFromFileName(file.name);
        if (id != NoCacheEntry) state.onDisk[id] = 1;
    }
    state.rescan = false;
}

bool IsUnreferenced(SoundCacheId id) {
    CacheState& state = State();
    const std::scoped_lock hold(state.lock);
    // A file name without an id gives false here, so foreign files in the folder are left alone.
    return id != NoCacheEntry && state.counts[id] == 0;
}

// Goes by the records: one that lacks its samples or its overview takes the whole entry with it,
// whatever its count. Samples without a record are left to `DeleteUnreferencedFiles`.
void DeleteIncompleteEntries() {
    for (const FolderEntry& file : ListCache(L"*.audinfo")) {
        const SoundCacheId id = SoundCacheIdFromFileName(file.name);
        if (id == NoCacheEntry) continue;
        const bool complete = FileExists(SoundCacheFilePath(id, SamplesExtension)) &&
                              FileExists(SoundCacheFilePath(id, OverviewExtension));
        if (!complete) DeleteEntry(id);
    }
}

void DeleteUnreferencedFiles() {
    for (const std::wstring_view pattern : {L"*.aud", L"*.grf", L"*.audinfo"}) {
        for (const FolderEntry& file : ListCache(pattern)) {
            const SoundCacheId id = SoundCacheIdFromFileName(file.name);
            // The file may have gone since the folder was listed.
            if (!IsUnreferenced(id) || !FileExists(file.path)) continue;
            // Windows refuses to delete a read-only file, so the attribute goes first.
            if (file.attributes & FILE_ATTRIBUTE_READONLY) {
                SetFileAttributesW(file.path.c_str(), file.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
            }
            DeleteFileW(file.path.c_str());
            ClearOnDisk(id);
        }
    }
}

void DeleteEntriesUsedBefore(TimeValue cutOff) {
    for (const FolderEntry& file : ListCache(L"*.audinfo")) {
        const std::optional<AudioInfo> info = ReadAudioInfo(file.path);
        // Entries without a readable record or a last use are kept. A last use exactly at the
        // cut-off counts as before it.
        if (!info || !info->lastUse || *info->lastUse > cutOff) continue;
        const SoundCacheId id = SoundCacheIdFromFileName(file.name);
        if (IsUnreferenced(id)) DeleteEntry(id);
    }
}

// The caller must hold the lock. The lowest free id is taken, and its count of 1 is the caller's
// reference already, to be adopted and not added again.
std::optional<SoundCacheId> TakeFreeId() {
    CacheState& state = State();
    // Read directly, since `Folder()` would take the lock a second time.
    if (state.folder.empty()) return std::nullopt;
    for (size_t id = 0; id < NoCacheEntry; ++id) {
        if (state.counts[id] == 0 && state.onDisk[id] == 0) {
            state.counts[id] = 1;
            state.onDisk[id] = 1;
            return static_cast<SoundCacheId>(id);
        }
    }
    return std::nullopt;
}

bool NeedsRescan() {
    CacheState& state = State();
    const std::scoped_lock hold(state.lock);
    return state.rescan;
}

/// The search and the marking of its answer are one step under the lock, so two threads never get the same id.
std::optional<SoundCacheId> FindFreeId() {
    // Done before the lock below, which `Rescan` takes for itself.
    if (NeedsRescan()) Rescan();
    CacheState& state = State();
    const std::scoped_lock hold(state.lock);
    return TakeFreeId();
}

/// An entry whose format record holds a value no sound can have: silent, and saying so.
class InvalidEntryStream final : public SoundSource {
public:
    InvalidEntryStream(int sampleRate, int channels) : SoundSource(sampleRate, channels, 1.0F, 0) {
        SetStatus(StreamStatus::BadFormat);
    }

private:
    void Render(float* /*buffer*/, int32_t /*position*/, int /*frames*/) override {}
};

/// Appends samples to the entry, and the peaks of every 256 frames to its overview.
class CacheWriter final : public SoundWriter {
public:
    CacheWriter(int channels, int sampleRate, const SoundCacheRef& entry)
        : SoundWriter(sampleRate, channels),
          entry_(entry),
          samples_(SoundFile::CreateReadableByOthers(SoundCacheFilePath(entry.Id(), SamplesExtension))),
          overview_(SoundFile::CreateReadableByOthers(SoundCacheFilePath(entry.Id(), OverviewExtension))),
          highs_(static_cast<size_t>(Channels())),
          lows_(static_cast<size_t>(Channels())) {
        // A writer that could not open both files counts as failed from the start, and its
        // destructor then writes no record.
        if (!entry_.IsEntry() || !samples_.IsOpen() || !overview_.IsOpen()) Fail();
    }

    ~CacheWriter() override {
        // Has to happen here and not in the base class, whose destructor could no longer reach
        // `Complete`. The result is dropped because nobody is left to receive it.
        if (!HasFailed() && !finished_) static_cast<void>(Finish());
    }

private:
    bool Store(std::span<const float> samples) override {
        const auto bytes = std::as_bytes(samples);
        // The end moves on only after a successful write, so it always marks samples that are in
        // the file.
        if (!samples_.WriteAt(samplesEnd_, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) {
            return false;
        }
        samplesEnd_ += bytes.size();
        const auto channels = static_cast<size_t>(Channels());
        for (size_t frame = 0; frame < samples.size() / channels; ++frame) {
            for (size_t channel = 0; channel < channels; ++channel) {
                const float sample = samples[frame * channels + channel];
                // The peaks start at 0, so a high is never below it and a low never above it.
                highs_[channel] = std::max(highs_[channel], sample);
                lows_[channel] = std::min(lows_[channel], sample);
            }
            // A block may span several calls. After 100 frames and then 200, one block is written
            // at the 156th frame of the second call and 44 frames stay pending.
            if (++pending_ == OverviewBlockFrames && !WriteOverviewBlock()) return false;
        }
        return true;
    }

    bool Complete() override {
        // Set before anything can fail, so that the destructor does not try a second time.
        finished_ = true;
        // The last block may be shorter than the others and is still written, so the overview
        // covers the sound to its end.
        if (pending_ > 0 && !WriteOverviewBlock()) return false;
        samples_.Close();
        overview_.Close();
        // Written after both files are closed: whoever finds the record finds finished samples and
        // a finished overview.
        return WriteAudioInfo(SoundCacheFilePath(entry_.Id(), InfoExtension), SampleRate(), Channels());
    }

    bool CutTo(int32_t frames) override {
        const auto channels = static_cast<uint64_t>(Channels());
        // For 1000 frames of two channels this gives 8000 bytes of samples, and below 3 full
        // blocks or 12 bytes of overview. The remaining 232 frames are pending, so the next block
        // is full after 24 more.
        samplesEnd_ = static_cast<uint64_t>(frames) * channels * sizeof(float);
        overviewEnd_ = static_cast<uint64_t>(frames / OverviewBlockFrames) * channels * 2;
        std::ranges::fill(highs_, 0.0F);
        std::ranges::fill(lows_, 0.0F);
        pending_ = frames % OverviewBlockFrames;
        return samples_.CutAt(samplesEnd_) && overview_.CutAt(overviewEnd_);
    }

    /// 0 for silence, 255 from full scale on, and otherwise at least 1.
    static uint8_t PeakByte(float value) {
        // Put this way round, the test also sends a value that is not a number to 0.
        if (!(value > 0)) return 0;
        if (value >= 1) return 255;
        // 0.5 gives 127. A faint 0.001 would be cut to 0 and is raised to 1, so that it differs
        // from silence.
        return static_cast<uint8_t>(std::max(1.0F, std::trunc(value * 255.0F)));
    }

    bool WriteOverviewBlock() {
        ByteBuffer block;
        for (size_t channel = 0; channel < highs_.size(); ++channel) {
            block.push_back(PeakByte(highs_[channel]));
            // Lows are 0 or negative, so the sign is turned to store their distance from zero.
            // Each channel takes two bytes, the high first.
            block.push_back(PeakByte(-lows_[channel]));
        }
        std::ranges::fill(highs_, 0.0F);
        std::ranges::fill(lows_, 0.0F);
        pending_ = 0;
        if (!overview_.WriteAt(overviewEnd_, block)) return false;
        overviewEnd_ += block.size();
        return true;
    }

    // Holds a reference for as long as the writer lives, so the entry is not released while it is
    // being filled.
    SoundCacheRef entry_;
    SoundFile samples_;
    SoundFile overview_;
    uint64_t samplesEnd_ = 0;
    uint64_t overviewEnd_ = 0;
    std::vector<float> highs_;
    std::vector<float> lows_;
    int pending_ = 0;  // Frames of the block that is being gathered.
    bool finished_ = false;
};

}  // namespace

// Makes the folder below the user's data and uses it. Unlike `SetSoundCacheFolder`, it leaves the
// counts and the rescan mark as they are.
void CreateSoundCacheFolder() {
    const WideString folder = JoinPath(CreateUserDataFolder(), L"soundcache");
    std::ignore = CreateFolderPath(folder);  // A cache file that cannot be written there is only not kept.
    CacheState& state = State();
    const std::scoped_lock hold(state.lock);
    state.folder = folder;
}

void SetSoundCacheFolder(const WideString& folder) {
    CacheState& state = State();
    // Compared as it is kept, so that naming the same long folder again does not forget the counts.
    const WideString kept = folder.substr(0, MaxFolderChars);
    const std::scoped_lock hold(state.lock);
    if (state.folder == kept) return;
    state.folder = kept;
    // The counts belong to entries of the previous folder, and the rescan lets the next allocation
    // learn which ids the new one has in use.
    state.counts.fill(0);
    state.rescan = true;
}

WideString GetSoundCacheFolder() {
    return Folder();
}

// Id 12 with `.aud` becomes `12.aud` in the folder. The silent entry has no files, so its path is
// empty, as it is when no folder is set.
WideString SoundCacheFilePath(SoundCacheId id, std::wstring_view extension) {
    const WideString folder = Folder();
    return id == SilentCacheEntry || folder.empty() ? WideString() : JoinPath(folder, Format(L"%d%s", id, extension));
}

// Takes the digits at the start of the bare name, so `12.aud` gives 12 under any folder. A name
// that starts otherwise gives `NoCacheEntry`.
SoundCacheId SoundCacheIdFromFileName(std::wstring_view path) {
    const size_t separator = path.find_last_of(L"\\/");
    std::wstring_view name = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring_view::npos && dot > 0) name = name.substr(0, dot);
    size_t value = 0;
    size_t digits = 0;
    // Stops as soon as the value leaves the range, so a long row of digits cannot overflow. 70000
    // ends that way and is refused below.
    for (; digits < name.size() && name[digits] >= L'0' && name[digits] <= L'9' && value < IdCount; ++digits) {
        value = value * 10 + static_cast<size_t>(name[digits] - L'0');
    }
    return digits > 0 && value < IdCount ? static_cast<SoundCacheId>(value) : NoCacheEntry;
}

// When no id is free, the cache is cleaned and the search tried once more. The id returned already
// carries one reference, which the caller has to adopt or release.
SoundCacheId AllocateSoundCacheId() {
    if (const std::optional<SoundCacheId> id = FindFreeId()) return *id;
    if (Folder().empty()) return NoCacheEntry;
    DeleteIncompleteEntries();
    DeleteUnreferencedFiles();
    return FindFreeId().value_or(NoCacheEntry);
}

SoundCacheId AddSoundCacheRef(SoundCacheId id) {
    if (id >= NoCacheEntry) return id;
    CacheState& state = State();
    const std::scoped_lock hold(state.lock);
    // Stops at the saturated count and does not wrap to 0, which would make a used entry look
    // free.
    if (state.counts[id] < SaturatedCount) ++state.counts[id];
    return id;
}

// Counts down while other references remain. The last release deletes the files, unless the record
// names a source that is still unchanged; then they stay for later use.
void ReleaseSoundCacheRef(SoundCacheId id) {
    // Silence is never counted.
    if (id >= NoCacheEntry) return;
    {
        CacheState& state = State();
        const std::scoped_lock hold(state.lock);
        if (state.folder.empty()) return;
        uint16_t& count = state.counts[id];
        // Once saturated, the true number of references is unknown, so the count never falls
        // again.
        if (count >= SaturatedCount) return;
        if (count >= 2) {
            --count;
            return;
        }
        // Reached from 1 or from 0, so a release too many cannot wrap the count.
        count = 0;
    }
    // Outside the lock, because building the path takes it again.
    const std::optional<AudioInfo> info = ReadAudioInfo(SoundCacheFilePath(id, InfoExtension));
    if (!(info && info->sourceIsCurrent)) DeleteEntry(id);
}

uint16_t CountSoundCacheRefs(SoundCacheId id) {
    CacheState& state = State();
    const std::scoped_lock hold(state.lock);
    return state.counts[id];
}

SoundCacheRef SoundCacheRef::Adopt(SoundCacheId id) {
    SoundCacheRef ref;
    // Set without counting, since `TakeFreeId` has already made the count 1.
    ref.id_ = id;
    return ref;
}

SoundWriterRef NewSoundCacheWriter(int channels, int sampleRate, const SoundCacheRef& entry) {
    return std::make_shared<CacheWriter>(channels, sampleRate, entry);
}

TaskResult RecordStreamIntoCache(TaskContext& task, const SoundStreamRef& input, SoundCacheRef entry, int32_t& frames) {
    // The early returns below leave it at 0, while after the job it holds what was written,
    // whatever the result.
    frames = 0;
    // Bytes at 4 a sample, worked out in 64 bits. 48000 stereo frames need (96000 + 26214400) * 4
    // = 105241600.
    const int64_t needed = (int64_t{input->GetLength()} * input->Channels() + RecordingMargin) * 4;
    const WideString folder = Folder();
    if (folder.empty() || FreeDiskSpace(folder) < needed) return TaskResult::Failed;
    AudioProcessingJob job;
    job.input = input;
    job.writer = NewSoundCacheWriter(input->Channels(), input->SampleRate(), entry);
    if (job.writer->HasFailed()) return TaskResult::Failed;
    const TaskResult result = RunAudioProcessingJob(task, job);
    frames = job.writer->FramesWritten();
    return result;
}

SoundStreamRef OpenCachedAudFile(const WideString& path) {
    // Turns `12.aud` into `12.audinfo`, the record of the same entry.
    const std::optional<AudioInfo> info = ReadAudioInfo(path + L"info");
    if (!info || info->sampleRate == 0 || info->channels == 0) return MakeStatusStream(StreamStatus::NoCacheInfo);
    const bool goodRate = info->sampleRate > 0;
    const bool goodChannels = info->channels > 0 && info->channels <= MaxChannels;
    if (!goodRate || !goodChannels) {
        // What the record says where it can be used, and the defaults in place of what it cannot.
        return MakeOrSilence(sizeof(InvalidEntryStream), [&] {
            return SoundStreamRef(std::make_shared<InvalidEntryStream>(goodRate ? info->sampleRate : DefaultSampleRate,
                                                                       goodChannels ? info->channels : 1));
        });
    }
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    // Kept below the open-ended mark, so the region takes it as a fixed size and does not follow a
    // file that grows.
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(file.Size(), SampleRegion::OpenEndedSize - 1));
    return OpenRawSampleStream(SampleRegion(std::move(file), 0, size), SampleEncoding::Float32Little, info->sampleRate,
                               info->channels);
}

void CleanSoundCache() {
    if (Folder().empty()) return;
    DeleteIncompleteEntries();
    // Bytes shifted down to units of 1 MiB.
    const int64_t freeMegabytes = FreeDiskSpace(Folder()) >> 20;
    int days = SettingsKey::User(L"Cache").ReadInt(L"RetentionDays", 28);
    // With little space left, or a setting below 1, age no longer matters and everything
    // unreferenced goes.
    if (days < 1 || freeMegabytes < 2'000) return DeleteUnreferencedFiles();
    if (freeMegabytes < 10'000) return DeleteEntriesUsedBefore(CurrentTime() - SecondsPerDay);
    // Only shortens: with 50,000 free the default of 28 days becomes 14, while a setting of 7
    // stays 7.
    if (freeMegabytes < 100'000 && days > 14) days = 14;
    DeleteEntriesUsedBefore(CurrentTime() - int64_t{days} * SecondsPerDay);
}

}  // namespace vesk
