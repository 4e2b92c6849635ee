#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <optional>

#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/clip_list.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/path.h"
#include "vesk/core/xml.h"

namespace vesk {
namespace {

/// Another folder, or a path that climbs out of the project's folder, is not the project's.
bool IsPlainName(std::wstring_view name) {
    return !name.empty() && GetFileNamePart(name) == name && name != L"." && name != L".." &&
           IsContainedRelativePath(name);
}

/// Block files lie two folders deep, named by the first two hexadecimal pairs of their own name: "e0012ab.au" in
/// "e00\d12".
std::optional<WideString> LocateBlockFile(const WideString& dataFolder, const WideString& name) {
    if (!IsPlainName(name)) return std::nullopt;
    unsigned first = 0;
    unsigned second = 0;
    if (std::swscanf(name.c_str(), L"e%2x%2x%*s", &first, &second) != 2) return std::nullopt;
    return JoinPath(JoinPath(dataFolder, Format(L"e%02x\\d%02x", first, second)), name);
}

double ReadNumber(std::wstring_view text, double fallback) {
    return TryParseDouble(text).value_or(fallback);
}

/// A block's first sample as whole milliseconds at the track's rate, and those back as the frame it is placed at.
int64_t BlockStartMilliseconds(int64_t start, int64_t rate) {
    return rate > 0 ? start / rate * 1000 + start % rate * 1000 / rate : 0;
}

int64_t MillisecondsToFrames(int64_t milliseconds, int64_t rate) {
    return milliseconds / 1000 * rate + milliseconds % 1000 * rate / 1000;
}

/// Lasts at least as long as asked, with silence after the input's end.
class PaddedStream final : public SoundFilter {
public:
    PaddedStream(const SoundStreamRef& input, int32_t length) : SoundFilter(input), length_(length) {}

    int32_t GetLength() override { return std::max(length_, Input().GetLength()); }
    void Read(float* buffer, int frames) override { Input().Read(buffer, frames); }

private:
    int32_t length_;
};

/// Both tracks side by side and then mixed down, as long as the longer one.
SoundStreamRef MixTracks(const SoundStreamRef& mix, SoundStreamRef track) {
    ConvertSoundFormat(track, mix->SampleRate(), 1);
    const int32_t length = std::max(mix->GetLength(), track->GetLength());
    SoundStreamRef joined = MakeStereoJoin(std::make_shared<PaddedStream>(mix, length), track);
    ConvertSoundFormat(joined, joined->SampleRate(), 1);
    return joined;
}

}  // namespace

SoundStreamRef ImportAudioProject(const WideString& path, TaskContext& task) {
    const XmlDocument document = LoadXmlFile(path);
    const XmlNode* project = document.root.FindChild(L"project");
    if (!project) return GetSilentStream();
    if (GetSoundCacheFolder().empty()) CreateSoundCacheFolder();
    const std::wstring_view dataName = project->GetAttribute(L"projname");
    const WideString projectFolder = GetFolderPart(path);
    const WideString dataFolder = IsPlainName(dataName) ? JoinPath(projectFolder, dataName) : projectFolder;

    SoundStreamRef result;
    task.BeginIndeterminate();
    for (const XmlNode& track : project->Children(L"wavetrack")) {
        const auto rate = static_cast<int64_t>(std::clamp(ReadNumber(track.GetAttribute(L"rate"), 44'100), -1.0, 1e6));
        ClipList clips;
        if (rate > 0) clips.sampleRate = static_cast<int>(rate);
        // The clips' own offsets are not read: every block is placed by its start within its sequence.
        for (const XmlNode& clip : track.Children(L"waveclip")) {
            for (const XmlNode& sequence : clip.Children(L"sequence")) {
                for (const XmlNode& block : sequence.Children(L"waveblock")) {
                    const auto start = static_cast<int64_t>(
                        std::clamp(ReadNumber(block.GetAttribute(L"start"), 0), 0.0, double{INT32_MAX} * 1000));
                    const int64_t milliseconds = BlockStartMilliseconds(start, rate);
                    for (const XmlNode& file : block.Children(L"simpleblockfile")) {
                        const auto cancelled = [&task] {
                            if (!task.IsCancelled()) return false;
                            task.EndIndeterminate();
                            return true;
                        };
                        if (cancelled()) return GetSilentStream();
                        const auto location = LocateBlockFile(dataFolder, WideString(file.GetAttribute(L"filename")));
                        if (!location) continue;
                        SoundStreamRef stream = OpenSunAudioFile(*location);
                        if (!stream->IsGood()) continue;
                        if (stream->Channels() > 1) ConvertSoundFormat(stream, stream->SampleRate(), 1);
                        ClipList recorded;
                        if (RecordStreamIntoClipList(task, recorded, stream) != TaskResult::Done) {
                            // A cancel during the last block file ends the import as well as one before it.
                            if (cancelled()) return GetSilentStream();
                            continue;
                        }
                        InsertClipList(clips, MillisecondsToFrames(milliseconds, clips.sampleRate), recorded);
                    }
                }
            }
        }
        const SoundStreamRef trackStream = OpenClipListStream(clips);
        result = result->IsGood() ? MixTracks(result, trackStream) : trackStream;
    }
    task.EndIndeterminate();
    return result;
}

}  // namespace vesk
