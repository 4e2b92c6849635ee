#include "vesk/video/directshow/directshow_filters.h"

#include <dvdmedia.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>

#include "vesk/audio/sample_formats.h"
#include "vesk/core/memory.h"
#include "vesk/image/image_conversion.h"
#include "vesk/video/frame_timing.h"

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

uint32_t RowBytes(const VideoSubtype& format, int32_t width) {
    if (format.bits == 12) return uint32_t(width);  // The luma plane's.
    return uint32_t((width * format.bits / 8 + 3) / 4 * 4);
}

uint32_t ImageBytes(const VideoSubtype& format, int32_t width, int32_t height) {
    if (format.bits == 12) return uint32_t(width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2));
    return RowBytes(format, width) * uint32_t(height);
}

bool IsYuvCode(DWORD compression) {
    constexpr DWORD Codes[] = {
        mmioFOURCC('I', 'Y', 'U', 'V'), mmioFOURCC('U', 'Y', 'V', 'Y'), mmioFOURCC('A', 'Y', 'U', 'V'),
        mmioFOURCC('I', 'M', 'C', '1'), mmioFOURCC('I', 'M', 'C', '2'), mmioFOURCC('I', 'M', 'C', '3'),
        mmioFOURCC('I', 'M', 'C', '4'), mmioFOURCC('Y', 'U', 'Y', '2'), mmioFOURCC('Y', 'V', '1', '2'),
        mmioFOURCC('N', 'V', '1', '2'), mmioFOURCC('I', '4', '2', '0')};
    return std::ranges::find(Codes, compression) != std::end(Codes);
}

// The MPEG-2 video block, whose header is a VIDEOINFOHEADER2.
constexpr GUID FormatMpeg2Video = {0xe06d80e3, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

// The bitmap header of a picture type's block and, for the larger blocks, that block.
struct PictureHeader {
    const BITMAPINFOHEADER* bitmap = nullptr;
    const VIDEOINFOHEADER2* extended = nullptr;
    REFERENCE_TIME timePerFrame = 0;
};

PictureHeader HeaderOf(const AM_MEDIA_TYPE& type) {
    PictureHeader header;
    if (!type.pbFormat) return header;
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        header.bitmap = &info->bmiHeader;
        header.timePerFrame = info->AvgTimePerFrame;
    } else if ((type.formattype == FORMAT_VideoInfo2 || type.formattype == FormatMpeg2Video) &&
               type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        header.extended = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
        header.bitmap = &header.extended->bmiHeader;
        header.timePerFrame = header.extended->AvgTimePerFrame;
    }
    return header;
}

}  // namespace

std::optional<MediaType> BuildVideoMediaType(PixelFormat pixels, int32_t width, int32_t height, double frameRate,
                                             bool bottomUp, int32_t aspectX, int32_t aspectY) {
    const VideoSubtype* format = SubtypeFor(pixels);
    if (!format) return std::nullopt;
    const bool square = aspectX <= 0 || aspectY <= 0 || aspectX == aspectY;
    // The three colour masks follow the header of a BI_BITFIELDS format.
    struct {
        VIDEOINFOHEADER2 info;
        DWORD masks[3];
    } extended{};
    struct {
        VIDEOINFOHEADER info;
        DWORD masks[3];
    } plain{};
    BITMAPINFOHEADER& bitmap = square ? plain.info.bmiHeader : extended.info.bmiHeader;
    DWORD* masks = square ? plain.masks : extended.masks;
    const uint32_t bytes = ImageBytes(*format, width, height);
    const RECT whole{0, 0, width, height};
    const DWORD bitRate = DWORD(double(bytes) * frameRate) * 8;
    const REFERENCE_TIME perFrame = frameRate > 0 ? REFERENCE_TIME(std::llround(10'000'000 / frameRate)) : 0;
    if (square) {
        plain.info.rcSource = plain.info.rcTarget = whole;
        plain.info.dwBitRate = bitRate;
        plain.info.AvgTimePerFrame = perFrame;
    } else {
        extended.info.rcSource = extended.info.rcTarget = whole;
        extended.info.dwBitRate = bitRate;
        extended.info.AvgTimePerFrame = perFrame;
        // The shape of the whole picture, reduced.
        const int64_t x = int64_t{width} * aspectX, y = int64_t{height} * aspectY;
        const int64_t divisor = std::gcd(x, y);
        extended.info.dwPictAspectRatioX = DWORD(x / divisor);
        extended.info.dwPictAspectRatioY = DWORD(y / divisor);
    }
    bitmap.biSize = sizeof(BITMAPINFOHEADER);
    bitmap.biWidth = width;
    bitmap.biHeight = bottomUp || IsYuvCode(format->compression) ? height : -height;
    bitmap.biPlanes = 1;
    bitmap.biBitCount = format->bits;
    bitmap.biCompression = format->compression;
    bitmap.biSizeImage = bytes;
    if (format->pixels == PixelFormat::Rgb565) {
        masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;
    } else if (format->pixels == PixelFormat::Argb1555) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    }
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = format->subtype;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = bytes;
    const bool withMasks = format->compression == BI_BITFIELDS;
    if (square) {
        type.formattype = FORMAT_VideoInfo;
        type.cbFormat = withMasks ? sizeof plain : sizeof plain.info;
        type.pbFormat = reinterpret_cast<BYTE*>(&plain);
    } else {
        type.formattype = FORMAT_VideoInfo2;
        type.cbFormat = withMasks ? sizeof extended : sizeof extended.info;
        type.pbFormat = reinterpret_cast<BYTE*>(&extended);
    }
    return MediaType(type);
}

