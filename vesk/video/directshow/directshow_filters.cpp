#include "vesk/video/directshow/directshow_filters.h"

#include "vesk/video/directshow/media_enumerators.h"
#include "vesk/video/directshow/media_type_tables.h"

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
    if (state_ != State_Stopped && !OnStop()) return S_OK;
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
    clock_ = {};
    if (clock && KeepsClock()) clock_ = ComPtr<IUnknown>(clock).As<IReferenceClock>();
    return S_OK;
}

HRESULT FilterBase::EnumPins(IEnumPins** pins) {
    if (!pins) return E_POINTER;
    return NewEnumerator<PinEnumerator>(pins, [this] {
        std::vector<ComPtr<IPin>> pinList;
        for (IPin* pin : Pins()) pinList.emplace_back(pin);
        return pinList;
    });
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
    return NewEnumerator<MediaTypeEnumerator>(types, [this] { return std::vector{MajorTypeOnly(majorType_)}; });
}

Delivery SourcePin::Deliver(const std::function<size_t(uint8_t*, size_t)>& fill, int64_t time, bool stamped,
                            bool& received) {
    received = false;
    // The allocator's answer when the graph was stopped under it.
    constexpr HRESULT AllocatorStopped = HRESULT(0x887601C2);
    const std::scoped_lock lock(delivery_);
    if (!peer_ || !allocator_) return Delivery::NotConnected;
    // Committed anew for each sample: a graph that stopped has decommitted it.
    if (FAILED(allocator_->Commit())) return Delivery::NoSample;
    ComPtr<IMediaSample> sample;
    const HRESULT got = allocator_->GetBuffer(sample.put(), nullptr, nullptr, 0);
    if (got == AllocatorStopped) return Delivery::NotConnected;
    if (FAILED(got) || !sample) return Delivery::NoSample;
    (void)sample->SetDiscontinuity(FALSE);
    (void)sample->SetPreroll(FALSE);
    (void)sample->SetSyncPoint(TRUE);
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return Delivery::Done;
    const long size = std::max<long>(sample->GetSize(), 0);
    const size_t length = fill(data, size_t(size));
    if (length == 0) return Delivery::Done;
    // The receiver reads exactly this much of the buffer.
    if (FAILED(sample->SetActualDataLength(long(length)))) return Delivery::NoSample;
    REFERENCE_TIME start = time;
    if (stamped && FAILED(sample->SetTime(&start, nullptr))) return Delivery::Done;
    if (!input_) return Delivery::NoSample;
    if (input_->Receive(sample.get()) != S_OK) {
        stoppedByDownstream_ = true;
        return Delivery::Refused;
    }
    received = true;
    return Delivery::Done;
}

void SourcePin::EndStream() {
    const std::scoped_lock lock(delivery_);
    if (peer_) (void)peer_->EndOfStream();
}

AviSinkFilter::AviSinkFilter(OutputFileStream& file) : file_(file), writer_(file) {}

HRESULT AviSinkFilter::InputPin::QueryInterface(REFIID id, void** object) {
    if (!object) return E_POINTER;
    if (id == IID_IUnknown || id == IID_IPin) {
        *object = static_cast<IPin*>(this);
    } else if (id == IID_IMemInputPin) {
        *object = static_cast<IMemInputPin*>(this);
    } else if ((id == IID_IStream || id == IID_ISequentialStream) && StreamEnabled) {
        *object = static_cast<IStream*>(this);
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
    ended_ = false;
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
    return NewEnumerator<MediaTypeEnumerator>(
        types, [this] { return std::vector{MajorTypeOnly(video_ ? MEDIATYPE_Video : MEDIATYPE_Audio)}; });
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
    if (!video_.IsConnected()) return E_FAIL;
    BYTE* data = nullptr;
    if (FAILED(sample.GetPointer(&data)) || !data) return E_FAIL;
    EncodedPacket packet;
    REFERENCE_TIME start = 0, stop = 0;
    packet.pts = FAILED(sample.GetTime(&start, &stop)) ? defaultTime_ : start;
    packet.timeBase = {1, 10'000'000};
    packet.key = sample.IsSyncPoint() == S_OK;
    // Sound for a film begun without a sound stream has nowhere to go: refused, and the film has lost nothing.
    const int stream = video ? videoStream_ : audioStream_;
    if (stream < 0) return E_FAIL;
    // A refused sample is refused alone: the next one is written again. The film has lost a packet all the same,
    // which HasFailed tells the graph's owner so that the film is never reported written.
    const long length = std::clamp<long>(sample.GetActualDataLength(), 0, sample.GetSize());
    if (!packet.Reserve(size_t(length))) {
        failed_ = true;
        return E_FAIL;
    }
    std::copy_n(data, length, packet.data.begin());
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

bool AviSinkFilter::OnStop() {
    if (!begun_ || completed_ || keepFile_) return true;
    if (!writer_.Finish()) {
        // The film stays incomplete, however often the filter is stopped again.
        failed_ = true;
        return false;
    }
    completed_ = !failed_;
    return true;
}

}  // namespace vesk
