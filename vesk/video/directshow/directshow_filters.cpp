#include "vesk/video/directshow/directshow_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vesk/audio/sample_formats.h"
#include "vesk/image/image_conversion.h"

namespace vesk {

namespace {

// An enumerator of a fixed list. `Give` hands out one item as the caller receives it: a pin with a reference, a
// media type as a new copy (null when memory ran out).
template <class Interface, class Item, class Out, Out* (*Give)(const Item&)>
class ListEnumerator final : public Interface {
public:
    explicit ListEnumerator(std::vector<Item> items) : items_(std::move(items)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        if (id == IID_IUnknown || id == __uuidof(Interface)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = --references_;
        if (left == 0) delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, Out** out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched)) return E_POINTER;
        ULONG given = 0;
        for (; given < count && position_ < items_.size(); ++given) {
            out[given] = Give(items_[position_++]);
            if (!out[given]) break;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        position_ = std::min(items_.size(), position_ + size_t(count));
        return position_ < items_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Interface**) override { return E_NOTIMPL; }

private:
    std::atomic<LONG> references_{1};
    std::vector<Item> items_;
    size_t position_ = 0;
};

IPin* GivePin(const ComPtr<IPin>& pin) {
    return ComPtr<IPin>(pin).release();
}
AM_MEDIA_TYPE* GiveType(const MediaType& type) {
    return type.NewCopy();
}
using PinEnumerator = ListEnumerator<IEnumPins, ComPtr<IPin>, IPin, &GivePin>;
using MediaTypeEnumerator = ListEnumerator<IEnumMediaTypes, MediaType, AM_MEDIA_TYPE, &GiveType>;

MediaType MajorTypeOnly(const GUID& major) {
    AM_MEDIA_TYPE type{};
    type.majortype = major;
    return MediaType(type);
}

// The subtype of a four-character code.
constexpr GUID SubtypeOf(DWORD code) {
    return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}

// The picture formats that our source offers, as DirectShow names them. RGB rows are whole words and may run either
// way; YUV rows always run from the top, its planes one after the other.
struct VideoSubtype {
    PixelFormat pixels;
    GUID subtype;
    WORD bits;
    DWORD compression;
};
const VideoSubtype VideoSubtypes[] = {
    {PixelFormat::Bgra32, MEDIASUBTYPE_RGB32, 32, BI_RGB},
    {PixelFormat::Bgr24, MEDIASUBTYPE_RGB24, 24, BI_RGB},
    {PixelFormat::Rgb565, MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS},
    {PixelFormat::Argb1555, MEDIASUBTYPE_RGB555, 16, BI_BITFIELDS},
    {PixelFormat::Yuy2, MEDIASUBTYPE_YUY2, 16, mmioFOURCC('Y', 'U', 'Y', '2')},
    {PixelFormat::Yuv420, MEDIASUBTYPE_IYUV, 12, mmioFOURCC('I', 'Y', 'U', 'V')},
    // The same planes under their other name, known when a peer proposes it.
    {PixelFormat::Yuv420, SubtypeOf(mmioFOURCC('I', '4', '2', '0')), 12, mmioFOURCC('I', '4', '2', '0')},
};

const VideoSubtype* SubtypeFor(PixelFormat pixels) {
    for (const VideoSubtype& row : VideoSubtypes) {
        if (row.pixels == pixels) return &row;
    }
    return nullptr;
}

const VideoSubtype* SubtypeFor(const GUID& subtype) {
    for (const VideoSubtype& row : VideoSubtypes) {
        if (row.subtype == subtype) return &row;
    }
    return nullptr;
}

bool IsYuv(const VideoSubtype& format) {
    return format.compression != BI_RGB && format.compression != BI_BITFIELDS;
}

uint32_t RowBytes(const VideoSubtype& format, int32_t width) {
    if (format.bits == 12) return uint32_t(width);  // The luma plane's.
    return uint32_t((width * format.bits / 8 + 3) / 4 * 4);
}

uint32_t ImageBytes(const VideoSubtype& format, int32_t width, int32_t height) {
    if (format.bits == 12) return uint32_t(width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2));
    return RowBytes(format, width) * uint32_t(height);
}

MediaType BuildVideoMediaType(const VideoSubtype& format, int32_t width, int32_t height, double frameRate,
                              bool bottomUp) {
    // The three colour masks follow the header of a BI_BITFIELDS format.
    struct {
        VIDEOINFOHEADER info;
        DWORD masks[3];
    } block{};
    VIDEOINFOHEADER& info = block.info;
    info.rcSource = info.rcTarget = {0, 0, width, height};
    const uint32_t bytes = ImageBytes(format, width, height);
    info.dwBitRate = DWORD(double(bytes) * frameRate) * 8;
    info.AvgTimePerFrame = frameRate > 0 ? REFERENCE_TIME(std::llround(10'000'000 / frameRate)) : 0;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = bottomUp || IsYuv(format) ? height : -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = format.bits;
    info.bmiHeader.biCompression = format.compression;
    info.bmiHeader.biSizeImage = bytes;
    if (format.pixels == PixelFormat::Rgb565) {
        block.masks[0] = 0xF800, block.masks[1] = 0x07E0, block.masks[2] = 0x001F;
    } else if (format.pixels == PixelFormat::Argb1555) {
        block.masks[0] = 0x7C00, block.masks[1] = 0x03E0, block.masks[2] = 0x001F;
    }
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = format.subtype;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = bytes;
    type.formattype = FORMAT_VideoInfo;
    type.cbFormat = format.compression == BI_BITFIELDS ? sizeof block : sizeof info;
    type.pbFormat = reinterpret_cast<BYTE*>(&block);
    return MediaType(type);
}

}  // namespace

