#pragma once

#include <windows.h>
#include <dshow.h>
#include <mmreg.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "vesk/core/com.h"
#include "vesk/video/acm_encoder.h"
#include "vesk/video/avi_writer.h"
#include "vesk/video/directshow_writer.h"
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
    /// The bitmap header of a VIDEOINFOHEADER, VIDEOINFOHEADER2 or MPEG-2 video block, or null.
    const BITMAPINFOHEADER* BitmapHeader() const;
    /// The WAVEFORMATEX of a sound type, or null.
    const WAVEFORMATEX* WaveFormat() const;

private:
    AM_MEDIA_TYPE type_{};
};

/// A picture type as a source describes it: a pixel format of the table, the size, the rate, the row order and the
/// pixel shape; a shape other than square needs a VIDEOINFOHEADER2. Empty for a pixel format without a subtype.
std::optional<MediaType> BuildVideoMediaType(PixelFormat pixels, int32_t width, int32_t height, double frameRate,
                                             bool bottomUp, int32_t aspectX = 1, int32_t aspectY = 1);

/// What a picture type describes: the pixel format (None for a subtype not in the table), the size, the rate and the
/// pixel shape, and whether its rows run from the bottom up.
struct ParsedVideoType {
    VideoFormat format;
    bool bottomUp = false;
    bool interlaced = false;
};
/// Nothing for a type without a VIDEOINFOHEADER, VIDEOINFOHEADER2 or MPEG-2 video block.
std::optional<ParsedVideoType> ParseVideoMediaType(const AM_MEDIA_TYPE& type);

/// A sample in memory of its own, for a source whose downstream pin lends no allocator.
class HeapMediaSample final : public IMediaSample2 {
public:
    /// Sizes above a million bytes are taken only while they are at most half of the memory available; otherwise
    /// the sample has no buffer.
    explicit HeapMediaSample(long size);
    HeapMediaSample(const HeapMediaSample&) = delete;
    HeapMediaSample& operator=(const HeapMediaSample&) = delete;
    virtual ~HeapMediaSample();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references_); }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override;
    long STDMETHODCALLTYPE GetSize() override { return size_; }
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return syncPoint_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL value) override;
    HRESULT STDMETHODCALLTYPE IsPreroll() override { return preroll_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetPreroll(BOOL value) override;
    long STDMETHODCALLTYPE GetActualDataLength() override { return length_; }
    HRESULT STDMETHODCALLTYPE SetActualDataLength(long length) override;
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override;
    HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return discontinuity_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProperties(DWORD size, BYTE* properties) override;
    HRESULT STDMETHODCALLTYPE SetProperties(DWORD, const BYTE*) override { return E_NOTIMPL; }

    /// A buffer of another size, empty.
    void Resize(long size);

private:
    std::atomic<LONG> references_{1};
    BYTE* buffer_ = nullptr;
    long size_ = 0;
    long length_ = 0;
    REFERENCE_TIME start_ = 0;
    bool timeValid_ = false;
    bool syncPoint_ = false;
    bool preroll_ = false;
    bool discontinuity_ = false;
    std::optional<MediaType> type_;
};

/// Hands out a new heap sample for every buffer asked for: no pool, nothing to wait for.
class SimpleAllocator final : public IMemAllocator {
public:
    /// A count of 0 becomes 1, a size of 0 100,000 bytes; the prefix is always 0.
    explicit SimpleAllocator(const ALLOCATOR_PROPERTIES* wanted = nullptr);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references_); }
    ULONG STDMETHODCALLTYPE Release() override;

    /// Keeps the larger count and size; alignment and prefix only while its own are 0.
    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* wanted, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) override;
    HRESULT STDMETHODCALLTYPE Commit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Decommit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override;
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample*) override { return S_OK; }

private:
    std::atomic<LONG> references_{1};
    ALLOCATOR_PROPERTIES properties_{};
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
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

