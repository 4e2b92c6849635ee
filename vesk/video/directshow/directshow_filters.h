#pragma once

#include <windows.h>
#include <dshow.h>
#include <mmreg.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "vesk/core/com.h"
#include "vesk/video/acm_encoder.h"
#include "vesk/video/avi_writer.h"
#include "vesk/video/output_file_stream.h"
#include "vesk/video/video_frame.h"

namespace vesk {

/// An AM_MEDIA_TYPE that owns its format block.
class MediaType {
public:
    MediaType() = default;
    explicit MediaType(const AM_MEDIA_TYPE& type) { Assign(type); }
    MediaType(const MediaType& other) { Assign(other.type_); }
    MediaType& operator=(const MediaType& other) {
        if (this != &other) Assign(other.type_);
        return *this;
    }
    ~MediaType() { Clear(); }

    void Assign(const AM_MEDIA_TYPE& type);
    void Clear();
    /// A copy allocated with CoTaskMemAlloc, as DirectShow hands types out; null when memory ran out.
    AM_MEDIA_TYPE* NewCopy() const;
    /// Fills a caller's structure, which then owns a copy of the format block.
    bool CopyTo(AM_MEDIA_TYPE& target) const;
    const AM_MEDIA_TYPE& Get() const { return type_; }
    AM_MEDIA_TYPE& Get() { return type_; }
    bool IsSet() const { return type_.majortype != GUID_NULL; }
    /// The bitmap header of a VIDEOINFOHEADER block, or null.
    const BITMAPINFOHEADER* BitmapHeader() const;
    /// The WAVEFORMATEX of a sound type, or null.
    const WAVEFORMATEX* WaveFormat() const;

private:
    AM_MEDIA_TYPE type_{};
};

/// A filter's state and its place in a graph; the pins are the subclass's.
class FilterBase : public IBaseFilter {
public:
    FilterBase() = default;
    FilterBase(const FilterBase&) = delete;
    FilterBase& operator=(const FilterBase&) = delete;
    virtual ~FilterBase();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references_); }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override;
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

protected:
    virtual std::vector<IPin*> Pins() = 0;
    virtual HRESULT OnRun() { return S_OK; }
    virtual void OnStop() {}

    FILTER_STATE state_ = State_Stopped;

private:
    std::atomic<LONG> references_{1};
    IFilterGraph* graph_ = nullptr;  // Not counted: the graph holds the filter.
    WCHAR name_[128] = {};
    ComPtr<IReferenceClock> clock_;
};

/// The output pin of a source filter: it connects with types of its own and hands samples to the downstream pin.
class SourcePin : public IPin {
public:
    SourcePin(FilterBase& filter, const wchar_t* name, const GUID& majorType)
        : filter_(filter), name_(name), majorType_(majorType) {}
    virtual ~SourcePin() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return filter_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return filter_.Release(); }

    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* proposed) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    bool IsConnected() const { return static_cast<bool>(peer_); }
    const MediaType& Connection() const { return connection_; }
    /// Hands the bytes over as one sample stamped in 100-ns units: 0 delivered, 1 refused downstream, 2 no sample.
    int Deliver(const std::function<size_t(uint8_t* data, size_t size)>& fill, int64_t time, bool stamped);
    /// Tells the downstream pin that no more samples come.
    void EndStream();

protected:
    /// The types to offer in turn; the first that the receiver takes is the connection.
    virtual std::vector<MediaType> OfferedTypes() = 0;
    /// The buffer size that one sample needs.
    virtual size_t SampleBytes() const = 0;

private:
    HRESULT DecideAllocator();

    FilterBase& filter_;
    const wchar_t* name_;
    GUID majorType_;
    ComPtr<IPin> peer_;
    ComPtr<IMemInputPin> input_;
    ComPtr<IMemAllocator> allocator_;
    MediaType connection_;
    bool committed_ = false;
    std::mutex delivery_;
};

/// Pushes the frames it is given, as RGB with rows from the bottom up, into the graph.
class VideoSourceFilter final : public FilterBase {
public:
    explicit VideoSourceFilter(const VideoFormat& format);

    /// The format of the requested size and rate, in the pixel format asked for or Bgra32.
    const VideoFormat& Format() const { return format_; }
    /// The pixel format of the connection: RGB of 32, 24 or 16 bits, YUY2 or planar 4:2:0. None before it.
    PixelFormat ConnectedFormat() const;
    SourcePin& Pin() { return pin_; }
    /// 0 delivered or skipped, 1 refused downstream, 2 no sample or a bad frame.
    int DeliverFrame(const VideoFrame& frame);

protected:
    std::vector<IPin*> Pins() override { return {&pin_}; }

private:
    class OutputPin final : public SourcePin {
    public:
        explicit OutputPin(VideoSourceFilter& owner) : SourcePin(owner, L"Video", MEDIATYPE_Video), owner_(owner) {}
        std::vector<MediaType> OfferedTypes() override;
        size_t SampleBytes() const override;