void MediaType::Assign(const AM_MEDIA_TYPE& type) {
    Clear();
    type_ = type;
    type_.pUnk = nullptr;
    type_.pbFormat = nullptr;
    type_.cbFormat = 0;
    if (type.cbFormat > 0 && type.pbFormat) {
        type_.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(type.cbFormat));
        if (type_.pbFormat) {
            std::memcpy(type_.pbFormat, type.pbFormat, type.cbFormat);
            type_.cbFormat = type.cbFormat;
        }
    }
}

void MediaType::Clear() {
    if (type_.pbFormat) CoTaskMemFree(type_.pbFormat);
    type_ = {};
}

bool MediaType::CopyTo(AM_MEDIA_TYPE& target) const {
    target = type_;
    target.pUnk = nullptr;
    target.pbFormat = nullptr;
    if (type_.cbFormat == 0) return true;
    target.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(type_.cbFormat));
    if (!target.pbFormat) {
        target.cbFormat = 0;
        return false;
    }
    std::memcpy(target.pbFormat, type_.pbFormat, type_.cbFormat);
    return true;
}

AM_MEDIA_TYPE* MediaType::NewCopy() const {
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (copy && !CopyTo(*copy)) {
        CoTaskMemFree(copy);
        return nullptr;
    }
    return copy;
}

const BITMAPINFOHEADER* MediaType::BitmapHeader() const {
    if (type_.formattype != FORMAT_VideoInfo || type_.cbFormat < sizeof(VIDEOINFOHEADER) || !type_.pbFormat)
        return nullptr;
    return &reinterpret_cast<const VIDEOINFOHEADER*>(type_.pbFormat)->bmiHeader;
}

const WAVEFORMATEX* MediaType::WaveFormat() const {
    if (type_.formattype != FORMAT_WaveFormatEx || type_.cbFormat < sizeof(WAVEFORMATEX) - 2 || !type_.pbFormat)
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(type_.pbFormat);
}

FilterBase::~FilterBase() = default;