protected:
    virtual std::vector<IPin*> Pins() = 0;
    virtual HRESULT OnRun() { return S_OK; }
    /// False when the filter could not stop, which leaves its state as it was.
    virtual bool OnStop() { return true; }
    /// A sink holds the graph's clock until it goes, though it writes as fast as it is fed; a source keeps none.
    virtual bool KeepsClock() const { return false; }

    FILTER_STATE state_ = State_Stopped;

private:
    std::atomic<LONG> references_{1};
    IFilterGraph* graph_ = nullptr;  // Not counted: the graph holds the filter.
    WCHAR name_[128] = {};
    ComPtr<IReferenceClock> clock_;
};

/// What a source's delivery came to.
enum class Delivery : int32_t {
    Done = 0,          ///< Delivered, skipped, or nothing to deliver.
    Refused = 1,       ///< The downstream pin did not take the sample.
    NoSample = 2,      ///< No sample could be had, or the frame could not be prepared.
    NotConnected = 3,  ///< Without a connection or an allocator.
    CodecFailed = 4,   ///< The source has no sound format; nothing can be sent.
};

/// The output pin of a source filter: it connects with types of its own and hands samples to the downstream pin.
class SourcePin : public IPin {
public:
    /// Both sources' pins are named alike.
    static constexpr wchar_t Name[] = L"LOutPin";

    SourcePin(FilterBase& filter, const GUID& majorType) : filter_(filter), majorType_(majorType) {}
    virtual ~SourcePin() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return filter_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return filter_.Release(); }

    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* proposed) override;
    /// The source connects from its own side only; a peer that offers a connection is told yes and nothing changes.
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_UNEXPECTED; }

    bool IsConnected() const { return static_cast<bool>(peer_); }
    const MediaType& Connection() const { return connection_; }
    /// Hands the bytes over as one sample stamped in 100-ns units (unstamped without `stamped`). `received` tells
    /// whether the downstream pin took it: a sample left out on the way (no room, no memory, no time) is Done too.
    Delivery Deliver(const std::function<size_t(uint8_t* data, size_t size)>& fill, int64_t time, bool stamped,
                     bool& received);
    /// Tells the downstream pin that no more samples come.
    void EndStream();
    /// Set once the downstream pin refused a sample; only reported.
    bool StoppedByDownstream() const { return stoppedByDownstream_; }

protected:
    /// Offers the receiver its types in turn until one is taken, which it leaves in `taken`; the receiver's last
    /// answer otherwise.
    virtual HRESULT Negotiate(IPin& receiver, const AM_MEDIA_TYPE* proposed, MediaType& taken) = 0;
    /// Whether a type that the peer asks about is one the source can send; one that is becomes the connection.
    virtual bool Accepts(const AM_MEDIA_TYPE& type) = 0;
    /// Called once the connection type is known, and again when the peer changes it.
    virtual void OnConnected() {}
    /// The buffer size and count that samples need, from the connection type and what the peer asks.
    virtual void SizeBuffers(ALLOCATOR_PROPERTIES& wanted, long& least) const = 0;

    MediaType connection_;

private:
    HRESULT DecideAllocator();

    FilterBase& filter_;
    GUID majorType_;
    ComPtr<IPin> peer_;
    ComPtr<IMemInputPin> input_;
    ComPtr<IMemAllocator> allocator_;
    bool stoppedByDownstream_ = false;
    std::mutex delivery_;
};

/// Pushes the frames it is given into the graph, in the picture type that the downstream pin takes.
class VideoSourceFilter final : public FilterBase {
public:
    /// `flags` are DirectShowVideoFlags.
    explicit VideoSourceFilter(const VideoFormat& format, uint32_t flags = 0);

