#include "app/services/cd_audio_services.h"

#include "vesk/audio/sound_cache.h"
#include "vesk/audio/stream_pump.h"
#include "vesk/audio/wav_file.h"
#include "vesk/audioui/cd_track_dialog.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/net/http_client.h"
#include "vesk/net/net_socket.h"

namespace varnelo {
namespace {

constexpr DWORD ConnectLimitMs = 30'000;
constexpr int AnalysisRate = 16'000;
/// In characters: the longest path of a recording that the transcription window loads.
constexpr size_t LongestCdTrackPath = 259;

class SocketConnection final : public vesk::DiscLookupConnection {
public:
    vesk::NetSocket socket;

    vesk::TaskResult Send(std::string_view text, vesk::TaskContext& task, DWORD limitMs) override {
        return socket.SendText(text, task, limitMs);
    }
    vesk::TaskResult ReadLine(vesk::ByteString& line, vesk::TaskContext& task, DWORD limitMs) override {
        return socket.ReadLine(line, task, limitMs);
    }
};

class SocketNetwork final : public vesk::DiscLookupNetwork {
public:
    vesk::TaskResult Connect(std::wstring_view host, vesk::TaskContext& task,
                             std::unique_ptr<vesk::DiscLookupConnection>& connection) override {
        auto opened = std::make_unique<SocketConnection>();
        // Through the system's proxy when the direct route fails, and always with the server's certificate checked.
        const vesk::TaskResult result =
            vesk::HttpsConnect(opened->socket, task, vesk::WideToUtf8(host), ConnectLimitMs);
        if (result != vesk::TaskResult::Done) return result;
        if (opened->socket.IsConnected()) connection = std::move(opened);
        return vesk::TaskResult::Done;
    }
};

}  // namespace

std::optional<vesk::WideString> RipChosenCdTrack(HWND owner, const std::function<void(const vesk::WideString&)>& load) {
    // The ripped sound is read through the sample cache, which needs its folder.
    if (vesk::GetSoundCacheFolder().empty()) vesk::CreateSoundCacheFolder();
    std::vector<vesk::ClipList> clips;
    std::vector<vesk::WideString> titles;
    if (!vesk::ShowCdTrackDialog(owner, clips, titles) || clips.empty()) return std::nullopt;
    // A title from the network names a file only once it is a plain file name. A track without a title is
    // written to the bare ".wav".
    vesk::WideString name =
        titles[0].empty() ? vesk::WideString() : vesk::SanitizeFileName(titles[0]).value_or(L"CD-track");
    // A long title is cut so that the whole path fits what the transcription window takes, without the blanks and
    // dots that the system would drop from the end of a name.
    const vesk::WideString folder = vesk::CreateUserDataFolder();
    const size_t room = LongestCdTrackPath - std::min(LongestCdTrackPath, vesk::JoinPath(folder, L"", L".wav").size());
    if (name.size() > room) {
        name.resize(room);
        while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.pop_back();
    }
    const vesk::WideString path = vesk::JoinPath(folder, name, L".wav");
    vesk::AudioProcessingJob job{.title = L"Converteren...", .input = vesk::OpenClipListStream(clips[0])};
    job.writer = vesk::CreateWavWriter(16, path, 1, AnalysisRate);
    static_cast<void>(vesk::RunProgressTask(
        owner, job.title, [&](vesk::TaskContext& task) { return vesk::RunAudioProcessingJob(task, job); }));
    // A conversion that was cancelled or failed still loads what it wrote. A file that could not even be made is
    // loaded too, so that the reader says why.
    if (load) load(path);
    job = {};
    if (vesk::FileExists(path)) return path;
    return std::nullopt;
}

void RippedCdTracks::LoadCdTrack(HWND owner, const std::function<void(const WideString&)>& load) {
    static_cast<void>(RipChosenCdTrack(owner, load));
}

std::unique_ptr<vesk::DiscLookupNetwork> NewDiscLookupNetwork() {
    return std::make_unique<SocketNetwork>();
}

CdAudioServices::CdAudioServices()
    : network_(NewDiscLookupNetwork()),
      networkService_(*network_),
      simulated_(vesk::SimulatedCdDrivesFromEnvironment()) {
    if (simulated_) drivesService_ = std::make_unique<vesk::ScopedService<vesk::OpticalDrives>>(*simulated_);
}

CdAudioServices::~CdAudioServices() = default;

}  // namespace varnelo