std::optional<ParsedVideoType> ParseVideoMediaType(const AM_MEDIA_TYPE& type) {
    const PictureHeader header = HeaderOf(type);
    if (!header.bitmap) return std::nullopt;
    const BITMAPINFOHEADER& bitmap = *header.bitmap;
    ParsedVideoType parsed;
    const VideoSubtype* format = SubtypeFor(type.subtype);
    parsed.format.image =
        ImageInfo(format ? format->pixels : PixelFormat::None, bitmap.biWidth, std::abs(bitmap.biHeight));
    parsed.bottomUp = !IsYuvCode(bitmap.biCompression) && bitmap.biHeight > 0;
    if (header.timePerFrame > 0) parsed.format.frameRate = FrameRateFromDuration100ns(header.timePerFrame);
    if (const VIDEOINFOHEADER2* extended = header.extended) {
        parsed.interlaced = (extended->dwInterlaceFlags & 1) != 0;
        const DWORD x = extended->dwPictAspectRatioX, y = extended->dwPictAspectRatioY;
        const int32_t width = parsed.format.image.width, height = parsed.format.image.height;
        if (x != 0 && y != 0 && x != y && (int64_t(x) != width || int64_t(y) != height)) {
            const int64_t num = int64_t(x) * height, den = int64_t(y) * width;
            const int64_t divisor = std::gcd(num, den);
            if (divisor > 0 && num / divisor <= INT32_MAX && den / divisor <= INT32_MAX)
                parsed.format.image.SetAspectRatio(int(num / divisor), int(den / divisor));
        }
    }
    return parsed;
}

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
    return HeaderOf(type_).bitmap;
}

const WAVEFORMATEX* MediaType::WaveFormat() const {
    if (type_.formattype != FORMAT_WaveFormatEx || type_.cbFormat < sizeof(WAVEFORMATEX) - 2 || !type_.pbFormat)
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(type_.pbFormat);
}

HeapMediaSample::HeapMediaSample(long size) {
    Resize(size);
}

HeapMediaSample::~HeapMediaSample() {
    delete[] buffer_;
}

void HeapMediaSample::Resize(long size) {
    constexpr long AlwaysAffordable = 1'000'000;
    if (size == size_ && (buffer_ || size == 0)) return;
    delete[] buffer_;
    buffer_ = nullptr;
    size_ = 0;
    length_ = 0;
    if (size <= 0) return;
    if (size > AlwaysAffordable && uint64_t(size) > AvailableMemory() / 2) return;
    buffer_ = new (std::nothrow) BYTE[size_t(size)];
    if (buffer_) size_ = size;
}