    /// The frames as they must arrive: the requested size, rate and pixel format. A pixel format without a picture
    /// type of its own never connects.
    const VideoFormat& Format() const { return format_; }
    /// The layout of the connection: its pixel format and rows, at the requested width where the peer's rows are
    /// longer.
    const VideoFormat& ActualFormat() const { return actual_; }
    /// The pixel format of the connection: RGB of 32, 24 or 16 bits, YUY2 or planar 4:2:0. None before it.
    PixelFormat ConnectedFormat() const;
    /// Offers rows from the bottom up first; the frames are turned over on the way.
    void SetBottomUp() { bottomUp_ = true; }
    SourcePin& Pin() { return pin_; }
    Delivery DeliverFrame(const VideoFrame& frame);
    /// Reads the connection's layout into the actual format.
    void AdoptConnectedLayout();

protected:
    std::vector<IPin*> Pins() override { return {&pin_}; }

private:
    class OutputPin final : public SourcePin {
    public:
        explicit OutputPin(VideoSourceFilter& owner) : SourcePin(owner, MEDIATYPE_Video), owner_(owner) {}
        HRESULT Negotiate(IPin& receiver, const AM_MEDIA_TYPE* proposed, MediaType& taken) override;
        bool Accepts(const AM_MEDIA_TYPE& type) override;
        void OnConnected() override { owner_.AdoptConnectedLayout(); }
        void SizeBuffers(ALLOCATOR_PROPERTIES& wanted, long& least) const override;

    private:
        /// Offers the requested format, then the others, in the current row order.
        HRESULT OfferSequence(IPin& receiver, MediaType& taken, int32_t width, int32_t aspectX, int32_t aspectY,
                              bool bottomUp);
        VideoSourceFilter& owner_;
    };

    VideoFormat format_;
    VideoFormat actual_;
    uint32_t flags_ = 0;
    bool bottomUp_ = false;
    PixelFormat asked_ = PixelFormat::Bgra32;
    OutputPin pin_{*this};
    int64_t nextFrame_ = 0;
};

/// Pushes sound into the graph: 16-bit PCM, or the format of a block that the system's codec compresses into.
class AudioSourceFilter final : public FilterBase {
public:
    /// A PCM block, or a compressed one; without its codec the stream of a compressed format stays empty.
    explicit AudioSourceFilter(const WaveFormatBlock& block);

    SourcePin& Pin() { return pin_; }
    int32_t SampleRate() const { return int32_t(format_->nSamplesPerSec); }
    int32_t Channels() const { return std::max<int32_t>(format_->nChannels, 1); }
    /// False for a block that holds no format.
    bool IsUsable() const { return format_ != nullptr; }
    /// Delivers the samples in one sample of the allocator, as 16-bit PCM (what does not fit is not sent) or through
    /// the codec (its bytes that do not fit wait for the next call). A block that got no sample is held for Redeliver.
    Delivery DeliverSamples(std::span<const float> interleaved);
    /// Delivers what the last delivery held back, without giving it to the codec again.
    Delivery Redeliver();
    /// Delivers the codec's bytes that are still pending at the end.
    Delivery Flush();

protected:
    std::vector<IPin*> Pins() override { return {&pin_}; }

private:
    class OutputPin final : public SourcePin {
    public:
        explicit OutputPin(AudioSourceFilter& owner) : SourcePin(owner, MEDIATYPE_Audio), owner_(owner) {}
        HRESULT Negotiate(IPin& receiver, const AM_MEDIA_TYPE* proposed, MediaType& taken) override;
        bool Accepts(const AM_MEDIA_TYPE& type) override;
        void SizeBuffers(ALLOCATOR_PROPERTIES& wanted, long& least) const override;

    private:
        AudioSourceFilter& owner_;
    };

    /// Delivers as many pending bytes as one sample holds. Those put in a sample leave them.
    Delivery DeliverPending();
    /// DeliverPending; a PCM block is then done with, unless it got no sample.
    Delivery DeliverBlock();

    WaveFormatBlock block_;
    const WAVEFORMATEX* format_ = nullptr;
    std::unique_ptr<AcmEncoder> encoder_;
    /// Sound ready to send, 16-bit PCM or encoded, that has not reached the sink yet.
    ByteBuffer pending_;
    OutputPin pin_{*this};
    int64_t bytesDelivered_ = 0;
};

