#include "vesk/video/directshow_writer.h"

#include "vesk/video/directshow/directshow_filters.h"

#include <cstring>

#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"

namespace vesk {

namespace {

// Whether the pin offers a type of that major type.
bool OffersMajorType(IPin& pin, const GUID& major) {
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin.EnumMediaTypes(types.put())) || !types) return false;
    // A pin offers few types; more than this means its enumerator does not end.
    for (int walked = 0; walked < 256; ++walked) {
        AM_MEDIA_TYPE* type = nullptr;
        if (types->Next(1, &type, nullptr) != S_OK || !type) return false;
        const bool offered = type->majortype == major;
        if (type->pbFormat) CoTaskMemFree(type->pbFormat);
        if (type->pUnk) type->pUnk->Release();
        CoTaskMemFree(type);
        if (offered) return true;
    }
    return false;
}

}  // namespace

ComPtr<IPin> FindFreePin(IBaseFilter& filter, PIN_DIRECTION wanted, const GUID& major) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter.EnumPins(pins.put())) || !pins) return {};
    // A filter has few pins; more than this means its enumerator does not end.
    for (int walked = 0; walked < 64; ++walked) {
        ComPtr<IPin> pin;
        if (pins->Next(1, pin.put(), nullptr) != S_OK || !pin) return {};
        PIN_DIRECTION direction{};
        ComPtr<IPin> peer;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted &&
            pin->ConnectedTo(peer.put()) == VFW_E_NOT_CONNECTED && (major == GUID_NULL || OffersMajorType(*pin, major)))
            return pin;
    }
    return {};
}

namespace {

// The major type of a connected pin's connection.
bool ConnectedWithMajorType(IPin& pin, const GUID& major) {
    AM_MEDIA_TYPE connected{};
    if (FAILED(pin.ConnectionMediaType(&connected))) return false;
    const bool same = connected.majortype == major;
    if (connected.pbFormat) CoTaskMemFree(connected.pbFormat);
    if (connected.pUnk) connected.pUnk->Release();
    return same;
}

// A chain of filters longer than this downstream of one pin is taken to run in a circle.
constexpr int DeepestChain = 16;

bool CollectPinsFrom(bool connected, PIN_DIRECTION direction, const GUID& major, IBaseFilter* filter,
                     std::vector<ComPtr<IPin>>& pins, int depth) {
    ComPtr<IEnumPins> walk;
    if (!filter || FAILED(filter->EnumPins(walk.put())) || !walk) return false;
    std::vector<ComPtr<IPin>> connectedOutputs;
    bool found = false;
    // A filter has few pins; more than this means its enumerator does not end.
    for (int walked = 0; walked < 64; ++walked) {
        ComPtr<IPin> pin;
        if (walk->Next(1, pin.put(), nullptr) != S_OK || !pin) break;
        PIN_DIRECTION way{};
        if (FAILED(pin->QueryDirection(&way))) return false;
        ComPtr<IPin> peer;
        const HRESULT link = pin->ConnectedTo(peer.put());
        if (way == PINDIR_OUTPUT && link == S_OK) connectedOutputs.push_back(pin);
        if (way != direction || link != (connected ? S_OK : VFW_E_NOT_CONNECTED)) continue;
        if (major != GUID_NULL && !(connected ? ConnectedWithMajorType(*pin, major) : OffersMajorType(*pin, major)))
            continue;
        pins.push_back(pin);
        found = true;
    }
    // Free outputs of any kind that this filter lacks lie further down the chain, at its free end.
    if (found || connected || direction != PINDIR_OUTPUT || major != GUID_NULL || depth >= DeepestChain) return true;
    for (const ComPtr<IPin>& output : connectedOutputs) {
        ComPtr<IPin> peer;
        PIN_INFO info{};
        if (output->ConnectedTo(peer.put()) != S_OK || !peer || FAILED(peer->QueryPinInfo(&info))) continue;
        const ComPtr<IBaseFilter> next = ComPtr<IBaseFilter>::Adopt(info.pFilter);
        if (next) (void)CollectPinsFrom(false, PINDIR_OUTPUT, GUID_NULL, next.get(), pins, depth + 1);
    }
    return true;
}

}  // namespace