HRESULT HeapMediaSample::QueryInterface(REFIID id, void** object) {
    if (!object) return E_POINTER;
    if (id == IID_IUnknown || id == IID_IMediaSample || id == IID_IMediaSample2) {
        *object = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG HeapMediaSample::Release() {
    const LONG left = --references_;
    if (left == 0) delete this;
    return ULONG(left);
}

HRESULT HeapMediaSample::GetPointer(BYTE** buffer) {
    if (!buffer) return E_POINTER;
    *buffer = buffer_;
    return buffer_ ? S_OK : E_FAIL;
}

HRESULT HeapMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME*) {
    if (!timeValid_) return VFW_E_SAMPLE_TIME_NOT_SET;
    if (!start) return E_POINTER;
    *start = start_;
    return VFW_S_NO_STOP_TIME;
}

HRESULT HeapMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME*) {
    timeValid_ = start != nullptr;
    if (start) start_ = *start;
    return S_OK;
}

HRESULT HeapMediaSample::SetSyncPoint(BOOL value) {
    syncPoint_ = value == TRUE;
    return S_OK;
}

HRESULT HeapMediaSample::SetPreroll(BOOL value) {
    preroll_ = value == TRUE;
    return S_OK;
}

HRESULT HeapMediaSample::SetDiscontinuity(BOOL value) {
    discontinuity_ = value == TRUE;
    return S_OK;
}

HRESULT HeapMediaSample::SetActualDataLength(long length) {
    length_ = std::max(length, 0L);
    return S_OK;
}

HRESULT HeapMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
    if (!type) return E_POINTER;
    *type = type_ ? type_->NewCopy() : nullptr;
    return *type ? S_OK : S_FALSE;
}

HRESULT HeapMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
    type_.reset();
    if (type) type_.emplace(*type);
    return S_OK;
}

HRESULT HeapMediaSample::GetProperties(DWORD size, BYTE* properties) {
    if (!properties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES all{};
    all.cbData = std::min<DWORD>(size, sizeof all);
    all.dwSampleFlags = (syncPoint_ ? AM_SAMPLE_SPLICEPOINT : 0) | (preroll_ ? AM_SAMPLE_PREROLL : 0) |
                        (discontinuity_ ? AM_SAMPLE_DATADISCONTINUITY : 0) | (timeValid_ ? AM_SAMPLE_TIMEVALID : 0);
    all.tStart = start_;
    all.lActual = length_;
    all.pbBuffer = buffer_;
    all.cbBuffer = size_;
    std::memcpy(properties, &all, all.cbData);
    return S_OK;
}

SimpleAllocator::SimpleAllocator(const ALLOCATOR_PROPERTIES* wanted) {
    if (wanted) {
        properties_.cBuffers = wanted->cBuffers;
        properties_.cbBuffer = wanted->cbBuffer;
        properties_.cbAlign = wanted->cbAlign;
    }
    if (properties_.cBuffers == 0) properties_.cBuffers = 1;
    if (properties_.cbBuffer == 0) properties_.cbBuffer = 100'000;
    properties_.cbPrefix = 0;
}

HRESULT SimpleAllocator::QueryInterface(REFIID id, void** object) {
    if (!object) return E_POINTER;
    if (id == IID_IUnknown || id == IID_IMemAllocator) {
        *object = static_cast<IMemAllocator*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG SimpleAllocator::Release() {
    const LONG left = --references_;
    if (left == 0) delete this;
    return ULONG(left);
}

HRESULT SimpleAllocator::SetProperties(ALLOCATOR_PROPERTIES* wanted, ALLOCATOR_PROPERTIES* actual) {
    if (!wanted) return E_POINTER;
    properties_.cBuffers = std::max(properties_.cBuffers, wanted->cBuffers);
    properties_.cbBuffer = std::max(properties_.cbBuffer, wanted->cbBuffer);
    if (properties_.cbAlign == 0) properties_.cbAlign = wanted->cbAlign;
    if (properties_.cbPrefix == 0) properties_.cbPrefix = wanted->cbPrefix;
    if (actual) *actual = properties_;
    return S_OK;
}

HRESULT SimpleAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
    if (!properties) return E_POINTER;
    *properties = properties_;
    return S_OK;
}

HRESULT SimpleAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) {
    if (!sample) return E_POINTER;
    *sample = new (std::nothrow) HeapMediaSample(properties_.cbPrefix + properties_.cbBuffer);
    return *sample ? S_OK : E_OUTOFMEMORY;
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
    MediaType taken;
    const HRESULT negotiated = Negotiate(*receiver, proposed, taken);
    if (negotiated != S_OK) return negotiated;
    peer_ = ComPtr<IPin>(receiver);
    connection_ = taken;
    AM_MEDIA_TYPE connected{};
    if (SUCCEEDED(receiver->ConnectionMediaType(&connected))) {
        connection_.Assign(connected);
        if (connected.pbFormat) CoTaskMemFree(connected.pbFormat);
        if (connected.pUnk) connected.pUnk->Release();
    }
    input_ = input;
    const HRESULT allocated = DecideAllocator();
    if (FAILED(allocated)) {
        (void)receiver->Disconnect();
        Disconnect();
        return allocated;
    }
    OnConnected();
    return S_OK;
}

HRESULT SourcePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    return Accepts(*type) ? S_OK : S_FALSE;
}

