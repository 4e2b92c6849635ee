/*
 * Encodes Windows Media video and sound through Media Foundation transforms, with the system's
 * functions looked up at run time. Load fills the function table whole or not at all, and each
 * encoder's SetUp finds a transform and agrees its types before data may flow. Both encoders feed
 * samples through a shared base, where Submit passes them in and TakeOutput turns results into
 * packets; those pushed out early wait in waiting_. Callers collect with NextPacket, and after the
 * last input they call Drain and collect until it returns false. A failed set-up leaves failed_
 * true, and the encoders then refuse input.
 */
#include "vesk/video/media_foundation.h"

#include <mferror.h>
#include <propsys.h>

#include <algorithm>
#include <cstring>

#include "vesk/core/system_info.h"

namespace vesk {

namespace {

constexpr GUID VideoMajorType = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID AudioMajorType = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID VideoEncoderCategory = {0xF79EAC7D, 0xE545, 0x4387, {0xBD, 0xEE, 0xD6, 0x47, 0xD7, 0xBD, 0xE4, 0x2A}};
constexpr GUID WmaEncoderClass = {0x70F598E9, 0xF4AB, 0x495A, {0x99, 0xE2, 0xA7, 0xC4, 0xD3, 0xD8, 0x9A, 0xBF}};
constexpr GUID WmaVoiceEncoderClass = {0x1F1F4E1A, 0x2252, 0x4063, {0x84, 0xBB, 0xEE, 0xE7, 0x5F, 0x88, 0x56, 0xD5}};
constexpr GUID Wma8 = MediaSubtype(0x161);
constexpr GUID Wma9 = MediaSubtype(0x162);
constexpr GUID WmaVoice = MediaSubtype(0x000A);
constexpr GUID IeeeFloat = MediaSubtype(3);
constexpr GUID Iyuv = MediaSubtype(MakeFourCc('I', 'Y', 'U', 'V'));

// The encoder's settings: variable bit rate on in one pass, the quality it aims at, and the key-frame distance in ms.
struct EncoderProperty {
    PROPERTYKEY key;
    VARTYPE type;
};
constexpr EncoderProperty VariableRate = {
    {{0xE48D9459, 0x6ABE, 0x4EB5, {0x92, 0x11, 0x60, 0x08, 0x0C, 0x1A, 0xB9, 0x84}}, 20}, VT_BOOL};
constexpr EncoderProperty Passes = {
    {{0xB1653AC1, 0xCB7D, 0x43EE, {0x84, 0x54, 0x3F, 0x9D, 0x81, 0x1B, 0x03, 0x31}}, 21}, VT_UI4};
constexpr EncoderProperty Quality = {
    {{0xF97B3F3A, 0x9EFF, 0x4AC9, {0x82, 0x47, 0x35, 0xB3, 0x0E, 0xB9, 0x25, 0xF4}}, 19}, VT_UI4};
constexpr EncoderProperty KeyDistance = {
    {{0x18D6F8C5, 0x2416, 0x4D7B, {0x90, 0xD7, 0x9F, 0x3F, 0x21, 0xE7, 0x52, 0xB4}}, 10}, VT_UI4};

// The variant's type must match the member that is filled. A BOOL needs VARIANT_TRUE, which is -1,
// so the 1 passed for VariableRate cannot be stored as it stands.
[[nodiscard]] bool SetProperty(IPropertyStore& store, const EncoderProperty& property, uint32_t value) {
    PROPVARIANT variant{};
    variant.vt = property.type;
    if (property.type == VT_BOOL) {
        variant.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        variant.ulVal = value;
    }
    return SUCCEEDED(store.SetValue(property.key, variant));
}

template <class Function>
void Resolve(Function& slot, HMODULE module, const char* name) {
    slot = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Tests only that the names exist and keeps no pointers. A null module counts as lacking them.
bool HasFunctions(HMODULE module, std::initializer_list<const char*> names) {
    return module && std::all_of(names.begin(), names.end(),
                                 [&](const char* name) { return GetProcAddress(module, name) != nullptr; });
}

uint32_t Attribute32(IMFAttributes& attributes, const GUID& key, uint32_t fallback = 0) {
    UINT32 value = fallback;
    return SUCCEEDED(attributes.GetUINT32(key, &value)) ? value : fallback;
}

// Empty when the attribute is missing, has no bytes or cannot be read. The size is asked for
// first, and the buffer is then cut to what GetBlob says it wrote.
ByteBuffer BlobOf(IMFAttributes& attributes, const GUID& key) {
    UINT32 size = 0;
    if (FAILED(attributes.GetBlobSize(key, &size)) || size == 0) return {};
    ByteBuffer bytes(size);
    if (FAILED(attributes.GetBlob(key, bytes.data(), size, &size))) return {};
    bytes.resize(size);
    return bytes;
}

// A transform that offers more types than this is broken.
constexpr DWORD MaxOfferedTypes = 1000;

int64_t FromHundredNs(int64_t time, Rational to) {
    return RescaleTime(time, {1, 10'000'000}, to);
}

}  // namespace

// On success the modules stay loaded, as the table's pointers lead into them. On failure a fresh
// table is returned rather than the half-filled one, so loaded alone tells whether the pointers
// can be used.
MediaFoundationLibrary MediaFoundationLibrary::Load(bool windows8OrLater) {
    MediaFoundationLibrary table;
    const char* names[] = {"Mfplat.dll", "Mfreadwrite.dll", "Mf.dll", "evr.dll"};
    HMODULE modules[4] = {};
    const auto failed = [&] {
        for (HMODULE module : modules) {
            if (module) FreeLibrary(module);
        }
        return MediaFoundationLibrary();
    };
    for (int i = 0; i < 4; ++i) {
        modules[i] = LoadLibraryA(names[i]);
        if (!modules[i]) return failed();
    }
    HMODULE platform = modules[0];
    Resolve(table.startup, platform, "MFStartup");
    // MFStartup has to succeed before the platform may be used, so it is resolved and called ahead
    // of the others.
    if (!table.startup || FAILED(table.startup(MF_VERSION, MFSTARTUP_FULL))) return failed();
    Resolve(table.enumTransforms, platform, "MFTEnumEx");
    Resolve(table.createMediaType, platform, "MFCreateMediaType");
    Resolve(table.createSample, platform, "MFCreateSample");
    Resolve(table.createMemoryBuffer, platform, "MFCreateMemoryBuffer");
    Resolve(table.initAmMediaType, platform, "MFInitAMMediaTypeFromMFMediaType");
    const bool basics =
        table.enumTransforms && table.createMediaType && table.createSample && table.createMemoryBuffer &&
        table.initAmMediaType &&
        HasFunctions(platform, {"MFTEnum", "MFGetStrideForBitmapInfoHeader", "MFInitMediaTypeFromWaveFormatEx"});
    // The rest came with Windows 8; before it Media Foundation is not used at all.
    if (!basics || !windows8OrLater) return failed();
    const bool later =
        HasFunctions(platform, {"MFCreateDXGIDeviceManager", "MFCreateDXGISurfaceBuffer", "MFCreateAsyncResult",
                                "MFPutWorkItem", "MFInvokeCallback", "MFCreateAttributes", "MFCreateSourceResolver"}) &&
        HasFunctions(modules[1], {"MFCreateSourceReaderFromURL", "MFCreateSourceReaderFromMediaSource"}) &&
        HasFunctions(modules[2], {"MFGetService", "MFCreateCredentialCache"}) &&
        HasFunctions(modules[3], {"MFCreateVideoSampleFromSurface"});
    if (!later) return failed();
    table.loaded = true;
    return table;
}

const MediaFoundationLibrary& MediaFoundationLibrary::Instance() {
    // The static is built on the first call, and only once even if several threads arrive
    // together, so they all share one table.
    static const MediaFoundationLibrary library = Load(IsWindows8OrLater());
    return library;
}

// The Windows Media audio encoders are created directly by their class, while a video encoder is
// searched for by the subtype it puts out. An empty result means that no encoder could be made,
// which both SetUp methods treat as failure.
ComPtr<IMFTransform> CreateSystemEncoderTransform(const MediaFoundationLibrary& library, const GUID& subtype) {
    if (!library.loaded) return {};
    if (subtype == Wma8 || subtype == Wma9 || subtype == WmaVoice) {
        return ComPtr<IMFTransform>::Create(subtype == WmaVoice ? WmaVoiceEncoderClass : WmaEncoderClass);
    }
    MFT_REGISTER_TYPE_INFO output{VideoMajorType, subtype};
    IMFActivate** activates = nullptr;
    UINT32 count = 0;
    if (FAILED(library.enumTransforms(VideoEncoderCategory,
                                      MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_LOCALMFT | MFT_ENUM_FLAG_SORTANDFILTER,
                                      nullptr, &output, &activates, &count)))
        return {};
    ComPtr<IMFTransform> transform;
    // MFT_ENUM_FLAG_SORTANDFILTER puts the preferred transform first, so the first entry is taken.
    // If it cannot be activated, the others are not tried.
    if (count > 0) (void)activates[0]->ActivateObject(IID_PPV_ARGS(transform.put()));
    // The array and each object in it belong to the caller, so the entries that were not used are
    // released as well.
    for (UINT32 i = 0; i < count; ++i) activates[i]->Release();
    CoTaskMemFree(activates);
    return transform;
}

bool MfEncoderBase::Submit(IMFSample& sample) {
    // A transform that takes no more input gives out what it holds first; one that does neither is broken.
    for (int tries = 0; tries < 4; ++tries) {
        const HRESULT result = transform_->ProcessInput(0, &sample, 0);
        if (SUCCEEDED(result)) return true;
        if (result != MF_E_NOTACCEPTING) return false;
        size_t taken = 0;
        EncodedPacket packet;
        // Packets are kept in the order they came out. A full waiting_ ends this loop too: if the
        // caller has not collected, taken stays 0 and the sample is refused.
        while (waiting_.size() < MaxWaitingPackets && TakeOutput(packet)) {
            waiting_.push_back(std::move(packet));
            ++taken;
        }
        if (taken == 0) return false;
    }
    return false;
}

// The rows are copied end to end into one buffer, so they need to stay valid only during this
// call. library_.loaded is not tested here, because when it is false MfWmvEncoder's failed_ has
// already turned the frame away.
bool MfEncoderBase::SubmitPlanes(std::span<const ByteSpan> rows, int64_t time) {
    size_t size = 0;
    for (const ByteSpan row : rows) size += row.size();
    ComPtr<IMFSample> sample;
    ComPtr<IMFMediaBuffer> buffer;
    if (FAILED(library_.createSample(sample.put())) || FAILED(library_.createMemoryBuffer(DWORD(size), buffer.put())))
        return false;
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(&data, nullptr, nullptr))) return false;
    for (const ByteSpan row : rows) {
        std::memcpy(data, row.data(), row.size());
        data += row.size();
    }
    (void)buffer->Unlock();
    // A new buffer has a current length of 0, so without this the transform would find no data in
    // it.
    if (FAILED(buffer->SetCurrentLength(DWORD(size))) || FAILED(sample->AddBuffer(buffer.get())) ||
        FAILED(sample->SetSampleTime(time)) || FAILED(sample->SetSampleDuration(0)))
        return false;
    return Submit(*sample);
}

