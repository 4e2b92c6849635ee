/*
 * Writes films through the Windows Media Format runtime and looks up the audio formats it offers.
 * WindowsMediaWriter, its frame sink and its sound writer share one Runtime, which owns the
 * library, the COM objects and the state flags. Streams are added to the profile by
 * CreateFrameSink and CreateSoundWriter before Start, which gives the inputs their uncompressed
 * types and begins writing; samples are taken after that. The film goes to a temporary file, which
 * Runtime::Finish moves to the target path when nothing has failed. WmaCodecList loads the library
 * for itself and names a sound format by the two indices that CreateSoundWriter takes.
 */
#include "vesk/video/windows_media_writer.h"

#include <dshow.h>
#include <wmsdkidl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

#include "vesk/audio/sample_formats.h"
#include "vesk/core/com.h"
#include "vesk/core/com_object.h"
#include "vesk/core/system_info.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/pixel_buffer.h"
#include "vesk/video/directshow/directshow_filters.h"
#include "vesk/video/directshow/media_type_tables.h"
#include "vesk/video/frame_timing.h"
#include "vesk/video/output_file_stream.h"

// The runtime's interfaces that the compiler's headers lack, as the runtime publishes them.
MIDL_INTERFACE("96406BE5-2B2B-11d3-B36B-00C04F6108FF")
IWMWriterFileSink : public IWMWriterSink {
    virtual HRESULT STDMETHODCALLTYPE Open(const WCHAR* filename) = 0;
};
// Gives __uuidof the interface's id where the compiler does not take it from MIDL_INTERFACE, so
// the two spellings of the id must stay the same.
__CRT_UUID_DECL(IWMWriterFileSink, 0x96406be5, 0x2b2b, 0x11d3, 0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff)

MIDL_INTERFACE("CF4B1F99-4DE2-4e49-A363-252740D99BC1")
IWMRegisterCallback : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Advise(IWMStatusCallback * callback, void* context) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(IWMStatusCallback * callback, void* context) = 0;
};
// The methods are called through the runtime's function table, so their order and signatures above
// must not change.
__CRT_UUID_DECL(IWMRegisterCallback, 0xcf4b1f99, 0x4de2, 0x4e49, 0xa3, 0x63, 0x25, 0x27, 0x40, 0xd9, 0x9b, 0xc1)