HRESULT SourcePin::DecideAllocator() {
    ALLOCATOR_PROPERTIES wanted{};
    (void)input_->GetAllocatorRequirements(&wanted);
    if (wanted.cbAlign == 0) wanted.cbAlign = 1;
    const std::scoped_lock lock(delivery_);
    allocator_.reset();
    committed_ = false;
    if (FAILED(input_->GetAllocator(allocator_.put())) || !allocator_) {
        // A peer that lends none gets samples of our own.
        allocator_ = ComPtr<IMemAllocator>::Adopt(new (std::nothrow) SimpleAllocator(&wanted));
        if (!allocator_) return VFW_E_NO_TRANSPORT;
    }
    long least = 0;
    SizeBuffers(wanted, least);
    ALLOCATOR_PROPERTIES actual{};
    if (FAILED(allocator_->SetProperties(&wanted, &actual)) || actual.cbBuffer < least ||
        FAILED(input_->NotifyAllocator(allocator_.get(), FALSE))) {
        allocator_.reset();
        return VFW_E_NO_TRANSPORT;
    }
    return S_OK;
}

HRESULT SourcePin::Disconnect() {
    connection_.Clear();
    if (!peer_) return S_OK;
    // The peer lets go of what it holds of ours before the samples go.
    (void)peer_->BeginFlush();
    {
        const std::scoped_lock lock(delivery_);
        if (allocator_) (void)allocator_->Decommit();
        committed_ = false;
        allocator_.reset();
    }
    (void)peer_->EndFlush();
    input_.reset();
    peer_.reset();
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
    lstrcpynW(info->achName, Name, MAX_PIN_NAME);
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
    // The allocator's answer when the graph was stopped under it.
    constexpr HRESULT AllocatorStopped = HRESULT(0x887601C2);
    const std::scoped_lock lock(delivery_);
    if (!peer_ || !allocator_) return 3;
    if (!committed_) {
        if (FAILED(allocator_->Commit())) return 2;
        committed_ = true;
    }
    ComPtr<IMediaSample> sample;
    const HRESULT got = allocator_->GetBuffer(sample.put(), nullptr, nullptr, 0);
    if (got == AllocatorStopped) return 3;
    if (FAILED(got) || !sample) return 2;
    (void)sample->SetDiscontinuity(FALSE);
    (void)sample->SetPreroll(FALSE);
    (void)sample->SetSyncPoint(TRUE);
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return 0;
    const long size = std::max<long>(sample->GetSize(), 0);
    const size_t length = fill(data, size_t(size));
    if (length == 0) return 0;
    // The receiver reads exactly this much of the buffer.
    if (FAILED(sample->SetActualDataLength(long(length)))) return 2;
    REFERENCE_TIME start = time;
    if (stamped && FAILED(sample->SetTime(&start, nullptr))) return 0;
    if (!input_) return 2;
    if (input_->Receive(sample.get()) != S_OK) {
        stoppedByDownstream_ = true;
        return 1;
    }
    return 0;
}

void SourcePin::EndStream() {
    const std::scoped_lock lock(delivery_);
    if (peer_) (void)peer_->EndOfStream();
}