bool MfEncoderBase::SubmitBytes(ByteSpan bytes, int64_t time, int64_t duration) {
    ComPtr<IMFSample> sample;
    ComPtr<IMFMediaBuffer> buffer;
    if (!library_.loaded || FAILED(library_.createSample(sample.put())) ||
        FAILED(library_.createMemoryBuffer(DWORD(bytes.size()), buffer.put())) ||
        FAILED(sample->AddBuffer(buffer.get())) || FAILED(sample->SetSampleTime(time)) ||
        FAILED(sample->SetSampleDuration(duration)))
        return false;
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(&data, nullptr, nullptr))) return false;
    std::memcpy(data, bytes.data(), bytes.size());
    (void)buffer->Unlock();
    if (FAILED(buffer->SetCurrentLength(DWORD(bytes.size())))) return false;
    return Submit(*sample);
}

// False also covers the ordinary case of a transform that needs more input first; only a packet
// that finds no room sets failed_.
bool MfEncoderBase::TakeOutput(EncodedPacket& packet) {
    MFT_OUTPUT_STREAM_INFO info{};
    if (FAILED(transform_->GetOutputStreamInfo(0, &info))) return false;
    ComPtr<IMFSample> offered;
    const bool ownSamples =
        (info.dwFlags & (MFT_OUTPUT_STREAM_PROVIDES_SAMPLES | MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES)) != 0;
    // Either the transform brings its own sample, and pSample then goes in as null, or it writes
    // into one made here with room for cbSize bytes, but at least 1.
    if (!ownSamples) {
        ComPtr<IMFMediaBuffer> buffer;
        if (FAILED(library_.createSample(offered.put())) ||
            FAILED(library_.createMemoryBuffer(std::max<DWORD>(info.cbSize, 1), buffer.put())) ||
            FAILED(offered->AddBuffer(buffer.get())))
            return false;
    }
    MFT_OUTPUT_DATA_BUFFER output{};
    output.pSample = offered.get();
    DWORD status = 0;
    const HRESULT result = transform_->ProcessOutput(0, 1, &output, &status);
    if (output.pEvents) output.pEvents->Release();
    // A sample that the transform made is ours to release.
    const ComPtr<IMFSample> sample = ownSamples ? ComPtr<IMFSample>::Adopt(output.pSample) : offered;
    if (FAILED(result) || !sample) return false;
    // A sample may hold several buffers; they are joined so that one copy takes the whole packet.
    ComPtr<IMFMediaBuffer> contiguous;
    if (FAILED(sample->ConvertToContiguousBuffer(contiguous.put()))) return false;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(contiguous->Lock(&data, nullptr, &length))) return false;
    // A packet that finds no room stops the encoder rather than leave a hole in the film.
    if (!packet.Reserve(length)) {
        (void)contiguous->Unlock();
        failed_ = true;
        return false;
    }
    std::copy_n(data, length, packet.data.begin());
    (void)contiguous->Unlock();
    packet.timeBase = timeBase_;
    LONGLONG time = 0;
    // NoTime marks a missing time, where a 0 would look like the start of the stream.
    packet.pts = SUCCEEDED(sample->GetSampleTime(&time)) ? FromHundredNs(time, timeBase_) : NoTime;
    UINT64 decodeTime = 0;
    packet.dts = SUCCEEDED(sample->GetUINT64(MFSampleExtension_DecodeTimestamp, &decodeTime))
                     ? FromHundredNs(int64_t(decodeTime), timeBase_)
                     : NoTime;
    packet.key = Attribute32(*sample, MFSampleExtension_CleanPoint) != 0;
    return true;
}

