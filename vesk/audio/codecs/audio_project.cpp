#include <algorithm>
#include <cmath>
#include <cwctype>
#include <optional>
#include <vector>

#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/clip_list.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/path.h"
#include "vesk/core/xml.h"

namespace vesk {
namespace {

struct BlockFile {
    int64_t start;  // In frames of the track.
    WideString path;
};

/// Another folder, or a path that climbs out of the project's folder, is not the project's.
bool IsPlainName(std::wstring_view name) {
    return !name.empty() && GetFileNamePart(name) == name && name != L"." && name != L".." &&
           IsContainedRelativePath(name);
}

int HexDigit(wchar_t unit) {
    if (unit >= L'0' && unit <= L'9') return unit - L'0';
    const wchar_t lower = static_cast<wchar_t>(std::towlower(unit));
    return lower >= L'a' && lower <= L'f' ? lower - L'a' + 10 : -1;
}

/// Block files lie two folders deep, named by the hexadecimal digits of their own name: "e0012ab.au" in "e00\d12".
std::optional<WideString> LocateBlockFile(const WideString& dataFolder, std::wstring_view name) {
    if (!IsPlainName(name) || name.size() < 5 || name[0] != L'e') return std::nullopt;
    for (size_t index = 1; index < 5; ++index) {
        if (HexDigit(name[index]) < 0) return std::nullopt;
    }
    const WideString subfolder = Format(L"e%s\\d%s", name.substr(1, 2), name.substr(3, 2));
    return JoinPath(JoinPath(dataFolder, subfolder), name);
}

double ReadNumber(std::wstring_view text, double fallback) {
    return TryParseDouble(text).value_or(fallback);
}

/// The blocks of one track in the order in which they play, each at its exact frame.
std::vector<BlockFile> CollectBlocks(const XmlNode& track, int rate, const WideString& dataFolder) {
    std::vector<BlockFile> blocks;
    for (const XmlNode& clip : track.Children(L"waveclip")) {
        const double offsetSeconds = ReadNumber(clip.GetAttribute(L"offset"), 0);
        const auto clipStart = static_cast<int64_t>(std::llround(std::max(offsetSeconds, 0.0) * rate));
        for (const XmlNode& sequence : clip.Children(L"sequence")) {
            for (const XmlNode& block : sequence.Children(L"waveblock")) {
                const auto start = static_cast<int64_t>(std::max(ReadNumber(block.GetAttribute(L"start"), 0), 0.0));
                for (const XmlNode& file : block.Children(L"simpleblockfile")) {
                    if (const auto path = LocateBlockFile(dataFolder, file.GetAttribute(L"filename"))) {
                        blocks.push_back({clipStart + start, *path});
                    }
                }
            }
        }
    }
    std::ranges::stable_sort(blocks, {}, &BlockFile::start);
    return blocks;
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
        ClipList clips;
        clips.sampleRate =
            std::clamp(static_cast<int>(std::lround(ReadNumber(track.GetAttribute(L"rate"), 44'100))), 1, 1'000'000);
        for (const BlockFile& block : CollectBlocks(track, clips.sampleRate, dataFolder)) {
            if (task.IsCancelled()) {
                task.EndIndeterminate();
                return GetSilentStream();
            }
            SoundStreamRef stream = OpenSunAudioFile(block.path);
            if (!stream->IsGood()) continue;
            ConvertSoundFormat(stream, clips.sampleRate, 1);
            ClipList recorded;
            if (RecordStreamIntoClipList(task, recorded, stream) != TaskResult::Done) continue;
            InsertClipList(clips, block.start, recorded);
        }
        const SoundStreamRef trackStream = OpenClipListStream(clips);
        result = result->IsGood() ? MixTracks(result, trackStream) : trackStream;
    }
    task.EndIndeterminate();
    return result;
}

}  // namespace vesk