VideoSourceFilter::VideoSourceFilter(const VideoFormat& format, uint32_t flags) : format_(format), flags_(flags) {
    // The asked format when we can offer it, else Bgra32; the connection may choose another.
    asked_ = SubtypeFor(format.image.format) ? format.image.format : PixelFormat::Bgra32;
    format_.image = ImageInfo(asked_, format.image.width, format.image.height);
    format_.image.CopyResolutionAndAspect(format.image);
    actual_ = format_;
}

HRESULT VideoSourceFilter::OutputPin::OfferSequence(IPin& receiver, MediaType& taken, int32_t width, int32_t aspectX,
                                                    int32_t aspectY, bool bottomUp) {
    // RGB asked: the other RGB formats; YUV asked: the other YUV one, then RGB.
    constexpr PixelFormat RgbAlternatives[] = {PixelFormat::Bgra32, PixelFormat::Bgr24, PixelFormat::Argb1555,
                                               PixelFormat::Rgb565};
    constexpr PixelFormat YuvAlternatives[] = {PixelFormat::Yuy2,  PixelFormat::Yuv420,   PixelFormat::Bgra32,
                                               PixelFormat::Bgr24, PixelFormat::Argb1555, PixelFormat::Rgb565};
    const VideoSourceFilter& owner = owner_;
    const PixelFormat asked = owner.asked_;
    const bool yuv = asked == PixelFormat::Yuy2 || asked == PixelFormat::Yuv420;
    std::vector<PixelFormat> order = {asked};
    for (const PixelFormat pixels :
         yuv ? std::span<const PixelFormat>(YuvAlternatives) : std::span<const PixelFormat>(RgbAlternatives)) {
        if (pixels != asked) order.push_back(pixels);
    }
    HRESULT last = VFW_E_TYPE_NOT_ACCEPTED;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::optional<MediaType> type = BuildVideoMediaType(order[i], width, owner.format_.image.height,
                                                                  owner.format_.frameRate, bottomUp, aspectX, aspectY);
        last = type ? receiver.ReceiveConnection(this, &type->Get()) : E_FAIL;
        if (last == S_OK) {
            taken = *type;
            return S_OK;
        }
        // Only a refusal of the asked format leads to the others; a peer's own failure ends the attempt.
        if (last != VFW_E_TYPE_NOT_ACCEPTED && last != S_FALSE && last != E_FAIL) return last;
        if (i == 0 && last != VFW_E_TYPE_NOT_ACCEPTED) return last;
    }
    return last;
}

HRESULT VideoSourceFilter::OutputPin::Negotiate(IPin& receiver, const AM_MEDIA_TYPE* proposed, MediaType& taken) {
    VideoSourceFilter& owner = owner_;
    const ImageInfo& image = owner.format_.image;
    // A proposal of a picture type, or of its subtype alone, is the only type offered.
    const bool usable = proposed && (proposed->majortype == GUID_NULL || proposed->majortype == MEDIATYPE_Video) &&
                        proposed->subtype != GUID_NULL;
    if (usable) {
        const VideoSubtype* format = SubtypeFor(proposed->subtype);
        if (!format) return VFW_E_TYPE_NOT_ACCEPTED;
        std::optional<MediaType> type;
        if (proposed->formattype == FORMAT_VideoInfo && proposed->cbFormat >= sizeof(VIDEOINFOHEADER) &&
            proposed->pbFormat) {
            type = MediaType(*proposed);
        } else {
            type = BuildVideoMediaType(format->pixels, image.width, image.height, owner.format_.frameRate, false,
                                       image.aspectX, image.aspectY);
        }
        if (!type) return VFW_E_NO_ACCEPTABLE_TYPES;
        const HRESULT result = receiver.ReceiveConnection(this, &type->Get());
        if (result == S_OK) taken = *type;
        return result;
    }
    if ((owner.flags_ & DirectShowVideoFlags::BottomUpRows) != 0) {
        // Rows from the bottom up exist only for RGB.
        if (owner.asked_ > PixelFormat::Rgb24) return E_FAIL;
        owner.bottomUp_ = true;
    }
    int32_t width = image.width, aspectX = image.aspectX, aspectY = image.aspectY;
    for (;;) {
        const HRESULT result = OfferSequence(receiver, taken, width, aspectX, aspectY, owner.bottomUp_);
        if (result != VFW_E_TYPE_NOT_ACCEPTED) return result;
        if (aspectX == aspectY) {
            if (owner.bottomUp_) return VFW_E_TYPE_NOT_ACCEPTED;
            owner.bottomUp_ = true;
        } else {
            if ((owner.flags_ & DirectShowVideoFlags::KeepWidth) != 0) return VFW_E_TYPE_NOT_ACCEPTED;
            // Square pixels of the same picture: the width that shows its shape.
            const int64_t shown = int64_t{image.height} * image.width * aspectX / (int64_t{image.height} * aspectY);
            width = shown > 0 && shown <= INT32_MAX ? static_cast<int32_t>(shown) : 0;
            aspectX = aspectY = 1;
            owner.format_.image = ImageInfo(owner.asked_, width, image.height);
        }
    }
}