/// Connects a sound source straight to a sink anew: stops the graph, parts the source's sound outputs and the sink's
/// sound inputs from their peers, connects the two again and runs the graph. True when the graph runs again with
/// the two connected.
bool ReconnectSound(IGraphBuilder& graph, IMediaControl& control, IBaseFilter& source, IBaseFilter& sink);

/// Delivers a block of sound. Each time no sample can be had, `reconnect` makes the connection anew and what of the
/// block did not get through goes again; a delivery that still gets no sample after a few of those gives up.
Delivery DeliverSoundReconnecting(AudioSourceFilter& source, std::span<const float> block,
                                  const std::function<bool()>& reconnect);

/// Appends the filter's pins of that direction that are connected (or free), of the major type unless it is
/// GUID_NULL: a connected pin by its connection, a free one by the types it offers. Asked for free outputs of any
/// type where the filter has none, the search follows its connected outputs downstream, filter by filter, to the free
/// end of the chain. False only when the filter is missing or its pins cannot be walked.
bool CollectPins(bool connected, PIN_DIRECTION direction, const GUID& major, IBaseFilter* filter,
                 std::vector<ComPtr<IPin>>& pins, bool clearFirst);
/// Connects each free output of the major type of `from` to each free input of `to`, straight or through whatever
/// the graph puts between them, while both are still free. True when at least one connection was made.
bool ConnectFilterPins(IGraphBuilder& graph, IBaseFilter& from, IBaseFilter& to, const GUID& major, bool direct);
/// Parts the filter's connected pins of that direction and major type (any for GUID_NULL) from their peers. False
/// only when the pins cannot be walked.
bool DisconnectFilterPins(IFilterGraph& graph, IBaseFilter& filter, PIN_DIRECTION direction, const GUID& major);

/// The filter's first free pin of that direction, in the order it lists them, that offers the major type; of any type
/// for GUID_NULL.
ComPtr<IPin> FindFreePin(IBaseFilter& filter, PIN_DIRECTION wanted, const GUID& major = GUID_NULL);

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
    /// True once a sample could not be written: the film lacks it, though later samples went on being written.
    bool HasFailed() const { return failed_; }
    /// True once the file was begun.
    bool IsRunning() const { return begun_; }
    /// True until the pictures' or the sound's pin is connected, and again once its upstream pin said its stream
    /// ended.
    bool StreamEnded(bool video) const { return (video ? video_ : audio_).HasEnded(); }
    /// While set, stopping the graph leaves the file open, so that it goes on when the graph runs again: for a
    /// connection made anew in the stopped graph.
    void KeepFileOverStop(bool keep) { keepFile_ = keep; }

protected:
    std::vector<IPin*> Pins() override { return {&video_, &audio_}; }
    HRESULT OnRun() override;
    /// Completes the file; a film that could not be completed leaves the filter running.
    bool OnStop() override;
    bool KeepsClock() const override { return true; }

private:
    class InputPin final : public IPin, public IMemInputPin, public IStream {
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
        HRESULT STDMETHODCALLTYPE EndOfStream() override {
            ended_ = true;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

        // The pins have a stream face, which these pins do not hand out: the file is the writer's alone. Were it
        // enabled, every stream call would be refused all the same.
        HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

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
        /// True before the first connection and once the upstream pin said its stream ended, until the pin is
        /// connected anew.
        bool HasEnded() const { return ended_; }

    private:
        static constexpr bool StreamEnabled = false;

        AviSinkFilter& owner_;
        bool video_;
        // Set while no stream flows: before the first connection and once the upstream pin said its stream ended.
        bool ended_ = true;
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
    // 100-ns units: the time of a sample that carries none.
    int64_t defaultTime_ = 0;
    bool begun_ = false;
    bool completed_ = false;
    bool keepFile_ = false;
    std::atomic<bool> failed_{false};
};

}  // namespace vesk