HRESULT FilterBase::QueryInterface(REFIID id, void** object) {
    if (!object) return E_POINTER;
    if (id == IID_IUnknown || id == IID_IPersist || id == IID_IMediaFilter || id == IID_IBaseFilter) {
        *object = static_cast<IBaseFilter*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FilterBase::Release() {
    const LONG left = --references_;
    if (left == 0) delete this;
    return ULONG(left);
}

HRESULT FilterBase::Stop() {
    if (state_ != State_Stopped) OnStop();
    state_ = State_Stopped;
    return S_OK;
}

HRESULT FilterBase::Pause() {
    state_ = State_Paused;
    return S_OK;
}

HRESULT FilterBase::Run(REFERENCE_TIME) {
    if (state_ == State_Running) return S_OK;
    const HRESULT result = OnRun();
    if (SUCCEEDED(result)) state_ = State_Running;
    return result;
}

HRESULT FilterBase::GetState(DWORD, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
}

HRESULT FilterBase::SetSyncSource(IReferenceClock* clock) {
    clock_ = ComPtr<IReferenceClock>(clock);
    return S_OK;
}

HRESULT FilterBase::GetSyncSource(IReferenceClock** clock) {
    if (!clock) return E_POINTER;
    *clock = ComPtr<IReferenceClock>(clock_).release();
    return S_OK;
}

HRESULT FilterBase::EnumPins(IEnumPins** pins) {
    if (!pins) return E_POINTER;
    std::vector<ComPtr<IPin>> pinList;
    for (IPin* pin : Pins()) pinList.emplace_back(pin);
    *pins = new PinEnumerator(std::move(pinList));
    return S_OK;
}

HRESULT FilterBase::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    std::memcpy(info->achName, name_, sizeof name_);
    info->pGraph = graph_;
    if (graph_) graph_->AddRef();
    return S_OK;
}

HRESULT FilterBase::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    graph_ = graph;
    name_[0] = 0;
    if (name) lstrcpynW(name_, name, int(std::size(name_)));
    return S_OK;
}

HRESULT SourcePin::QueryInterface(REFIID id, void** object) {
    if (!object) return E_POINTER;
    if (id == IID_IUnknown || id == IID_IPin) {
        *object = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT SourcePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* proposed) {
    if (!receiver) return E_POINTER;
    if (peer_) return VFW_E_ALREADY_CONNECTED;
    const ComPtr<IMemInputPin> input = ComPtr<IPin>(receiver).As<IMemInputPin>();
    if (!input) return E_FAIL;
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (const MediaType& type : OfferedTypes()) {
        // A proposal narrows what is offered to its subtype.
        if (proposed && proposed->majortype != GUID_NULL && proposed->majortype != type.Get().majortype) continue;
        if (proposed && proposed->subtype != GUID_NULL && proposed->subtype != type.Get().subtype) continue;
        last = receiver->ReceiveConnection(this, &type.Get());
        if (last == S_OK) {
            peer_ = ComPtr<IPin>(receiver);
            input_ = input;
            connection_ = type;
            AM_MEDIA_TYPE connected{};
            if (SUCCEEDED(receiver->ConnectionMediaType(&connected))) {
                connection_.Assign(connected);
                if (connected.pbFormat) CoTaskMemFree(connected.pbFormat);
                if (connected.pUnk) connected.pUnk->Release();
            }
            const HRESULT allocated = DecideAllocator();
            if (FAILED(allocated)) {
                (void)receiver->Disconnect();
                Disconnect();
            }
            return allocated;
        }
        if (last != VFW_E_TYPE_NOT_ACCEPTED && last != S_FALSE && last != E_FAIL) return last;
    }
    return last;
}

HRESULT SourcePin::DecideAllocator() {
    const std::scoped_lock lock(delivery_);
    ALLOCATOR_PROPERTIES wanted{};
    (void)input_->GetAllocatorRequirements(&wanted);
    if (wanted.cbAlign == 0) wanted.cbAlign = 1;
    if (FAILED(input_->GetAllocator(allocator_.put())) || !allocator_) {
        allocator_ = ComPtr<IMemAllocator>::Create(CLSID_MemoryAllocator);
        if (!allocator_) return VFW_E_NO_TRANSPORT;
    }
    wanted.cBuffers = std::max<long>(wanted.cBuffers, 1);
    wanted.cbBuffer = std::max<long>(wanted.cbBuffer, long(SampleBytes()));
    ALLOCATOR_PROPERTIES actual{};
    if (FAILED(allocator_->SetProperties(&wanted, &actual)) || actual.cbBuffer < long(SampleBytes()) ||
        FAILED(input_->NotifyAllocator(allocator_.get(), FALSE))) {
        allocator_.reset();
        return VFW_E_NO_TRANSPORT;
    }
    return S_OK;
}

HRESULT SourcePin::Disconnect() {
    if (!peer_) return S_FALSE;
    {
        const std::scoped_lock lock(delivery_);
        if (allocator_ && committed_) (void)allocator_->Decommit();
        committed_ = false;
        allocator_.reset();
    }
    input_.reset();
    peer_.reset();
    connection_.Clear();
    return S_OK;
}

HRESULT SourcePin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    *pin = ComPtr<IPin>(peer_).release();
    return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT SourcePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    if (!peer_) return VFW_E_NOT_CONNECTED;
    return connection_.CopyTo(*type) ? S_OK : E_OUTOFMEMORY;
}