bool MfEncoderBase::Drain() {
    // This only tells the transform that no more input follows; the packets it still holds come
    // out through NextPacket. transform_ is empty when the set-up found no encoder.
    return transform_ && SUCCEEDED(transform_->ProcessMessage(MFT_MESSAGE_COMMAND_DRAIN, 0));
}

bool MfEncoderBase::NextPacket(EncodedPacket& packet) {
    // Packets set aside by Submit are older than those the transform still holds, so they go first
    // to keep the order.
    if (!waiting_.empty()) {
        packet = std::move(waiting_.front());
        waiting_.pop_front();
        return !packet.data.empty();
    }
    return transform_ && TakeOutput(packet) && !packet.data.empty();
}

MfWmvEncoder::MfWmvEncoder(const VideoFormat& format, const GUID& subtype, int32_t averageBitRate, int32_t quality,
                           const MediaFoundationLibrary& library, TransformFactory factory)
    : MfEncoderBase(library, {1, 1000}), format_(format) {
    failed_ = !SetUp(subtype, averageBitRate, quality, factory);
}

bool MfWmvEncoder::SetUp(const GUID& subtype, int32_t averageBitRate, int32_t quality,
                         const TransformFactory& factory) {
    if (!library_.loaded) return false;
    const uint32_t fourCc = subtype.Data1;
    if (subtype != MediaSubtype(MakeFourCc('W', 'M', 'V', '3')) &&
        subtype != MediaSubtype(MakeFourCc('W', 'M', 'V', '2')) &&
        subtype != MediaSubtype(MakeFourCc('M', 'S', 'S', '2')))
        return false;
    fourCc_ = fourCc;
    transform_ = factory ? factory(subtype) : CreateSystemEncoderTransform(library_, subtype);
    if (!transform_) return false;
    const ComPtr<IPropertyStore> store = transform_.As<IPropertyStore>();
    // These are set before the types are agreed, and the refusal of any one ends the set-up. The
    // 5000 ms ask for a key-frame distance of five seconds.
    if (!store || !SetProperty(*store, VariableRate, 1) || !SetProperty(*store, Passes, 1) ||
        !SetProperty(*store, Quality, uint32_t(quality)) || !SetProperty(*store, KeyDistance, 5000))
        return false;
    ComPtr<IMFMediaType> input;
    if (FAILED(library_.createMediaType(input.put()))) return false;
    // The width goes in the upper 32 bits and the height in the lower: 1920x1080 becomes
    // 0x0000078000000438.
    const uint64_t size = uint64_t(uint32_t(format_.image.width)) << 32 | uint32_t(format_.image.height);
    const uint64_t aspect =
        uint64_t(uint32_t(std::max(format_.image.aspectX, 1))) << 32 | uint32_t(std::max(format_.image.aspectY, 1));
    if (FAILED(input->SetGUID(MF_MT_MAJOR_TYPE, VideoMajorType)) || FAILED(input->SetGUID(MF_MT_SUBTYPE, Iyuv)) ||
        FAILED(input->SetUINT64(MF_MT_FRAME_SIZE, size)) ||
        // Frame times are milliseconds.
        FAILED(input->SetUINT64(MF_MT_FRAME_RATE, uint64_t{1000} << 32 | 1)) ||
        FAILED(input->SetUINT64(MF_MT_PIXEL_ASPECT_RATIO, aspect)) ||
        FAILED(transform_->SetInputType(0, input.get(), 0)))
        return false;
    // The first type with the wanted FOURCC is taken; when index runs past the list the call fails
    // and so does the set-up. The input type is already set at this point, the opposite of the
    // order in WmaAudioEncoder.
    for (DWORD index = 0; index < MaxOfferedTypes; ++index) {
        ComPtr<IMFMediaType> type;
        if (FAILED(transform_->GetOutputAvailableType(0, index, type.put()))) return false;
        // The compression code of a video subtype's DirectShow form is the FOURCC that opens the subtype; it is read
        // here, as the system's converter to that form is missing where these programs are tested.
        GUID offered{};
        if (FAILED(type->GetGUID(MF_MT_SUBTYPE, &offered)) || offered.Data1 != fourCc_) continue;
        if (FAILED(type->SetUINT32(MF_MT_AVG_BITRATE, UINT32(averageBitRate)))) return false;
        privateData_ = BlobOf(*type, MF_MT_USER_DATA);
        if (FAILED(transform_->SetOutputType(0, type.get(), 0))) return false;
        return SUCCEEDED(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0));
    }
    return false;
}