MIDL_INTERFACE("96406BCF-2B2B-11d3-B36B-00C04F6108FF")
IWMVideoMediaProps : public IWMMediaProps {
    virtual HRESULT STDMETHODCALLTYPE GetMaxKeyFrameSpacing(LONGLONG * time) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaxKeyFrameSpacing(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQuality(DWORD * quality) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetQuality(DWORD quality) = 0;
};
__CRT_UUID_DECL(IWMVideoMediaProps, 0x96406bcf, 0x2b2b, 0x11d3, 0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff)

namespace vesk {

namespace {

#pragma pack(push, 1)
// The runtime's video format block: 88 bytes.
struct WmVideoInfoHeader {
    RECT source;
    RECT target;
    DWORD bitRate;
    DWORD bitErrorRate;
    LONGLONG timePerFrame;
    BITMAPINFOHEADER bitmap;
};
#pragma pack(pop)
// Two rectangles of 16 bytes, two DWORDs of 4, a time of 8 and a bitmap header of 40. The runtime
// reads the block by these offsets, and StreamType passes this size as cbFormat.
static_assert(sizeof(WmVideoInfoHeader) == 88);

// The first field holds the characters "vids" in little-endian order, and that of AudioMajor holds
// "auds".
constexpr GUID VideoMajor = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID AudioMajor = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// The format type tells the runtime how to read pbFormat: this one goes with a WmVideoInfoHeader,
// WaveFormat with a WAVEFORMATEX.
constexpr GUID VideoInfoFormat = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr GUID WaveFormat = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr GUID PcmSubtype = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

constexpr uint32_t Wmv2 = 0x32564D57;  // "WMV2"
constexpr uint32_t Wmv3 = 0x33564D57;  // "WMV3"
constexpr uint32_t Mss2 = 0x3253534D;  // "MSS2"
constexpr HRESULT Busy = HRESULT(0xC00D0BC3);
constexpr HRESULT LateSample = HRESULT(0xC00D002E);

GUID SubtypeOf(uint32_t fourCc) {
    // The code fills the first field and the rest is the fixed tail of such ids: "WMV3" gives
    // 33564D57-0000-0010-8000-00AA00389B71.
    return {fourCc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// Notes when the runtime reports that writing has ended or failed.
class StatusCallback final : public SingleInterfaceObject<IWMStatusCallback> {
public:
    // Atomic because the runtime may call OnStatus on a thread of its own while a writer reads the
    // flag. Nothing sets it back to false.
    std::atomic<bool> done{false};

    HRESULT STDMETHODCALLTYPE OnStatus(WMT_STATUS status, HRESULT result, WMT_ATTR_DATATYPE, BYTE*, void*) override {
        if (result == HRESULT(0xC00D001D) || result == HRESULT(0xC00D0018) || (result >= 0 && status == WMT_ERROR))
            done = true;
        return S_OK;
    }
};

// As in PcmSubtype, the first field is the wave format tag.
constexpr GUID Wma8Subtype = {0x00000161, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID Wma9Subtype = {0x00000162, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

using CreateProfileManager = HRESULT(WINAPI*)(IWMProfileManager**);

// The media type of a stream configuration, as the runtime hands it out: size first, then the bytes.
std::optional<ByteBuffer> MediaTypeOf(IWMStreamConfig& config) {
    const auto props = ComPtr<IWMStreamConfig>(&config).As<IWMMediaProps>();
    DWORD size = 0;
    // The call without a buffer only asks for the size. A size too small for the structure, or
    // above 1 MiB, is refused before anything is allocated.
    if (!props || FAILED(props->GetMediaType(nullptr, &size)) || size < sizeof(WM_MEDIA_TYPE) || size > 1 << 20)
        return std::nullopt;
    ByteBuffer bytes(size);
    if (FAILED(props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(bytes.data()), &size))) return std::nullopt;
    return bytes;
}

}  // namespace

struct WmaCodecList::Codecs {
    HMODULE library = nullptr;
    ComPtr<IWMCodecInfo3> info;

    // The codec interface must be released before the library that holds its code is freed. Left
    // to the member's own destructor, the release would come after FreeLibrary.
    ~Codecs() {
        info.reset();
        if (library) FreeLibrary(library);
    }
    ComPtr<IWMStreamConfig> Config(uint32_t codec, uint32_t format) const {
        ComPtr<IWMStreamConfig> config;
        // The result can be dropped, because the callers test whether the returned pointer is
        // empty.
        if (info) (void)info->GetCodecFormat(AudioMajor, codec, format, config.put());
        return config;
    }
    uint32_t FormatCount(uint32_t codec) const {
        DWORD count = 0;
        // The cap bounds the search in FindFormat whatever count the runtime reports.
        return info && SUCCEEDED(info->GetCodecFormatCount(AudioMajor, codec, &count)) ? std::min<DWORD>(count, 4096)
                                                                                       : 0;
    }
};

// A failure at any step leaves info empty, and the queries then give their empty answers: no
// subtype, no codec, no format.
WmaCodecList::WmaCodecList(const WideString& library) : codecs_(std::make_unique<Codecs>()) {
    // The system library is not even loaded under Wine. A library of another name is still tried
    // there; case does not matter in the comparison.
    if (_wcsicmp(library.c_str(), WindowsMediaWriter::SystemLibrary) == 0 && IsRunningUnderWine()) return;
    codecs_->library = LoadLibraryW(library.c_str());
    const auto create = codecs_->library ? reinterpret_cast<CreateProfileManager>(reinterpret_cast<void*>(
                                               GetProcAddress(codecs_->library, "WMCreateProfileManager")))
                                         : nullptr;
    ComPtr<IWMProfileManager> manager;
    if (create && SUCCEEDED(create(manager.put())) && manager) codecs_->info = manager.As<IWMCodecInfo3>();
}

WmaCodecList::~WmaCodecList() = default;

bool WmaCodecList::IsOpen() const {
    return static_cast<bool>(codecs_->info);
}

std::optional<GUID> WmaCodecList::CodecSubtype(uint32_t codec) const {
    // The first format stands for the whole codec, so a codec without a readable first format has
    // no subtype here.
    const ComPtr<IWMStreamConfig> config = codecs_->Config(codec, 0);
    const std::optional<ByteBuffer> type = config ? MediaTypeOf(*config) : std::nullopt;
    if (!type) return std::nullopt;
    return reinterpret_cast<const WM_MEDIA_TYPE*>(type->data())->subtype;
}

std::optional<uint32_t> WmaCodecList::FindCodec(const GUID& subtype) const {
    DWORD count = 0;
    if (!codecs_->info || FAILED(codecs_->info->GetCodecInfoCount(AudioMajor, &count))) return std::nullopt;
    for (uint32_t codec = 0; codec < std::min<DWORD>(count, 256); ++codec) {
        // A codec whose subtype cannot be read compares unequal to any GUID and is passed over.
        if (CodecSubtype(codec) == subtype) return codec;
    }
    return std::nullopt;
}

std::optional<WmaCodecList::FormatInfo> WmaCodecList::Format(uint32_t codec, uint32_t format) const {
    const ComPtr<IWMStreamConfig> config = codecs_->Config(codec, format);
    const std::optional<ByteBuffer> type = config ? MediaTypeOf(*config) : std::nullopt;
    if (!type) return std::nullopt;
    const auto& media = *reinterpret_cast<const WM_MEDIA_TYPE*>(type->data());
    // The format block lies in the same buffer, after the type.
    const auto *begin = type->data(), *end = type->data() + type->size();
    const auto* block = media.pbFormat;
    // The three fields read below lie within the first 16 bytes of the block, so that much must be
    // inside the buffer. A pointer that leads out of it is refused.
    if (media.formattype != WaveFormat || media.cbFormat < 16 || !block || block < begin || block + 16 > end)
        return std::nullopt;
    const auto& wave = *reinterpret_cast<const WAVEFORMATEX*>(block);
    // The runtime's rate is in bytes: 16000 bytes a second become 128000 bits.
    return FormatInfo{int32_t(wave.nSamplesPerSec), int32_t(wave.nChannels), int32_t(wave.nAvgBytesPerSec * 8)};
}

// The caller must look at found: without a match the index is that of the last format, or 0 when
// the codec has none.
WmaCodecList::FormatMatch WmaCodecList::FindFormat(uint32_t codec, int32_t sampleRate, int32_t channels,
                                                   int32_t bitRate) const {
    const uint32_t count = codecs_->FormatCount(codec);
    for (uint32_t format = 0; format < count; ++format) {
        const ComPtr<IWMStreamConfig> config = codecs_->Config(codec, format);
        DWORD rate = 0;
        // The widening to 64 bits keeps the unsigned rate from wrapping in the subtraction. The
        // tolerance takes 128024 for a wanted 128000, but not 128025.
        if (!config || FAILED(config->GetBitrate(&rate)) || std::abs(int64_t(rate) - bitRate) > 24) continue;
        const std::optional<FormatInfo> info = Format(codec, format);
        if (info && info->sampleRate == sampleRate && info->channels == channels) return {format, true};
    }
    return {count > 0 ? count - 1 : 0, false};
}

WmaCodecList::Choice WmaCodecList::DefaultChoice() const {
    DWORD count = 0;
    if (!codecs_->info || FAILED(codecs_->info->GetCodecInfoCount(AudioMajor, &count))) return {};
    for (uint32_t codec = 0; codec < std::min<DWORD>(count, 256); ++codec) {
        const std::optional<GUID> subtype = CodecSubtype(codec);
        if (subtype != Wma8Subtype && subtype != Wma9Subtype) continue;
        // The first codec of either subtype decides. If it lacks 44100 Hz stereo at 128000 bits,
        // the choice stays empty and later codecs are not tried.
        const FormatMatch format = FindFormat(codec, 44100, 2, 128000);
        return format.found ? Choice{codec, format.index} : Choice{};
    }
    return {};
}

// Shared state of one film. The flags only rise: open in the writer's constructor, started in
// Start, finished and perhaps succeeded in Finish. failed can be set by either kind of stream and
// makes Finish give up the film.
struct WindowsMediaWriter::Runtime {
    HMODULE library = nullptr;
    WideString libraryName;
    WideString path;
    // While this is not empty the destructor may have a file to delete; a successful Finish clears
    // it.
    WideString temporaryPath;
    ComPtr<IWMWriterFileSink> fileSink;
    ComPtr<IWMWriter> writer;
    ComPtr<IWMProfile> profile;
    ComPtr<StatusCallback> callback;
    bool open = false;
    bool started = false;
    bool finished = false;
    bool succeeded = false;
    bool failed = false;

    // The pictures; a sink that failed while it was made still holds its stream number.
    bool hasVideo = false;
    bool videoFailed = false;
    // Set by Start once the input has its type; WriteFrame refuses pictures until then.
    bool videoReady = false;
    // An index among the writer's inputs, counted from 0 and found by SetInput. The stream number
    // below belongs to the profile and counts from 1, so the two must not be mixed up.
    DWORD videoInput = 0;
    WORD videoStream = 0;
    VideoFormat videoFormat;
    uint32_t fourCc = 0;

    // The sound, whose writer is handed out again to a second caller.
    bool hasAudio = false;
    bool audioFailed = false;
    // Weak, because the sound writer itself holds the Runtime; a strong pointer here would keep
    // both alive forever.
    std::weak_ptr<SoundWriter> soundWriter;
    bool audioReady = false;
    DWORD audioInput = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    // Counted per channel, not per sample; Store derives its times from it.
    int64_t framesWritten = 0;

    template <class Function>
    Function Find(const char* name) const {
        return library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
    }

    // The order matters. Writing is ended while the writer still exists, the objects go before the
    // file is deleted, since the sink may hold it open, and the library goes last because it holds
    // their code. A film that was never finished leaves nothing at the target path.
    ~Runtime() {
        if (started && !finished && writer) (void)writer->EndWriting();
        Release();
        if (!succeeded && !temporaryPath.empty()) DeleteFileW(temporaryPath.c_str());
        if (library) FreeLibrary(library);
    }

    void Release() {
        // The callback is signed off before its reference is dropped, with the same null context
        // it was registered with. A second call finds the pointers empty and does nothing.
        if (callback && fileSink) {
            if (const auto registry = fileSink.As<IWMRegisterCallback>())
                (void)registry->Unadvise(callback.get(), nullptr);
        }
        callback.reset();
        fileSink.reset();
        writer.reset();
        profile.reset();
    }

    bool Open(bool liveSource) {
        using CreateFileSink = HRESULT(WINAPI*)(IWMWriterFileSink**);
        using CreateWriter = HRESULT(WINAPI*)(IUnknown*, IWMWriter**);
        const auto createSink = Find<CreateFileSink>("WMCreateWriterFileSink");
        const auto createWriter = Find<CreateWriter>("WMCreateWriter");
        const auto createManager = Find<CreateProfileManager>("WMCreateProfileManager");
        if (!createSink || !createWriter || !createManager) return false;
        if (FAILED(createSink(fileSink.put())) || !fileSink) return false;
        if (const auto registry = fileSink.As<IWMRegisterCallback>()) {
            callback = ComPtr<StatusCallback>::Adopt(new StatusCallback);
            // The film can be written without status reports, so a refusal only leaves callback
            // empty, and the later tests of done are skipped.
            if (FAILED(registry->Advise(callback.get(), nullptr))) callback.reset();
        }
        // MoveFileExW in Finish is not allowed to copy, so the temporary file must lie on the
        // target's volume. The path is stored before the sink opens it, so that the destructor can
        // also remove what a failed opening left.
        temporaryPath = TemporaryPathBeside(path);
        if (temporaryPath.empty() || FAILED(fileSink->Open(temporaryPath.c_str()))) return false;
        if (FAILED(createWriter(nullptr, writer.put())) || !writer) return false;
        const auto advanced = writer.As<IWMWriterAdvanced>();
        const auto sink = fileSink.As<IWMWriterSink>();
        if (!advanced || !sink || FAILED(advanced->AddSink(sink.get()))) return false;
        if (liveSource) (void)advanced->SetLiveSource(TRUE);
        (void)advanced->SetSyncTolerance(3000);
        ComPtr<IWMProfileManager> manager;
        if (FAILED(createManager(manager.put())) || !manager) return false;
        return SUCCEEDED(manager->CreateEmptyProfile(WMT_VER_9_0, profile.put())) && profile;
    }

    // Whichever stream is added first gets 1 and the other 2. A stream that fails to be made keeps
    // its number.
    WORD NextStreamNumber() const { return WORD(1 + (hasVideo ? 1 : 0) + (hasAudio ? 1 : 0)); }

    // The input of that major type, given the type; false when there is none or it refuses the type.
    bool SetInput(const GUID& major, WM_MEDIA_TYPE& type, DWORD& number) {
        DWORD inputs = 0;
        if (FAILED(writer->GetInputCount(&inputs))) return false;
        for (DWORD i = 0; i < std::min<DWORD>(inputs, 16); ++i) {
            ComPtr<IWMInputMediaProps> props;
            GUID offered{};
            if (FAILED(writer->GetInputProps(i, props.put())) || !props || FAILED(props->GetType(&offered)) ||
                offered != major)
                continue;
            // The first input of the wanted type decides; when it refuses the format, no other
            // input is tried.
            if (FAILED(props->SetMediaType(&type)) || FAILED(writer->SetInputProps(i, props.get()))) return false;
            number = i;
            return true;
        }
        return false;
    }

    /// `status` tells why a picture failed: 9 when no sample could be had for want of memory, 8 when writing it ran
    /// out of memory.
    bool WriteSample(DWORD input, int64_t time, const std::function<bool(INSSBuffer&, BYTE*)>& fill, DWORD size,
                     HRESULT& result, FrameStatus& status) {
        // Set first, so that each early return carries a reason; only want of memory changes it.
        status = FrameStatus::Failed;
        ComPtr<INSSBuffer> sample;
        result = writer->AllocateSample(size, sample.put());
        if (FAILED(result) || !sample) {
            if (result == E_OUTOFMEMORY) status = FrameStatus::ProcessingFailed;
            return false;
        }
        BYTE* data = nullptr;
        if (FAILED(sample->GetBuffer(&data)) || !data) return false;
        if (!fill(*sample, data) || FAILED(sample->SetLength(size))) return false;
        result = writer->WriteSample(input, QWORD(time), 0, sample.get());
        // One more try, with the same sample and time. A runtime that is still busy then makes the
        // write fail.
        if (result == Busy) result = writer->WriteSample(input, QWORD(time), 0, sample.get());
        if (result == E_OUTOFMEMORY) status = FrameStatus::OutOfMemory;
        // A late sample counts as success here. The caller can tell it from a written one by
        // result.
        return SUCCEEDED(result) || result == LateSample;
    }

    bool Finish() {
        // The frame sink and the writer can both call this; the first call does the work and later
        // ones repeat its answer.
        if (finished) return succeeded;
        finished = true;
        // The callback has to be asked here, because Release below drops it.
        bool ok = started && !failed && !(callback && callback->done);
        // EndWriting stands left of the &&, so it is called even when the film has already failed.
        if (started && writer) ok = SUCCEEDED(writer->EndWriting()) && ok;
        // Lets go of the file before it is moved. If the film failed, the temporary path stays set
        // and the destructor deletes the file.
        Release();
        if (ok)
            ok = MoveFileExW(temporaryPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
                 0;
        if (ok) temporaryPath.clear();
        succeeded = ok;
        return ok;
    }
};

namespace {

class WindowsMediaFrameSink final : public FrameSink {
public:
    WindowsMediaFrameSink(std::shared_ptr<WindowsMediaWriter::Runtime> runtime, const VideoFormat& format,
                          FrameStatus status)
        : FrameSink(format), runtime_(std::move(runtime)) {
        SetStatus(status);
    }

    bool WriteFrame(const VideoFrame& frame) override {
        WindowsMediaWriter::Runtime& r = *runtime_;
        // Any refusal goes through Fail and so spoils the whole film, not just this picture.
        if (IsFailed() || !r.videoReady || r.finished || !frame.image.IsValid()) return Fail(FrameStatus::Failed);
        RasterImage fitted;
        const RasterImage* image = &frame.image;
        if (!Fits(frame.image)) {
            if (!Fit(frame.image, fitted)) return Fail(FrameStatus::Failed);
            image = &fitted;
        }
        const uint64_t bytes = image->Info().BufferSize();
        // The runtime takes sample sizes as a DWORD.
        if (bytes == 0 || bytes >= 0xFFFFFFFF) return Fail(FrameStatus::Failed);
        HRESULT result = S_OK;
        FrameStatus status = FrameStatus::Failed;
        // Sample times are in units of 100 ns: 40 ms becomes 400000. Multiplied as 32-bit values,
        // times above 214748 ms, about three and a half minutes, would overflow.
        const bool written = r.WriteSample(
            r.videoInput, int64_t{frame.timeMs} * 10000,
            [&](INSSBuffer& sample, BYTE* data) { return FillSample(*image, sample, data, bytes); }, DWORD(bytes),
            result, status);
        if (!written) return Fail(status);
        // A sample the runtime found late counts as written, and leaves the last time where it was.
        if (result == LateSample) return true;
        // The runtime can report an error after it has accepted a sample, so the flag is looked at
        // even when the write succeeded.
        if (r.callback && r.callback->done) return Fail(FrameStatus::Failed);
        lastTimeMs_ = frame.timeMs;
        return true;
    }
    // Ends the film as a whole, sound included, so the sound must be complete by then. The runtime
    // is finished first, which happens even when this sink has failed.
    bool Finish() override { return runtime_->Finish() && !IsFailed(); }

private:
    bool Fail(FrameStatus status) {
        SetStatus(status);
        runtime_->failed = true;
        return false;
    }

    bool Fits(const RasterImage& image) const {
        const ImageInfo& wanted = format_.image;
        return image.Format() == wanted.format && image.Width() == wanted.width && image.Height() == wanted.height;
    }

    // A picture of another format, or one smaller than the stream, is converted and padded with black.
    bool Fit(const RasterImage& image, RasterImage& fitted) const {
        const ImageInfo& wanted = format_.image;
        // A larger picture is not cropped or scaled but fails the film.
        if (image.Width() > wanted.width || image.Height() > wanted.height) return false;
        const RasterImage source = ConvertedImage(image, wanted.format);
        fitted = RasterImage(wanted.format, wanted.width, wanted.height);
        if (!source.IsValid() || !fitted.IsValid()) return false;
        // The copy below may leave columns at the right and rows at the bottom untouched, so they
        // must be cleared first. A frame 321 pixels wide in a stream of 322 leaves one such
        // column.
        fitted.Erase();
        for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
            const ConstPlane from = source.GetPlane(id);
            const Plane to = fitted.GetPlane(id);
            for (int y = 0; y < std::min(from.height, to.height); ++y)
                std::memcpy(to.Row(y), from.Row(y), size_t(std::min(from.stride, to.stride)));
        }
        return true;
    }

    // The sample's memory as a picture laid out as the frame is, strides and all; MSS2 takes its rows bottom-up.
    bool FillSample(const RasterImage& image, INSSBuffer& sample, BYTE* data, uint64_t bytes) const {
        // Taking the layout from the picture keeps its stride, so that the size computed in
        // WriteFrame fits the sample's memory.
        ImageInfo layout = image.Info();
        layout.SetAspectRatio(format_.image.aspectX, format_.image.aspectY);
        RasterImage target;
        target.AttachBuffer(layout, NewComPixelBuffer(sample, {data, size_t(bytes)}));
        if (!target.IsValid()) return false;
        if (runtime_->fourCc == Mss2 && !IsPlanar(layout.format)) {
            const size_t row = size_t(image.Stride());
            // Row 0 of a picture 480 rows high lands in row 479. Start hands the same test for
            // MSS2 to BuildVideoMediaType, so the two must be changed together.
            for (int y = 0; y < image.Height(); ++y) std::memcpy(target.Row(image.Height() - 1 - y), image.Row(y), row);
            return true;
        }
        return target.CopyPixels(image);
    }

    std::shared_ptr<WindowsMediaWriter::Runtime> runtime_;
};

class WindowsMediaSoundWriter final : public SoundWriter {
public:
    WindowsMediaSoundWriter(std::shared_ptr<WindowsMediaWriter::Runtime> runtime, int sampleRate, int channels,
                            bool failed)
        : SoundWriter(sampleRate, channels), runtime_(std::move(runtime)) {
        if (failed) Fail();
    }

protected:
    bool Store(std::span<const float> samples) override {
        WindowsMediaWriter::Runtime& r = *runtime_;
        if (!r.audioReady || r.finished) return false;
        // Samples that do not fill a whole frame are left out: 1001 samples in stereo give 500
        // frames. CreateSoundWriter sees to it that the divisor is at least 1.
        const int32_t frames = int32_t(samples.size() / size_t(r.channels));
        // Times from the count of frames, rounded, so that the blocks meet.
        if (r.sampleRate == 0) return true;
        // Each time comes from the total and not from the block before, so rounding errors do not
        // add up. At 44100 Hz, 1024 frames written put the next block at 232200 units of 100 ns.
        const int64_t time = int64_t(double(r.framesWritten) * 10'000'000.0 / r.sampleRate + 0.5);
        r.framesWritten += frames;
        HRESULT result = S_OK;
        FrameStatus status = FrameStatus::Failed;
        const bool written = r.WriteSample(
            r.audioInput, time,
            [&](INSSBuffer&, BYTE* data) {
                // Two bytes for each sample, which is the size asked for below and the format
                // Start gives the input.
                FloatToPcm16(samples.first(size_t(frames) * r.channels), reinterpret_cast<int16_t*>(data));
                return true;
            },
            DWORD(size_t(frames) * r.channels * 2), result, status);
        // A film whose sound has a gap is not whole.
        if (!written) r.failed = true;
        return written;
    }
    // Does not end the film, which the frame sink or the writer does; it only tells whether the
    // film is still whole.
    bool Complete() override { return !runtime_->failed; }

private:
    std::shared_ptr<WindowsMediaWriter::Runtime> runtime_;
};

}  // namespace

WindowsMediaWriter::WindowsMediaWriter(const WideString& path, bool liveSource, const WideString& library)
    : runtime_(std::make_shared<Runtime>()) {
    Runtime& r = *runtime_;
    r.path = path;
    // Wine's runtime has every function, but its file sink ends the process when called.
    const bool system = _wcsicmp(library.c_str(), SystemLibrary) == 0;
    if (system && IsRunningUnderWine()) return;
    r.libraryName = library;
    r.library = LoadLibraryW(library.c_str());
    r.open = r.library && r.Open(liveSource);
    // Drops whatever a failed opening had already made. The library stays loaded until the Runtime
    // itself goes.
    if (!r.open) r.Release();
}

// The Runtime lives on as long as a frame sink or sound writer still holds it.
WindowsMediaWriter::~WindowsMediaWriter() = default;

bool WindowsMediaWriter::IsOpen() const {
    return runtime_->open;
}

namespace {

// Bits per pixel of the stream header; 0 for a format the runtime cannot be given.
WORD StreamHeaderBits(PixelFormat pixels) {
    // These are the values for biBitCount, not the storage per pixel: 4:2:0 and YUY2 count as 24,
    // though they take 12 and 16 bits. Nv12 has been turned into Yuv420 before CreateFrameSink
    // asks.
    switch (pixels) {
        case PixelFormat::Bgra32:
        case PixelFormat::Rgba32:
            return 32;
        case PixelFormat::Bgr24:
        case PixelFormat::Yuy2:
        case PixelFormat::Yuv420:
        case PixelFormat::Yuv420Full:
            return 24;
        case PixelFormat::Rgb565:
        case PixelFormat::Argb1555:
        case PixelFormat::Xrgb1555:
            return 16;
        case PixelFormat::Indexed4:
            return 4;
        case PixelFormat::Indexed8:
            return 8;
        default:
            return 0;
    }
}

// The compressed stream's type; `info` holds its format block.
WM_MEDIA_TYPE StreamType(uint32_t fourCc, WmVideoInfoHeader& info) {
    WM_MEDIA_TYPE type{};
    type.majortype = VideoMajor;
    type.subtype = SubtypeOf(fourCc);
    type.bFixedSizeSamples = FALSE;
    type.bTemporalCompression = TRUE;
    type.formattype = VideoInfoFormat;
    type.cbFormat = sizeof info;
    // The type only points at info, which must therefore live until SetMediaType has been called.
    type.pbFormat = reinterpret_cast<BYTE*>(&info);
    return type;
}

}  // namespace

FrameSinkRef WindowsMediaWriter::CreateFrameSink(const VideoFormat& format, uint32_t fourCc, int32_t bitRate,
                                                 int32_t quality) {
    Runtime& r = *runtime_;
    // A film has one picture stream, and its streams are fixed once Start has run. The sink handed
    // out here is not tied to the Runtime, so using it does not spoil the film.
    if (!r.open || r.started || r.hasVideo) return FrameSinkRef(new NullFrameSink(FrameStatus::Failed));
    // From here on the sink is the writer's, failed or not.
    r.videoStream = r.NextStreamNumber();
    // Must follow the call above, since NextStreamNumber counts this flag: set earlier, a first
    // stream would get number 2.
    r.hasVideo = true;
    r.fourCc = fourCc;
    PixelFormat pixels = format.image.format;
    if (pixels == PixelFormat::Yuv420Full || pixels == PixelFormat::Nv12) pixels = PixelFormat::Yuv420;
    // The sink's frames are converted to this format by Fit, as its own format is the changed one.
    if (fourCc == Mss2 && pixels == PixelFormat::Rgb565) pixels = PixelFormat::Bgra32;
    // A format that no input type describes is refused when the writer starts.
    const WORD bits = StreamHeaderBits(pixels);
    // Odd sizes are rounded up to even ones, 321 to 322, and Fit fills the added column or row.
    const int32_t width = format.image.width + format.image.width % 2;
    const int32_t height = format.image.height + format.image.height % 2;
    VideoFormat stream = format;
    stream.image = ImageInfo(pixels, width, height);
    stream.image.SetAspectRatio(format.image.aspectX, format.image.aspectY);
    r.videoFormat = stream;
    // Start leaves a failed picture stream out, so the sound can still be written. The sink exists
    // all the same, but the first picture given to it fails the film.
    const auto failed = [&] {
        r.videoFailed = true;
        return FrameSinkRef(new WindowsMediaFrameSink(runtime_, stream, FrameStatus::Failed));
    };
    if (bits == 0 || !format.image.IsComplete() || bitRate <= 0 || !r.profile || !r.writer) return failed();
    if (fourCc != Wmv2 && fourCc != Wmv3 && fourCc != Mss2) return failed();

    WmVideoInfoHeader info{};
    info.source = info.target = {0, 0, width, height};
    info.bitRate = DWORD(bitRate);
    info.timePerFrame = FrameDuration100ns(format.frameRate);
    info.bitmap.biSize = sizeof(BITMAPINFOHEADER);
    info.bitmap.biWidth = width;
    info.bitmap.biHeight = height;
    info.bitmap.biPlanes = 1;
    info.bitmap.biBitCount = bits;
    info.bitmap.biCompression = fourCc;
    WM_MEDIA_TYPE type = StreamType(fourCc, info);

    ComPtr<IWMStreamConfig> config;
    if (FAILED(r.profile->CreateNewStream(VideoMajor, config.put())) || !config) return failed();
    const auto props = config.As<IWMVideoMediaProps>();
    // The buffer window is in milliseconds: one second from 1,000,000 bits a second upwards, three
    // seconds below. props is tested here because the calls after this use it.
    if (FAILED(config->SetBufferWindow(bitRate >= 1'000'000 ? 1000 : 3000)) ||
        FAILED(config->SetBitrate(DWORD(bitRate))) || !props)
        return failed();
    (void)props->SetQuality(DWORD(std::clamp(quality, 0, 100)));
    // Key frames lie at most 50,000,000 units of 100 ns apart, which is five seconds. AddStream
    // comes last, so a configuration refused on the way leaves the profile without a picture
    // stream.
    if (FAILED(props->SetMaxKeyFrameSpacing(50'000'000)) || FAILED(props->SetMediaType(&type)) ||
        FAILED(config->SetStreamNumber(r.videoStream)) || FAILED(r.profile->AddStream(config.get())))
        return failed();
    return FrameSinkRef(new WindowsMediaFrameSink(runtime_, stream, FrameStatus::Working));
}

SoundWriterRef WindowsMediaWriter::CreateSoundWriter(int32_t sampleRate, int32_t channels, uint32_t codec,
                                                     uint32_t format) {
    Runtime& r = *runtime_;
    if (!r.open || r.started) return NewNullSoundWriter();
    if (r.hasAudio) {
        // When the first caller has already let the writer go, a null writer is given instead of a
        // new one, since the film has room for one sound stream.
        if (SoundWriterRef existing = r.soundWriter.lock()) return existing;
        return NewNullSoundWriter();
    }
    // From here on the sound writer is the writer's, failed or not; without channels it is a failed mono one.
    const WORD number = r.NextStreamNumber();
    r.hasAudio = true;
    const bool noChannels = channels <= 0;
    if (noChannels) channels = 1;
    // The captures are references, so the rate and channels recorded are those after any change
    // below. Start builds the PCM type from the same values.
    const auto made = [&](bool failed) {
        r.audioFailed = failed;
        r.sampleRate = sampleRate;
        r.channels = channels;
        auto sound = std::make_shared<WindowsMediaSoundWriter>(runtime_, sampleRate, channels, failed);
        r.soundWriter = sound;
        return sound;
    };
    if (noChannels || sampleRate < 0 || !r.profile || !r.writer) return made(true);
    const WmaCodecList list(r.libraryName);
    if (list.CodecSubtype(codec) == Wma9Subtype) {
        const std::optional<WmaCodecList::FormatInfo> info = list.Format(codec, format);
        // A format with as many channels as the sound, or fewer, is left as the caller chose it.
        if (info && info->channels > channels) {
            // The same rate per channel for fewer channels, or the default and what it asks for.
            const int32_t bitRate = info->bitRate / info->channels * channels;
            if (const WmaCodecList::FormatMatch found = list.FindFormat(codec, sampleRate, channels, bitRate);
                found.found) {
                format = found.index;
            } else {
                const WmaCodecList::Choice choice = list.DefaultChoice();
                codec = choice.codec;
                format = choice.format;
                if (const std::optional<WmaCodecList::FormatInfo> chosen = list.Format(codec, format)) {
                    // The writer then expects the default's rate and channels instead of the
                    // requested ones, so the caller must go by the returned writer: mono sound may
                    // have to be delivered in stereo.
                    sampleRate = chosen->sampleRate;
                    channels = chosen->channels;
                }
            }
        }
    }
    // The indices found through the list hold for this manager too, because both come from the
    // same library.
    const auto createManager = r.Find<CreateProfileManager>("WMCreateProfileManager");
    ComPtr<IWMProfileManager> manager;
    if (!createManager || FAILED(createManager(manager.put())) || !manager) return made(true);
    const auto codecs = manager.As<IWMCodecInfo3>();
    ComPtr<IWMStreamConfig> config;
    // The stream gets its number before it joins the profile. If any step fails, a failed sound
    // writer is returned and Start leaves the sound out.
    const bool added = codecs && SUCCEEDED(codecs->GetCodecFormat(AudioMajor, codec, format, config.put())) && config &&
                       SUCCEEDED(config->SetStreamNumber(number)) && SUCCEEDED(r.profile->AddStream(config.get()));
    return made(!added);
}

bool WindowsMediaWriter::Start() {
    Runtime& r = *runtime_;
    if (!r.open || r.started) return false;
    // Set before anything can fail, so a failed start cannot be repeated and no stream can be
    // added afterwards.
    r.started = true;
    // The writer derives its inputs from the profile, so this must come before SetInput looks for
    // them.
    if (FAILED(r.writer->SetProfile(r.profile.get()))) return false;
    if (r.hasVideo && !r.videoFailed) {
        const VideoFormat& video = r.videoFormat;
        const ImageInfo& image = video.image;
        // A film without a frame rate is described to the input as one of 30 frames a second.
        std::optional<MediaType> type = BuildVideoMediaType(
            image.format, image.width, image.height, video.frameRate > 0 ? video.frameRate : 30, r.fourCc == Mss2);
        // The two type structures are laid out alike.
        if (!type || !r.SetInput(VideoMajor, reinterpret_cast<WM_MEDIA_TYPE&>(type->Get()), r.videoInput)) return false;
        r.videoReady = true;
        // Equal values mean square pixels and need no attribute. The ratio is optional: a refusal
        // here does not stop the film.
        if (image.aspectX != image.aspectY) {
            if (const auto header = r.writer.As<IWMHeaderInfo3>()) {
                WORD index = 0;
                DWORD x = DWORD(image.aspectX), y = DWORD(image.aspectY);
                if (SUCCEEDED(header->AddAttribute(r.videoStream, L"AspectRatioX", &index, WMT_TYPE_DWORD, 0,
                                                   reinterpret_cast<BYTE*>(&x), 4)))
                    (void)header->AddAttribute(r.videoStream, L"AspectRatioY", &index, WMT_TYPE_DWORD, 0,
                                               reinterpret_cast<BYTE*>(&y), 4);
            }
        }
    }
    if (r.hasAudio && !r.audioFailed) {
        WAVEFORMATEX pcm{};
        pcm.wFormatTag = WAVE_FORMAT_PCM;
        pcm.nChannels = WORD(r.channels);
        pcm.nSamplesPerSec = DWORD(r.sampleRate);
        pcm.wBitsPerSample = 16;
        // One frame of 16-bit samples: 4 bytes in stereo, which at 44100 Hz makes 176400 bytes a
        // second.
        pcm.nBlockAlign = WORD(r.channels * 2);
        pcm.nAvgBytesPerSec = pcm.nBlockAlign * pcm.nSamplesPerSec;
        WM_MEDIA_TYPE type{};
        type.majortype = AudioMajor;
        type.subtype = PcmSubtype;
        type.bFixedSizeSamples = TRUE;
        type.lSampleSize = pcm.nBlockAlign;
        type.formattype = WaveFormat;
        type.cbFormat = sizeof pcm;
        type.pbFormat = reinterpret_cast<BYTE*>(&pcm);
        if (!r.SetInput(AudioMajor, type, r.audioInput)) return false;
        r.audioReady = true;
    }
    // Comes after both inputs have their types, since the samples are read by them from here on.
    return SUCCEEDED(r.writer->BeginWriting());
}

bool WindowsMediaWriter::Finish() {
    return runtime_->Finish();
}

}  // namespace vesk