HRESULT SourcePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    info->pFilter = &filter_;
    filter_.AddRef();
    info->dir = PINDIR_OUTPUT;
    lstrcpynW(info->achName, name_, MAX_PIN_NAME);
    return S_OK;
}

HRESULT SourcePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = PINDIR_OUTPUT;
    return S_OK;
}

HRESULT SourcePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types) return E_POINTER;
    *types = new MediaTypeEnumerator({MajorTypeOnly(majorType_)});
    return S_OK;
}

int SourcePin::Deliver(const std::function<size_t(uint8_t*, size_t)>& fill, int64_t time, bool stamped) {
    const std::scoped_lock lock(delivery_);
    if (!peer_ || !allocator_) return 2;
    if (!committed_) {
        if (FAILED(allocator_->Commit())) return 2;
        committed_ = true;
    }
    ComPtr<IMediaSample> sample;
    if (FAILED(allocator_->GetBuffer(sample.put(), nullptr, nullptr, 0)) || !sample) return 2;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return 2;
    const long size = std::max<long>(sample->GetSize(), 0);
    const size_t length = fill(data, size_t(size));
    if (length == 0) return 0;
    // The receiver reads exactly this much of the buffer.
    if (FAILED(sample->SetActualDataLength(long(length)))) return 2;
    (void)sample->SetDiscontinuity(FALSE);
    (void)sample->SetPreroll(FALSE);
    (void)sample->SetSyncPoint(TRUE);
    REFERENCE_TIME start = time;
    if (stamped && FAILED(sample->SetTime(&start, nullptr))) return 0;
    return input_->Receive(sample.get()) == S_OK ? 0 : 1;
}

void SourcePin::EndStream() {
    const std::scoped_lock lock(delivery_);
    if (peer_) (void)peer_->EndOfStream();
}

VideoSourceFilter::VideoSourceFilter(const VideoFormat& format) : format_(format) {
    // The asked format when we can offer it, else Bgra32; the connection may choose another.
    asked_ = SubtypeFor(format.image.format) ? format.image.format : PixelFormat::Bgra32;
    format_.image = ImageInfo(asked_, format.image.width, format.image.height);
}

std::vector<MediaType> VideoSourceFilter::OutputPin::OfferedTypes() {
    // The asked format first, then the others that we can make (YUV only when YUV was asked, since converting RGB
    // to it loses colour); first with rows from the top, then from the bottom.
    constexpr PixelFormat RgbFirst[] = {PixelFormat::Bgra32, PixelFormat::Bgr24, PixelFormat::Argb1555,
                                        PixelFormat::Rgb565};
    constexpr PixelFormat YuvFirst[] = {PixelFormat::Yuy2,  PixelFormat::Yuv420,   PixelFormat::Bgra32,
                                        PixelFormat::Bgr24, PixelFormat::Argb1555, PixelFormat::Rgb565};
    const PixelFormat asked = owner_.asked_;
    const bool yuv = asked == PixelFormat::Yuy2 || asked == PixelFormat::Yuv420;
    std::vector<PixelFormat> order = {asked};
    for (const PixelFormat pixels :
         yuv ? std::span<const PixelFormat>(YuvFirst) : std::span<const PixelFormat>(RgbFirst)) {
        if (pixels != asked) order.push_back(pixels);
    }
    std::vector<MediaType> types;
    const ImageInfo& image = owner_.format_.image;
    for (const bool bottomUp : {false, true}) {
        for (const PixelFormat pixels : order) {
            const VideoSubtype* format = SubtypeFor(pixels);
            // YUV has one orientation only.
            if (format && !(bottomUp && IsYuv(*format)))
                types.push_back(
                    BuildVideoMediaType(*format, image.width, image.height, owner_.format_.frameRate, bottomUp));
        }
    }
    return types;
}