bool CollectPins(bool connected, PIN_DIRECTION direction, const GUID& major, IBaseFilter* filter,
                 std::vector<ComPtr<IPin>>& pins, bool clearFirst) {
    if (clearFirst) pins.clear();
    return CollectPinsFrom(connected, direction, major, filter, pins, 0);
}

bool ConnectFilterPins(IGraphBuilder& graph, IBaseFilter& from, IBaseFilter& to, const GUID& major, bool direct) {
    std::vector<ComPtr<IPin>> outputs, inputs;
    if (!CollectPins(false, PINDIR_OUTPUT, major, &from, outputs, true) ||
        !CollectPins(false, PINDIR_INPUT, GUID_NULL, &to, inputs, true))
        return false;
    const auto isFree = [](IPin& pin) {
        ComPtr<IPin> peer;
        return pin.ConnectedTo(peer.put()) == VFW_E_NOT_CONNECTED;
    };
    int made = 0;
    for (const ComPtr<IPin>& output : outputs) {
        for (const ComPtr<IPin>& input : inputs) {
            if (!isFree(*output) || !isFree(*input)) continue;
            // A direct join towards the sink counts only when the graph made it whole.
            if (direct ? graph.ConnectDirect(output.get(), input.get(), nullptr) == S_OK
                       : SUCCEEDED(graph.Connect(output.get(), input.get())))
                ++made;
        }
    }
    return made > 0;
}

bool DisconnectFilterPins(IFilterGraph& graph, IBaseFilter& filter, PIN_DIRECTION direction, const GUID& major) {
    std::vector<ComPtr<IPin>> pins;
    if (!CollectPins(true, direction, major, &filter, pins, true)) return false;
    for (const ComPtr<IPin>& pin : pins) {
        ComPtr<IPin> peer;
        (void)pin->ConnectedTo(peer.put());
        (void)pin->Disconnect();
        if (peer) (void)graph.Disconnect(peer.get());
    }
    return true;
}

namespace {

// Calls `visit` with each moniker of the system's video compressors and its display name, until it answers true.
template <class Visit>
void WalkCompressors(const Visit& visit) {
    const auto devices = ComPtr<ICreateDevEnum>::Create(CLSID_SystemDeviceEnum);
    ComPtr<IEnumMoniker> monikers;
    if (!devices || devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, monikers.put(), 0) != S_OK ||
        !monikers)
        return;
    // A walk that does not end is cut short: no system has this many compressors.
    for (int walked = 0; walked < 4096; ++walked) {
        ComPtr<IMoniker> moniker;
        const HRESULT next = monikers->Next(1, moniker.put(), nullptr);
        if (next == S_FALSE) return;
        if (next != S_OK || !moniker) continue;
        LPOLESTR text = nullptr;
        if (FAILED(moniker->GetDisplayName(nullptr, nullptr, &text)) || !text) continue;
        const WideString name = text;
        CoTaskMemFree(text);
        if (visit(*moniker, name)) return;
    }
}

// The compressor whose moniker has that display name.
ComPtr<IBaseFilter> CreateFilterByDisplayName(const WideString& name) {
    ComPtr<IBaseFilter> filter;
    if (name.empty()) return filter;
    WalkCompressors([&](IMoniker& moniker, const WideString& offered) {
        // One moniker of the system's list that is never bound.
        constexpr wchar_t Unbindable[] =
            L"@device:sw:{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\{8E14549B-DB61-4309-AFA1-3578E927E935}";
        if (offered != name || offered == Unbindable) return false;
        HRESULT bound = moniker.BindToObject(nullptr, nullptr, IID_PPV_ARGS(filter.put()));
        if (bound == E_FAIL) bound = moniker.BindToObject(nullptr, nullptr, IID_PPV_ARGS(filter.put()));
        if (bound != S_OK) filter.reset();
        return static_cast<bool>(filter);
    });
    return filter;
}