bool MfWmvEncoder::EncodeFrame(const VideoFrame& frame) {
    const RasterImage& image = frame.image;
    // Packets that the transform gave out to make room are taken before it is given more.
    if (failed_ || !waiting_.empty() || !image.IsValid() || image.Format() != PixelFormat::Yuv420 ||
        image.Width() != format_.image.width || image.Height() != format_.image.height)
        return false;
    // Y, then U, then V, row by row without the padding of the strides.
    std::vector<ByteSpan> rows;
    // This order is the one the Iyuv input type promises. A 1920x1080 frame gives 1080 + 540 + 540
    // = 2160 rows and 3110400 bytes.
    const PlaneId planes[] = {PlaneId::Main, PlaneId::U, PlaneId::V};
    for (const PlaneId id : planes) {
        const ConstPlane plane = image.GetPlane(id);
        const int height = id == PlaneId::Main ? image.Height() : image.Height() / 2;
        const int width = id == PlaneId::Main ? image.Width() : image.Width() / 2;
        for (int y = 0; y < height; ++y) rows.emplace_back(plane.Row(y), size_t(width));
    }
    // Milliseconds become 100-ns units, so 40 goes in as 400000, and TakeOutput turns the packet's
    // times back into milliseconds.
    return SubmitPlanes(rows, int64_t{frame.timeMs} * 10000);
}