    private:
        VideoSourceFilter& owner_;
    };

    VideoFormat format_;
    PixelFormat asked_ = PixelFormat::Bgra32;
    OutputPin pin_{*this};
    int64_t nextFrame_ = 0;
};

/// Pushes sound into the graph: 16-bit PCM, or the format of a block that the system's codec compresses into.
class AudioSourceFilter final : public FilterBase {
public:
    /// A PCM block, or a compressed one whose codec is installed.
    explicit AudioSourceFilter(const WaveFormatBlock& block);

    SourcePin& Pin() { return pin_; }
    int32_t SampleRate() const { return int32_t(format_->nSamplesPerSec); }
    int32_t Channels() const { return std::max<int32_t>(format_->nChannels, 1); }
    /// False for a compressed format whose codec cannot be opened.
    bool IsUsable() const { return format_ && (!encoder_ || encoder_->IsOpen()); }
    /// 0 delivered, 1 refused downstream, 2 no sample or a codec that failed.
    int DeliverSamples(std::span<const float> interleaved);
    /// Delivers what the codec still holds.
    int Flush();

protected:
    std::vector<IPin*> Pins() override { return {&pin_}; }

private:
    class OutputPin final : public SourcePin {
    public:
        explicit OutputPin(AudioSourceFilter& owner) : SourcePin(owner, L"Audio", MEDIATYPE_Audio), owner_(owner) {}
        std::vector<MediaType> OfferedTypes() override;
        size_t SampleBytes() const override { return 144000; }

    private:
        AudioSourceFilter& owner_;
    };

    int DeliverBytes(ByteSpan bytes);
    int DeliverPending(bool all);

    WaveFormatBlock block_;
    const WAVEFORMATEX* format_ = nullptr;
    std::unique_ptr<AcmEncoder> encoder_;
    ByteBuffer pending_;
    OutputPin pin_{*this};
    int64_t bytesDelivered_ = 0;
};

/// Where the saved settings of a compressor filter lie: the user's data folder, the filter's name, ".cfg". The file
/// holds the compressor's four-character code, the size of its state and the state, little-endian. Nothing when
/// the filter has no usable name.
std::optional<WideString> CompressorStatePath(IBaseFilter& compressor);
/// Gives the compressor the state saved for it, when the file was saved by a compressor of the same code. True
/// when the compressor took it; otherwise it keeps its defaults.
bool ApplySavedCompressorState(IBaseFilter& compressor);

/// The last filter: two input pins, for the compressed pictures and the sound, whose samples go to the AVI writer.
/// Running begins the file with the connected streams; stopping completes it.
class AviSinkFilter final : public FilterBase {
public:
    explicit AviSinkFilter(OutputFileStream& file);

    IPin* VideoPin() { return &video_; }
    IPin* AudioPin() { return &audio_; }
    /// True once the file was completed with every sample in it.
    bool Completed() const { return completed_; }
    /// True when a sample could not be written.
    bool HasFailed() const { return failed_; }
    /// True once the file was begun.
    bool IsRunning() const { return begun_; }

protected:
    std::vector<IPin*> Pins() override { return {&video_, &audio_}; }
    HRESULT OnRun() override;
    void OnStop() override;

private:
    class InputPin final : public IPin, public IMemInputPin {
    public:
        InputPin(AviSinkFilter& owner, bool video) : owner_(owner), video_(video) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }

        HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
        HRESULT STDMETHODCALLTYPE Disconnect() override;
        HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
        HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
        HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
        HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
        HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
        HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
        HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE EndOfStream() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

        /// Our allocator only for the two audio decoders that need a large buffer from the sink; every other
        /// upstream filter uses its own.
        HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
        HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
        HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
        HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_OK; }

        bool Accepts(const AM_MEDIA_TYPE& type) const;
        bool IsConnected() const { return static_cast<bool>(peer_); }
        const MediaType& Connection() const { return connection_; }

    private:
        AviSinkFilter& owner_;
        bool video_;
        ComPtr<IPin> peer_;
        MediaType connection_;
    };

    HRESULT Write(IMediaSample& sample, bool video);

    OutputFileStream& file_;
    AviWriter writer_;
    InputPin video_{*this, true};
    InputPin audio_{*this, false};
    int videoStream_ = -1;
    int audioStream_ = -1;
    bool begun_ = false;
    bool completed_ = false;
    std::atomic<bool> failed_{false};
};

}  // namespace vesk