// The compressor interface passes pointers as 32-bit values, so what it points at must lie in the low 2 GiB.
class LowBuffer {
public:
    explicit LowBuffer(size_t size) {
        void* block = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        // Where the system placed it higher, one of the first free places below 2 GiB.
        for (uintptr_t hint = 0x1000'0000; block && !Fits(block) && hint < 0x8000'0000; hint += 0x100'0000) {
            VirtualFree(block, 0, MEM_RELEASE);
            block = VirtualAlloc(reinterpret_cast<void*>(hint), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        }
        data_ = block && Fits(block) ? static_cast<uint8_t*>(block) : nullptr;
        if (block && !data_) VirtualFree(block, 0, MEM_RELEASE);
    }
    LowBuffer(const LowBuffer&) = delete;
    LowBuffer& operator=(const LowBuffer&) = delete;
    ~LowBuffer() {
        if (data_) VirtualFree(data_, 0, MEM_RELEASE);
    }

    uint8_t* Data() const { return data_; }
    LONG Address() const { return LONG(reinterpret_cast<uintptr_t>(data_)); }

private:
    static bool Fits(const void* block) { return reinterpret_cast<uintptr_t>(block) < 0x8000'0000; }
    uint8_t* data_ = nullptr;
};

constexpr int CompressorGetInfo = 0x5002;   // ICM_GETINFO
constexpr int CompressorSetState = 0x5001;  // ICM_SETSTATE
// The size of a compressor's description, and the most state that we give one.
constexpr size_t CompressorInfoBytes = 568;
constexpr uint32_t MaxCompressorState = 1u << 20;

uint32_t ReadLe32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The compressor's four-character code, as its description gives it; 0 when it gives none.
uint32_t CompressorFourcc(IAMVfwCompressDialogs& dialogs) {
    const LowBuffer info(CompressorInfoBytes);
    if (!info.Data()) return 0;
    std::memset(info.Data(), 0, CompressorInfoBytes);
    if (FAILED(dialogs.SendDriverMessage(CompressorGetInfo, info.Address(), LONG(CompressorInfoBytes)))) return 0;
    return ReadLe32(info.Data() + 8);  // fccHandler, after dwSize and fccType.
}

bool ReadWhole(HANDLE file, uint8_t* target, DWORD size) {
    DWORD read = 0;
    return ReadFile(file, target, size, &read, nullptr) && read == size;
}

}  // namespace

std::optional<WideString> CompressorStatePath(IBaseFilter& compressor) {
    FILTER_INFO info{};
    if (FAILED(compressor.QueryFilterInfo(&info))) return std::nullopt;
    if (info.pGraph) info.pGraph->Release();
    info.achName[std::size(info.achName) - 1] = 0;
    const std::optional<WideString> name = SanitizeFileName(info.achName);
    if (!name) return std::nullopt;
    return JoinPath(CreateUserDataFolder(), *name, L".cfg");
}

bool ApplySavedCompressorState(IBaseFilter& compressor) {
    const std::optional<WideString> path = CompressorStatePath(compressor);
    ComPtr<IAMVfwCompressDialogs> dialogs;
    if (!path ||
        FAILED(compressor.QueryInterface(IID_IAMVfwCompressDialogs, reinterpret_cast<void**>(dialogs.put()))) ||
        !dialogs)
        return false;
    const uint32_t fourcc = CompressorFourcc(*dialogs);
    const UniqueKernelHandle file = CreateFileRetrying(*path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 1000);
    if (!file) return false;
    uint8_t head[8];
    if (!ReadWhole(file.get(), head, sizeof head) || ReadLe32(head) != fourcc) return false;
    const uint32_t size = ReadLe32(head + 4);
    if (size == 0 || size > MaxCompressorState) return false;
    const LowBuffer state(size);
    if (!state.Data() || !ReadWhole(file.get(), state.Data(), size)) return false;
    const HRESULT set = dialogs->SetState(state.Data(), int(size));
    const HRESULT sent = dialogs->SendDriverMessage(CompressorSetState, state.Address(), LONG(size));
    return set == S_OK || sent == S_OK;
}

bool ReconnectSound(IGraphBuilder& graph, IMediaControl& control, IBaseFilter& source, IBaseFilter& sink) {
    // Pins are connected and parted only in a stopped graph.
    return SUCCEEDED(control.Stop()) && DisconnectFilterPins(graph, source, PINDIR_OUTPUT, MEDIATYPE_Audio) &&
           DisconnectFilterPins(graph, sink, PINDIR_INPUT, MEDIATYPE_Audio) &&
           ConnectFilterPins(graph, source, sink, MEDIATYPE_Audio, true) && SUCCEEDED(control.Run());
}

Delivery DeliverSoundReconnecting(AudioSourceFilter& source, std::span<const float> block,
                                  const std::function<bool()>& reconnect) {
    // A sink that still has no sample to give after this many fresh connections will not give one.
    constexpr int MostReconnections = 3;
    Delivery result = source.DeliverSamples(block);
    for (int made = 0; result == Delivery::NoSample && made < MostReconnections; ++made) {
        if (!reconnect()) return Delivery::NoSample;
        result = source.Redeliver();
    }
    return result;
}

namespace {

// The rate and channel count of the sound connection as the pin reports it; 44100 Hz and one channel when it cannot.
std::pair<int32_t, int32_t> ConnectedSoundShape(IPin& pin) {
    AM_MEDIA_TYPE connected{};
    if (FAILED(pin.ConnectionMediaType(&connected))) return {44100, 1};
    std::pair<int32_t, int32_t> shape{44100, 1};
    if (connected.majortype == MEDIATYPE_Audio && connected.formattype == FORMAT_WaveFormatEx &&
        connected.cbFormat >= 18 && connected.pbFormat) {
        WAVEFORMATEX format{};
        std::memcpy(&format, connected.pbFormat, 18);
        shape = {int32_t(format.nSamplesPerSec), std::max<int32_t>(format.nChannels, 1)};
    }
    if (connected.pbFormat) CoTaskMemFree(connected.pbFormat);
    if (connected.pUnk) connected.pUnk->Release();
    return shape;
}

}  // namespace

struct DirectShowGraphWriter::Graph {
    WideString path;
    WideString temporaryPath;
    WideString compressorName;
    OutputFileStream file;
    ComPtr<IGraphBuilder> builder;
    ComPtr<IMediaControl> control;
    AviSinkFilter* sink = nullptr;  // The graph holds it too.
    ComPtr<IBaseFilter> sinkFilter;
    VideoSourceFilter* video = nullptr;
    ComPtr<IBaseFilter> videoFilter;
    AudioSourceFilter* audio = nullptr;
    ComPtr<IBaseFilter> audioFilter;
    ComPtr<IBaseFilter> compressor;
    bool dv = false;
    bool running = false;
    bool failed = false;
    bool finished = false;
    bool succeeded = false;