// Packet times count sound frames, as the time base is one over the sample rate: one second at
// 48000 comes out as 48000. The rate is raised to at least 1 for the time base only, because that
// is built before SetUp refuses a rate of 0 or less.
WmaAudioEncoder::WmaAudioEncoder(const GUID& subtype, int32_t sampleRate, int32_t channels, int32_t bitsPerSecond,
                                 const MediaFoundationLibrary& library, TransformFactory factory)
    : MfEncoderBase(library, {1, std::max(sampleRate, 1)}),
      sampleRate_(sampleRate),
      channels_(channels),
      bitsPerSecond_(bitsPerSecond) {
    failed_ = !SetUp(subtype, factory);
}

bool WmaAudioEncoder::SetUp(const GUID& subtype, const TransformFactory& factory) {
    if (!library_.loaded || sampleRate_ <= 0 || channels_ <= 0) return false;
    if (subtype != Wma8 && subtype != Wma9 && subtype != WmaVoice) return false;
    transform_ = factory ? factory(subtype) : CreateSystemEncoderTransform(library_, subtype);
    if (!transform_) return false;
    // Used for the output type here and for the input type in SetFloatInput, so both have the same
    // rate and channel count. A missing attribute reads as 0, which cannot match because both
    // numbers are above 0.
    const auto matches = [&](IMFMediaType& type, const GUID& wanted) {
        GUID major{}, offered{};
        return SUCCEEDED(type.GetGUID(MF_MT_MAJOR_TYPE, &major)) && major == AudioMajorType &&
               SUCCEEDED(type.GetGUID(MF_MT_SUBTYPE, &offered)) && offered == wanted &&
               Attribute32(type, MF_MT_AUDIO_SAMPLES_PER_SECOND) == uint32_t(sampleRate_) &&
               Attribute32(type, MF_MT_AUDIO_NUM_CHANNELS) == uint32_t(channels_);
    };
    for (DWORD index = 0; index < MaxOfferedTypes; ++index) {
        ComPtr<IMFMediaType> type;
        if (FAILED(transform_->GetOutputAvailableType(0, index, type.put()))) return false;
        // The bit rate has to match exactly: 128000 looks for 16000 bytes per second, and the
        // nearest type is not taken instead.
        if (!matches(*type, subtype) ||
            Attribute32(*type, MF_MT_AUDIO_AVG_BYTES_PER_SECOND) != uint32_t(bitsPerSecond_ / 8))
            continue;
        if (FAILED(transform_->SetOutputType(0, type.get(), 0))) return false;
        blockAlign_ = Attribute32(*type, MF_MT_AUDIO_BLOCK_ALIGNMENT);
        bitsPerSample_ = Attribute32(*type, MF_MT_AUDIO_BITS_PER_SAMPLE);
        privateData_ = BlobOf(*type, MF_MT_USER_DATA);
        return SetFloatInput(matches);
    }
    return false;
}