bool VideoSourceFilter::OutputPin::Accepts(const AM_MEDIA_TYPE& type) {
    const std::optional<ParsedVideoType> parsed =
        type.majortype == MEDIATYPE_Video ? ParseVideoMediaType(type) : std::nullopt;
    const ImageInfo& wanted = owner_.format_.image;
    if (!parsed || parsed->format.image.format == PixelFormat::None || parsed->format.image.width < wanted.width ||
        parsed->format.image.height != wanted.height)
        return false;
    connection_.Assign(type);
    owner_.AdoptConnectedLayout();
    return true;
}

void VideoSourceFilter::OutputPin::SizeBuffers(ALLOCATOR_PROPERTIES& wanted, long& least) const {
    // Room for two pictures: some compressors write their output into the buffer they were given.
    const BITMAPINFOHEADER* header = connection_.BitmapHeader();
    const long image = header && header->biSizeImage > 0 ? long(header->biSizeImage)
                                                         : std::max<long>(long(connection_.Get().lSampleSize), 144'000);
    if (wanted.cBuffers == 0) wanted.cBuffers = 1;
    wanted.cbBuffer = 2 * image;
    least = image;
}

void VideoSourceFilter::AdoptConnectedLayout() {
    const std::optional<ParsedVideoType> parsed = ParseVideoMediaType(pin_.Connection().Get());
    if (!parsed) return;
    bottomUp_ = parsed->bottomUp;
    const ImageInfo& connected = parsed->format.image;
    ImageInfo layout = connected;
    layout.CopyResolutionAndAspect(format_.image);
    if (!connected.SameSize(format_.image)) {
        // A peer whose rows are longer than the picture: the picture keeps its width, the rows the peer's length.
        layout.width = format_.image.width;
        if (connected.format == PixelFormat::Yuv420) {
            layout.stride = connected.width;
            layout.strideU = layout.strideV = (connected.width + 1) / 2;
        } else if (connected.format != PixelFormat::Yuv420Full) {
            layout.stride = (connected.width * PixelFormatBitsPerPixel(connected.format) / 8 + 3) / 4 * 4;
        }
    }
    actual_ = format_;
    actual_.image = layout;
}

PixelFormat VideoSourceFilter::ConnectedFormat() const {
    const VideoSubtype* format = SubtypeFor(pin_.Connection().Get().subtype);
    return format && pin_.Connection().BitmapHeader() ? format->pixels : PixelFormat::None;
}

int VideoSourceFilter::DeliverFrame(const VideoFrame& frame) {
    if (!pin_.IsConnected()) return 3;
    const ImageInfo& layout = actual_.image;
    if (!frame.image.IsValid() || !SubtypeFor(layout.format) || frame.image.Width() != layout.width ||
        frame.image.Height() != layout.height)
        return 2;
    const bool stamped = (flags_ & DirectShowVideoFlags::Unstamped) == 0;
    int64_t index = 0;
    if (stamped) {
        // One frame for each tick of the frame rate; a later frame within the same tick is left out.
        index = RescaleTime(frame.timeMs, {1, 1000}, FrameTimeBase(actual_.frameRate));
        if (index < nextFrame_) return 0;
    }
    const bool same = frame.image.Format() == layout.format;
    const RasterImage converted = same ? RasterImage() : ConvertedImage(frame.image, layout.format);
    const RasterImage& image = same ? frame.image : converted;
    if (!image.IsValid()) return 2;
    const uint64_t bytes = layout.BufferSize();
    const auto copyPlane = [](uint8_t* target, size_t stride, const ConstPlane& plane, size_t rowBytes, int32_t rows,
                              bool flipped) {
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(target + stride * size_t(flipped ? rows - 1 - y : y), plane.Row(y), rowBytes);
    };
    const int result = pin_.Deliver(
        [&](uint8_t* data, size_t size) -> size_t {
            // A sample too small for the picture: the frame is left out.
            if (size < bytes) return 0;
            if (layout.format == PixelFormat::Yuv420) {
                const int32_t chromaWidth = (layout.width + 1) / 2, chromaHeight = (layout.height + 1) / 2;
                uint8_t* u = data + size_t(layout.stride) * size_t(layout.height);
                uint8_t* v = u + size_t(layout.strideU) * size_t(chromaHeight);
                copyPlane(data, size_t(layout.stride), image.GetPlane(PlaneId::Main), size_t(layout.width),
                          layout.height, false);
                copyPlane(u, size_t(layout.strideU), image.GetPlane(PlaneId::U), size_t(chromaWidth), chromaHeight,
                          false);
                copyPlane(v, size_t(layout.strideV), image.GetPlane(PlaneId::V), size_t(chromaWidth), chromaHeight,
                          false);
            } else {
                copyPlane(data, size_t(layout.stride), image.GetPlane(PlaneId::Main),
                          size_t(layout.width) * PixelFormatBitsPerPixel(layout.format) / 8, layout.height, bottomUp_);
            }
            return size_t(bytes);
        },
        int64_t{frame.timeMs} * 10000, stamped);
    if (result == 0 && stamped) nextFrame_ = index + 1;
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

HRESULT AudioSourceFilter::OutputPin::Negotiate(IPin& receiver, const AM_MEDIA_TYPE*, MediaType& taken) {
    // The block's own format, whatever was proposed.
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
    const HRESULT result = receiver.ReceiveConnection(this, &type);
    if (result == S_OK) taken = MediaType(type);
    return result;
}

bool AudioSourceFilter::OutputPin::Accepts(const AM_MEDIA_TYPE& type) {
    if (type.majortype != MEDIATYPE_Audio || type.formattype != FORMAT_WaveFormatEx) return false;
    connection_.Assign(type);
    return true;
}

void AudioSourceFilter::OutputPin::SizeBuffers(ALLOCATOR_PROPERTIES& wanted, long& least) const {
    wanted.cbBuffer = std::max<long>(long(connection_.Get().lSampleSize), 144'000);
    if (wanted.cBuffers == 0) wanted.cBuffers = 2;
    least = wanted.cbBuffer;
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
    const ALLOCATOR_PROPERTIES wanted{1, 768'000, 1, 0};
    *allocator = new (std::nothrow) SimpleAllocator(&wanted);
    return *allocator ? S_OK : VFW_E_NO_ALLOCATOR;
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
    lstrcpynW(info->achName, L"LInPin", MAX_PIN_NAME);
    return S_OK;
}

HRESULT AviSinkFilter::InputPin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = PINDIR_INPUT;
    return S_OK;
}

HRESULT AviSinkFilter::InputPin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    if (video_ && peer_) return VFW_E_ALREADY_CONNECTED;
    if (!Accepts(*type)) return VFW_E_TYPE_NOT_ACCEPTED;
    // A type that the peer changes to becomes the connection's.
    connection_.Assign(*type);
    return type->cbFormat > 0 && connection_.Get().cbFormat == 0 ? E_FAIL : S_OK;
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
    const REFERENCE_TIME perFrame = HeaderOf(video_.Connection().Get()).timePerFrame;
    double rate = perFrame > 0 ? FrameRateFromDuration100ns(perFrame) : 0;
    if (rate < 0.01) rate = 30;
    // A header longer than its own fields carries what the compressor's decoder needs.
    const AM_MEDIA_TYPE& connected = video_.Connection().Get();
    const auto* start = reinterpret_cast<const uint8_t*>(header);
    const size_t room = size_t(connected.pbFormat + connected.cbFormat - start);
    const size_t size = std::clamp<size_t>(header->biSize, sizeof *header, std::max(room, sizeof *header));
    videoStream_ = writer_.AddVideoStream(*header, rate, ByteSpan(start + sizeof *header, size - sizeof *header));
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