    ~Graph() {
        (void)Teardown();
        if (!succeeded && !temporaryPath.empty()) DeleteFileW(temporaryPath.c_str());
    }

    bool Build() {
        temporaryPath = TemporaryPathBeside(path);
        if (temporaryPath.empty() || !file.Create(temporaryPath)) {
            temporaryPath.clear();
            return false;
        }
        builder = ComPtr<IGraphBuilder>::Create(CLSID_FilterGraph);
        if (!builder) return false;
        sink = new AviSinkFilter(file);
        sinkFilter = ComPtr<IBaseFilter>::Adopt(sink);
        if (builder->AddFilter(sinkFilter.get(), L"AVI Sink") != S_OK) return false;
        control = builder.As<IMediaControl>();
        // Frames are pushed as fast as they come: no clock holds them back.
        if (const ComPtr<IMediaFilter> filter = builder.As<IMediaFilter>()) (void)filter->SetSyncSource(nullptr);
        return static_cast<bool>(control);
    }

    bool ConnectCompressor() {
        compressor = CreateFilterByDisplayName(compressorName);
        if (!compressor || FAILED(builder->AddFilter(compressor.get(), L"Compressor"))) return false;
        // Without a saved state, or with one of another compressor, it keeps its defaults.
        (void)ApplySavedCompressorState(*compressor);
        const ComPtr<IPin> source = FindFreePin(*videoFilter, PINDIR_OUTPUT);
        const ComPtr<IPin> input = FindFreePin(*compressor, PINDIR_INPUT);
        if (!source || !input) return false;
        if (FAILED(builder->Connect(source.get(), input.get()))) {
            // The system's colour converter in between, for a compressor that takes none of our formats.
            const auto converter = ComPtr<IBaseFilter>::Create(CLSID_Colour);
            if (!converter || FAILED(builder->AddFilter(converter.get(), L"Color Space Converter"))) return false;
            const ComPtr<IPin> converterIn = FindFreePin(*converter, PINDIR_INPUT);
            if (!converterIn || FAILED(builder->Connect(source.get(), converterIn.get()))) return false;
            const ComPtr<IPin> converterOut = FindFreePin(*converter, PINDIR_OUTPUT);
            if (!converterOut || FAILED(builder->Connect(converterOut.get(), input.get()))) return false;
        }
        // Of the encoder's outputs the one of pictures, where it has others.
        const ComPtr<IPin> output = FindFreePin(*compressor, PINDIR_OUTPUT, MEDIATYPE_Video);
        return output && builder->ConnectDirect(output.get(), sink->VideoPin(), nullptr) == S_OK;
    }