size_t VideoSourceFilter::OutputPin::SampleBytes() const {
    return ImageBytes(*SubtypeFor(PixelFormat::Bgra32), owner_.format_.image.width, owner_.format_.image.height);
}

PixelFormat VideoSourceFilter::ConnectedFormat() const {
    const VideoSubtype* format = SubtypeFor(pin_.Connection().Get().subtype);
    return format && pin_.Connection().BitmapHeader() ? format->pixels : PixelFormat::None;
}

int VideoSourceFilter::DeliverFrame(const VideoFrame& frame) {
    const BITMAPINFOHEADER* header = pin_.Connection().BitmapHeader();
    const VideoSubtype* format = SubtypeFor(pin_.Connection().Get().subtype);
    if (!header || !format || !frame.image.IsValid() || frame.image.Width() != header->biWidth) return 2;
    const int32_t width = header->biWidth, height = std::abs(header->biHeight);
    if (frame.image.Height() != height) return 2;
    // One frame for each tick of the frame rate; a later frame within the same tick is left out.
    const int64_t index = std::llround(double(frame.timeMs) * format_.frameRate / 1000.0);
    if (index < nextFrame_) return 0;
    const bool same = frame.image.Format() == format->pixels;
    const RasterImage converted = same ? RasterImage() : ConvertedImage(frame.image, format->pixels);
    const RasterImage& image = same ? frame.image : converted;
    if (!image.IsValid()) return 2;
    const size_t bytes = ImageBytes(*format, width, height);
    const bool bottomUp = !IsYuv(*format) && header->biHeight > 0;
    const auto copyPlane = [](uint8_t* target, size_t stride, const ConstPlane& plane, size_t rowBytes, int32_t rows,
                              bool flipped) {
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(target + stride * size_t(flipped ? rows - 1 - y : y), plane.Row(y), rowBytes);
    };
    const int result = pin_.Deliver(
        [&](uint8_t* data, size_t size) -> size_t {
            if (size < bytes) return 0;
            if (format->pixels == PixelFormat::Yuv420) {
                const int32_t chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
                uint8_t* u = data + size_t(width) * size_t(height);
                uint8_t* v = u + size_t(chromaWidth) * size_t(chromaHeight);
                copyPlane(data, size_t(width), image.GetPlane(PlaneId::Main), size_t(width), height, false);
                copyPlane(u, size_t(chromaWidth), image.GetPlane(PlaneId::U), size_t(chromaWidth), chromaHeight, false);
                copyPlane(v, size_t(chromaWidth), image.GetPlane(PlaneId::V), size_t(chromaWidth), chromaHeight, false);
            } else {
                copyPlane(data, RowBytes(*format, width), image.GetPlane(PlaneId::Main),
                          size_t(width) * format->bits / 8, height, bottomUp);
            }
            return bytes;
        },
        int64_t{frame.timeMs} * 10000, true);
    if (result == 0) nextFrame_ = index + 1;
    return result;
}

AudioSourceFilter::AudioSourceFilter(const WaveFormatBlock& block) : block_(block), format_(block_.Format()) {
    if (format_ && format_->wFormatTag != WAVE_FORMAT_PCM) {
        encoder_ = std::make_unique<AcmEncoder>(block_, [this](ByteSpan bytes) {
            pending_.insert(pending_.end(), bytes.begin(), bytes.end());
            return true;
        });
    }
}

std::vector<MediaType> AudioSourceFilter::OutputPin::OfferedTypes() {
    const WAVEFORMATEX& format = *owner_.format_;
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Audio;
    // A sound subtype is the format tag in the fixed frame of media identifiers.
    type.subtype = MEDIASUBTYPE_PCM;
    type.subtype.Data1 = format.wFormatTag;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = std::max<WORD>(format.nBlockAlign, 1);
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = ULONG(owner_.block_.format.size());
    type.pbFormat = const_cast<BYTE*>(owner_.block_.format.data());
    return {MediaType(type)};
}