template <class Matches>
bool WmaAudioEncoder::SetFloatInput(const Matches& matches) {
    for (DWORD index = 0; index < MaxOfferedTypes; ++index) {
        ComPtr<IMFMediaType> type;
        if (FAILED(transform_->GetInputAvailableType(0, index, type.put()))) return false;
        // A float type that the transform refuses does not end the search; the next one is tried.
        if (matches(*type, IeeeFloat) && SUCCEEDED(transform_->SetInputType(0, type.get(), 0)))
            return SUCCEEDED(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0));
    }
    return false;
}

bool WmaAudioEncoder::Encode(std::span<const float> interleaved, int32_t frames) {
    // A negative frames is raised to 0 here because the product is formed before the check below.
    // 1024 frames of 2 channels need 2048 floats.
    const size_t count = size_t(std::max(frames, 0)) * size_t(channels_);
    if (failed_ || frames < 0 || count > interleaved.size()) return false;
    if (frames == 0) return true;
    // 100-ns units; each block starts where the one before ended.
    const int64_t duration = int64_t{frames} * 10'000'000 / sampleRate_;
    const ByteSpan bytes(reinterpret_cast<const uint8_t*>(interleaved.data()), count * sizeof(float));
    // A bad argument above leaves the encoder usable, but after a block lost here the later sound
    // would sit at the wrong time, so failed_ ends the encoding. position_ moves only past blocks
    // that were accepted.
    if (!SubmitBytes(bytes, position_, duration)) {
        failed_ = true;
        return false;
    }
    position_ += duration;
    return true;
}

}  // namespace vesk