    // The system's DV encoder between the source and the sink, set to the system of the frame size.
    bool ConnectDvEncoder() {
        const std::optional<DvSystem> system = DvSystemFor(video->Format().image);
        if (!system) return false;
        compressor = ComPtr<IBaseFilter>::Create(CLSID_DVVideoEnc);
        if (!compressor || FAILED(builder->AddFilter(compressor.get(), L"DV Encoder"))) return false;
        static constexpr GUID DvEncoderId = {
            0xd18e17a0, 0xaacb, 0x11d0, {0xaf, 0xb0, 0x00, 0xaa, 0x00, 0xb6, 0x7a, 0x42}};
        ComPtr<IDVEnc> settings;
        if (FAILED(compressor->QueryInterface(DvEncoderId, reinterpret_cast<void**>(settings.put()))) || !settings ||
            FAILED(settings->put_IFormatResolution(int(*system), DVENCODERFORMAT_DVSD, DVENCODERRESOLUTION_720x480,
                                                   FALSE, nullptr)))
            return false;
        const ComPtr<IPin> source = FindFreePin(*videoFilter, PINDIR_OUTPUT);
        const ComPtr<IPin> input = FindFreePin(*compressor, PINDIR_INPUT);
        if (!source || !input || FAILED(builder->Connect(source.get(), input.get()))) return false;
        // Of the encoder's outputs the one of pictures, where it has others.
        const ComPtr<IPin> output = FindFreePin(*compressor, PINDIR_OUTPUT, MEDIATYPE_Video);
        return output && builder->ConnectDirect(output.get(), sink->VideoPin(), nullptr) == S_OK;
    }

    /// Connects the sound anew in the stopped graph, the file kept open meanwhile.
    bool ReconnectAudio() {
        if (!builder || !control || !sink || !audio) return false;
        sink->KeepFileOverStop(true);
        const bool again = ReconnectSound(*builder, *control, *audioFilter, *sinkFilter);
        sink->KeepFileOverStop(false);
        return again;
    }

    /// True when the file was closed with every byte in it.
    bool Teardown() {
        if (control) (void)control->Stop();
        if (builder) {
            // Our own filters leave first, each parted from its neighbours on its own side.
            for (const auto& [filter, side] :
                 {std::pair{videoFilter.get(), PINDIR_OUTPUT}, std::pair{audioFilter.get(), PINDIR_OUTPUT},
                  std::pair{sinkFilter.get(), PINDIR_INPUT}}) {
                if (!filter) continue;
                (void)DisconnectFilterPins(*builder, *filter, side, GUID_NULL);
                (void)builder->RemoveFilter(filter);
            }
            // Removing a filter invalidates the enumeration, so it starts again after each.
            for (int removed = 0; removed < 64; ++removed) {
                ComPtr<IEnumFilters> filters;
                ComPtr<IBaseFilter> filter;
                if (FAILED(builder->EnumFilters(filters.put())) || !filters ||
                    filters->Next(1, filter.put(), nullptr) != S_OK || !filter)
                    break;
                (void)builder->RemoveFilter(filter.get());
            }
        }
        compressor.reset();
        videoFilter.reset();
        audioFilter.reset();
        video = nullptr;
        audio = nullptr;
        control.reset();
        builder.reset();
        sinkFilter.reset();
        sink = nullptr;
        return file.Close();
    }