int AudioSourceFilter::DeliverBytes(ByteSpan bytes) {
    const int64_t bytesPerSecond = std::max<int64_t>(format_->nAvgBytesPerSec, 1);
    // Compressed sound goes in whole blocks, so that each sample starts one.
    const size_t block = std::max<size_t>(format_->nBlockAlign, 1);
    size_t offset = 0;
    while (offset < bytes.size()) {
        size_t taken = 0;
        const int64_t start = (bytesDelivered_ * 10'000'000 + bytesPerSecond / 2) / bytesPerSecond;
        const int result = pin_.Deliver(
            [&](uint8_t* data, size_t size) -> size_t {
                taken = std::min(bytes.size() - offset, size / block * block);
                std::memcpy(data, bytes.data() + offset, taken);
                return taken;
            },
            start, true);
        if (result != 0) return result;
        if (taken == 0) return 2;
        offset += taken;
        bytesDelivered_ += int64_t(taken);
    }
    return 0;
}

int AudioSourceFilter::DeliverPending(bool all) {
    const size_t block = std::max<size_t>(format_->nBlockAlign, 1);
    const size_t ready = all ? pending_.size() : pending_.size() / block * block;
    if (ready == 0) return 0;
    const int result = DeliverBytes(ByteSpan(pending_.data(), ready));
    pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(ready));
    return result;
}

int AudioSourceFilter::DeliverSamples(std::span<const float> interleaved) {
    if (!IsUsable()) return 2;
    if (encoder_)
        return encoder_->Encode(interleaved, int32_t(interleaved.size() / size_t(Channels()))) ? DeliverPending(false)
                                                                                               : 2;
    std::vector<int16_t> pcm(interleaved.size());
    FloatToPcm16(interleaved, pcm.data());
    return DeliverBytes(ByteSpan(reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size() * 2));
}

int AudioSourceFilter::Flush() {
    if (!IsUsable()) return 2;
    if (encoder_ && !encoder_->Finish()) return 2;
    return DeliverPending(true);
}

AviSinkFilter::AviSinkFilter(OutputFileStream& file) : file_(file), writer_(file) {}

HRESULT AviSinkFilter::InputPin::QueryInterface(REFIID id, void** object) {
    if (!object) return E_POINTER;
    if (id == IID_IUnknown || id == IID_IPin) {
        *object = static_cast<IPin*>(this);
    } else if (id == IID_IMemInputPin) {
        *object = static_cast<IMemInputPin*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

bool AviSinkFilter::InputPin::Accepts(const AM_MEDIA_TYPE& type) const {
    return video_ ? type.majortype == MEDIATYPE_Video && type.formattype == FORMAT_VideoInfo
                  : type.majortype == MEDIATYPE_Audio && type.formattype == FORMAT_WaveFormatEx;
}

HRESULT AviSinkFilter::InputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector) return E_POINTER;
    if (!type) return VFW_E_TYPE_NOT_ACCEPTED;
    if (peer_) return VFW_E_ALREADY_CONNECTED;
    if (!Accepts(*type)) return VFW_E_TYPE_NOT_ACCEPTED;
    connection_.Assign(*type);
    if (type->cbFormat > 0 && connection_.Get().cbFormat == 0) return E_FAIL;
    peer_ = ComPtr<IPin>(connector);
    return S_OK;
}

HRESULT AviSinkFilter::InputPin::Disconnect() {
    connection_.Clear();
    peer_.reset();
    return S_OK;
}

HRESULT AviSinkFilter::InputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator) return E_POINTER;
    *allocator = nullptr;
    if (!peer_) return VFW_E_NO_ALLOCATOR;
    PIN_INFO pin{};
    if (FAILED(peer_->QueryPinInfo(&pin)) || !pin.pFilter) return VFW_E_NO_ALLOCATOR;
    const ComPtr<IBaseFilter> upstream = ComPtr<IBaseFilter>::Adopt(pin.pFilter);
    FILTER_INFO info{};
    if (FAILED(upstream->QueryFilterInfo(&info))) return VFW_E_NO_ALLOCATOR;
    if (info.pGraph) info.pGraph->Release();
    info.achName[127] = 0;
    // Named exactly, as they name themselves: these decoders hand out blocks larger than their own buffers.
    const std::wstring_view name = info.achName;
    if (name != L"ffdshow Audio Decoder" && name != L"LAV Audio Decoder") return VFW_E_NO_ALLOCATOR;
    ComPtr<IMemAllocator> made = ComPtr<IMemAllocator>::Create(CLSID_MemoryAllocator);
    ALLOCATOR_PROPERTIES wanted{1, 768'000, 1, 0}, actual{};
    if (!made || FAILED(made->SetProperties(&wanted, &actual))) return VFW_E_NO_ALLOCATOR;
    *allocator = made.release();
    return S_OK;
}