    bool Finish() {
        if (finished) return succeeded;
        finished = true;
        bool ok = running && !failed && control;
        // What the sound codec still holds goes in before the end.
        if (ok && audio) ok = audio->Flush() == Delivery::Done;
        if (video) video->Pin().EndStream();
        if (audio) audio->Pin().EndStream();
        // Stopping the graph stops the sink, which completes the file.
        if (control) ok = SUCCEEDED(control->Stop()) && ok;
        ok = ok && sink && sink->Completed();
        ok = Teardown() && ok;
        if (ok)
            ok = MoveFileExW(temporaryPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
                 0;
        if (ok) {
            temporaryPath.clear();
        } else if (!temporaryPath.empty()) {
            DeleteFileW(temporaryPath.c_str());
            temporaryPath.clear();
        }
        succeeded = ok;
        return ok;
    }
};

namespace {

class DirectShowFrameSink final : public FrameSink {
public:
    DirectShowFrameSink(std::shared_ptr<DirectShowGraphWriter::Graph> graph, const VideoFormat& format)
        : FrameSink(format), graph_(std::move(graph)) {}

    bool WriteFrame(const VideoFrame& frame) override {
        DirectShowGraphWriter::Graph& g = *graph_;
        if (IsFailed() || g.failed || !g.running || !g.video || g.video->DeliverFrame(frame) != Delivery::Done ||
            g.sink->HasFailed()) {
            SetStatus(FrameStatus::Failed);
            return false;
        }
        lastTimeMs_ = frame.timeMs;
        return true;
    }
    bool Finish() override { return graph_->Finish() && !IsFailed(); }

private:
    std::shared_ptr<DirectShowGraphWriter::Graph> graph_;
};

class DirectShowSoundWriter final : public SoundWriter {
public:
    DirectShowSoundWriter(std::shared_ptr<DirectShowGraphWriter::Graph> graph, int sampleRate, int channels)
        : SoundWriter(sampleRate, channels), graph_(std::move(graph)) {}

protected:
    bool Store(std::span<const float> samples) override {
        DirectShowGraphWriter::Graph& g = *graph_;
        if (g.failed) return false;
        // Sound before the graph runs, or without a sound source, is dropped and harms nothing.
        if (!g.running || !g.audio) return true;
        // While the connection is made anew the writer counts as failed; it is sound again once the graph runs.
        const Delivery result = DeliverSoundReconnecting(*g.audio, samples, [&g] {
            g.failed = true;
            if (!g.ReconnectAudio()) return false;
            g.failed = false;
            return true;
        });
        if (result != Delivery::Done || g.sink->HasFailed()) {
            g.failed = true;
            return false;
        }
        return true;
    }

private:
    std::shared_ptr<DirectShowGraphWriter::Graph> graph_;
};

}  // namespace

DirectShowGraphWriter::DirectShowGraphWriter(const WideString& path, const WideString& compressor)
    : graph_(std::make_shared<Graph>()) {
    graph_->path = path;
    graph_->compressorName = compressor.substr(0, MAX_PATH - 1);
    if (!graph_->Build()) {
        (void)graph_->Teardown();
        graph_->failed = true;
    }
}

DirectShowGraphWriter::~DirectShowGraphWriter() = default;

std::unique_ptr<DirectShowGraphWriter> DirectShowGraphWriter::ForDv(const WideString& path) {
    auto writer = std::make_unique<DirectShowGraphWriter>(path, WideString());
    writer->graph_->dv = true;
    return writer;
}

std::optional<DvSystem> DvSystemFor(const ImageInfo& image) {
    if (image.width == 720 && image.height == 576) return DvSystem::Pal;
    if (image.width == 720 && image.height == 480) return DvSystem::Ntsc;
    // 640 x 480 only with an aspect of 4:3 (kept reduced), as NTSC.
    if (image.width == 640 && image.height == 480 && image.aspectX == 4 && image.aspectY == 3) return DvSystem::Ntsc;
    return std::nullopt;
}

bool DirectShowGraphWriter::IsUsable() const {
    return !graph_->failed && !graph_->finished;
}

FrameSinkRef DirectShowGraphWriter::CreateFrameSink(const VideoFormat& format, uint32_t flags) {
    Graph& g = *graph_;
    // A refused picture stream is a failed sink of its own, not the shared stand-in for a missing one.
    const auto refused = [] { return FrameSinkRef(new (std::nothrow) NullFrameSink(FrameStatus::Failed)); };
    if (!IsUsable() || g.running || g.video || !format.image.IsComplete()) return refused();
    g.video = new VideoSourceFilter(format, flags);
    // The DV encoder reads rows from the bottom up.
    if (g.dv) g.video->SetBottomUp();
    g.videoFilter = ComPtr<IBaseFilter>::Adopt(g.video);
    if (g.builder->AddFilter(g.videoFilter.get(), L"Video Source") != S_OK) {
        // Never in the graph, so a later attempt may bring a source of its own.
        g.videoFilter.reset();
        g.video = nullptr;
        return refused();
    }
    if (!(g.dv ? g.ConnectDvEncoder() : g.ConnectCompressor())) {
        // The encoder leaves the graph again, so that nothing half connected runs.
        if (g.compressor) (void)g.builder->RemoveFilter(g.compressor.get());
        g.compressor.reset();
        return refused();
    }
    g.video->AdoptConnectedLayout();
    // Frames come in the source's requested format; the source turns them into the connection's on the way.
    return FrameSinkRef(new DirectShowFrameSink(graph_, g.video->Format()));
}

SoundWriterRef DirectShowGraphWriter::CreateSoundWriter(int32_t sampleRate, int32_t channels) {
    if (sampleRate <= 0 || channels <= 0 || channels > 8) return NewNullSoundWriter();
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = WORD(channels);
    pcm.nSamplesPerSec = DWORD(sampleRate);
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = WORD(channels * 2);
    pcm.nAvgBytesPerSec = pcm.nBlockAlign * pcm.nSamplesPerSec;
    return CreateSoundWriter(WaveFormatBlock::FromFormat(pcm, 0, 0));
}

SoundWriterRef DirectShowGraphWriter::CreateSoundWriter(const WaveFormatBlock& block) {
    Graph& g = *graph_;
    if (!IsUsable() || g.running || g.audio || !block.Format()) return NewNullSoundWriter();
    g.audio = new AudioSourceFilter(block);
    g.audioFilter = ComPtr<IBaseFilter>::Adopt(g.audio);
    if (g.builder->AddFilter(g.audioFilter.get(), L"Audio Source") != S_OK) {
        // Never in the graph, so a later attempt may bring a source of its own.
        g.audioFilter.reset();
        g.audio = nullptr;
        return NewNullSoundWriter();
    }
    // A sound chain that cannot be built keeps its source until teardown: the film goes on without sound, and no
    // second source is taken.
    if (!ConnectFilterPins(*g.builder, *g.audioFilter, *g.sinkFilter, MEDIATYPE_Audio, true))
        return NewNullSoundWriter();
    const auto [sampleRate, channels] = ConnectedSoundShape(g.audio->Pin());
    return std::make_shared<DirectShowSoundWriter>(graph_, sampleRate, channels);
}

bool DirectShowGraphWriter::Start() {
    Graph& g = *graph_;
    if (!IsUsable() || g.running || !g.control) return false;
    // A sink that could not begin its file takes no sample afterwards, and Finish then reports the film unwritten.
    if (FAILED(g.control->Run())) return false;
    g.running = true;
    return true;
}

bool DirectShowGraphWriter::Finish() {
    return graph_->Finish();
}

StringList DirectShowGraphWriter::CompressorNames() {
    StringList names;
    WalkCompressors([&](IMoniker&, const WideString& name) {
        names.push_back(name);
        return false;
    });
    return names;
}

}  // namespace vesk