HRESULT AviSinkFilter::InputPin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    *pin = ComPtr<IPin>(peer_).release();
    return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT AviSinkFilter::InputPin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    if (!peer_) return VFW_E_NOT_CONNECTED;
    return connection_.CopyTo(*type) ? S_OK : E_OUTOFMEMORY;
}

HRESULT AviSinkFilter::InputPin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    info->pFilter = &owner_;
    owner_.AddRef();
    info->dir = PINDIR_INPUT;
    lstrcpynW(info->achName, video_ ? L"Video" : L"Audio", MAX_PIN_NAME);
    return S_OK;
}

HRESULT AviSinkFilter::InputPin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = PINDIR_INPUT;
    return S_OK;
}

HRESULT AviSinkFilter::InputPin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    return Accepts(*type) ? S_OK : S_FALSE;
}

HRESULT AviSinkFilter::InputPin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types) return E_POINTER;
    *types = new MediaTypeEnumerator({MajorTypeOnly(video_ ? MEDIATYPE_Video : MEDIATYPE_Audio)});
    return S_OK;
}

HRESULT AviSinkFilter::InputPin::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    return owner_.Write(*sample, video_);
}

HRESULT AviSinkFilter::InputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
    if (!samples || !processed) return E_POINTER;
    *processed = 0;
    for (long i = 0; i < count; ++i) {
        const HRESULT result = Receive(samples[i]);
        if (FAILED(result)) return result;
        ++*processed;
    }
    return S_OK;
}

HRESULT AviSinkFilter::Write(IMediaSample& sample, bool video) {
    if (!begun_ || !video_.IsConnected() || failed_) return E_FAIL;
    BYTE* data = nullptr;
    if (FAILED(sample.GetPointer(&data)) || !data) return E_FAIL;
    EncodedPacket packet;
    REFERENCE_TIME start = 0, stop = 0;
    packet.pts = FAILED(sample.GetTime(&start, &stop)) ? 0 : start;
    packet.timeBase = {1, 10'000'000};
    packet.key = sample.IsSyncPoint() == S_OK;
    const long length = std::clamp<long>(sample.GetActualDataLength(), 0, sample.GetSize());
    packet.data.assign(data, data + length);
    const int stream = video ? videoStream_ : audioStream_;
    if (stream < 0) return S_OK;
    // An empty sample carries nothing to store.
    if (packet.data.empty()) return S_OK;
    if (!writer_.WritePacket(packet, stream)) {
        failed_ = true;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT AviSinkFilter::OnRun() {
    if (begun_) return S_OK;
    const BITMAPINFOHEADER* header = video_.Connection().BitmapHeader();
    if (!video_.IsConnected() || !header) return E_FAIL;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(video_.Connection().Get().pbFormat);
    double rate = info->AvgTimePerFrame > 0 ? 10'000'000.0 / double(info->AvgTimePerFrame) : 0;
    if (rate < 0.01) rate = 30;
    videoStream_ = writer_.AddVideoStream(*header, rate);
    if (videoStream_ < 0) return E_FAIL;
    if (audio_.IsConnected()) {
        const MediaType& type = audio_.Connection();
        if (!type.WaveFormat()) return E_FAIL;
        audioStream_ = writer_.AddAudioStream(ByteSpan(type.Get().pbFormat, type.Get().cbFormat));
        if (audioStream_ < 0) return E_FAIL;
    }
    if (!writer_.Begin()) return E_FAIL;
    begun_ = true;
    return S_OK;
}

void AviSinkFilter::OnStop() {
    if (!begun_ || completed_) return;
    completed_ = writer_.Finish() && !failed_;
}

}  // namespace vesk
