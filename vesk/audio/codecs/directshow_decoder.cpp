/*
 * Decodes a sound file to a WAV file by running it through a DirectShow graph of source, sample
 * grabber and null renderer. The decoder builds the graph, reads the format agreed at the grabber
 * and writes a WAV header that claims no data. While the graph runs, the grabber hands its buffers
 * to a sink that appends them to that file, and the decoder polls for events, cancels and
 * progress. After a completed run the header is written again with the sink's byte count. Header
 * and samples share one file pointer, so this order has to stay.
 */
#include <windows.h>

#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>
#include <qedit.h>

// MinGW's header names the interface without its identifier.
__CRT_UUID_DECL(IMediaEvent, 0x56a868b6, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)

#include <atomic>
#include <cstring>
#include <mutex>
#include <tuple>

#include "decoder_workers.h"
#include "vesk/audio/media_types.h"
#include "vesk/core/com.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

// Neither class is declared in a header.
constexpr CLSID SampleGrabberClass = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
constexpr CLSID NullRendererClass = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// In milliseconds for GetEvent; the task's sleep gets the same number. While no events arrive,
// this sets how often Play looks for a cancel.
constexpr long EventWait = 200;
// DirectShow counts media time in units of 100 ns, so a duration of 25,000,000 is 2.5 seconds.
constexpr double HundredNanosecondsPerSecond = 10'000'000;
/// "RIFF", its size and "WAVE", the format chunk's header, and the data chunk's header.
constexpr DWORD RiffFramingBytes = 12 + 8 + 8;

// Receives the grabbed buffers on the graph's streaming thread and appends them to the WAV file.
class WavGrabberSink final : public ISampleGrabberCB {
public:
    // The handle stays the decoder's: the sink writes at its current position and does not close
    // it.
    explicit WavGrabberSink(HANDLE file) : file_(file) {}

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == __uuidof(ISampleGrabberCB)) {
            *object = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The sink lives on the decoder's stack, longer than the graph.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Run passes 1 to SetCallback, which selects BufferCB, so this one has nothing to do.
    STDMETHODIMP SampleCB(double, IMediaSample*) override { return S_OK; }
    // Fails on a negative length, on a failed or short write, and when the total would pass 32
    // bits, the width of a WAV size field. The sum then wraps and comes out smaller: 4,294,967,000
    // bytes plus 1,000 gives 704. The length is tested for a sign first, because the cast would
    // turn a negative one into a large count.
    STDMETHODIMP BufferCB(double sampleTime, BYTE* buffer, long length) override {
        const std::scoped_lock lock(mutex_);
        DWORD written = 0;
        if (length < 0 || bytes_ + DWORD(length) < bytes_ ||
            !WriteFile(file_, buffer, DWORD(length), &written, nullptr) || written != DWORD(length)) {
            failed_ = true;
            return E_FAIL;
        }
        // Counts completely written buffers only. After a failure the count no longer has to match
        // the file, which is why Run looks at Failed() before it uses Bytes().
        bytes_ += written;
        sampleTime_ = sampleTime;
        return S_OK;
    }

    double SampleTime() const { return sampleTime_; }
    DWORD Bytes() const { return bytes_; }
    bool Failed() const { return failed_; }

private:
    HANDLE file_;
    std::mutex mutex_;
    // These three are atomic because the getters read them without the mutex while the streaming
    // thread may be writing them. Once set, failed_ stays set, so one lost buffer fails the whole
    // decoding.
    std::atomic<double> sampleTime_ = 0;
    std::atomic<DWORD> bytes_ = 0;
    std::atomic<bool> failed_ = false;
};

// Returns the filter's first pin of that direction, or an empty pointer when there is none or the
// pins cannot be listed. By default a pin that already has a peer is passed over.
ComPtr<IPin> FindPin(IBaseFilter& filter, PIN_DIRECTION direction, bool unconnected = true) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter.EnumPins(pins.put()))) return {};
    for (ComPtr<IPin> pin; pins->Next(1, pin.put(), nullptr) == S_OK;) {
        PIN_DIRECTION found{};
        ComPtr<IPin> peer;
        pin->QueryDirection(&found);
        if (found == direction && (!unconnected || pin->ConnectedTo(peer.put()) == VFW_E_NOT_CONNECTED)) return pin;
    }
    return {};
}

// The source's streams are tried in turn until one reaches the grabber: only sound does.
bool ConnectSourceToGrabber(IGraphBuilder& graph, IBaseFilter& source, IPin& grabberInput) {
    ComPtr<IEnumPins> pins;
    if (FAILED(source.EnumPins(pins.put()))) return false;
    for (ComPtr<IPin> pin; pins->Next(1, pin.put(), nullptr) == S_OK;) {
        PIN_DIRECTION direction{};
        pin->QueryDirection(&direction);
        // Connect may insert splitters and decoders between the two pins, so a compressed stream
        // can reach the grabber as samples. ConnectDirect would not do that.
        if (direction == PINDIR_OUTPUT && SUCCEEDED(graph.Connect(pin.get(), &grabberInput))) return true;
    }
    return false;
}

// Tells from a format block whether it describes PCM or float samples. The block may be shorter
// than the extensible structure, so it is copied into a zeroed one and no field is read past its
// end. The subformat counts only when the block is long enough to hold it.
bool HoldsSamples(const BYTE* block, size_t size) {
    WAVEFORMATEXTENSIBLE format{};
    std::memcpy(&format, block, std::min(size, sizeof format));
    switch (format.Format.wFormatTag) {
        case WAVE_FORMAT_PCM:
        case WAVE_FORMAT_IEEE_FLOAT:
            return true;
        case WAVE_FORMAT_EXTENSIBLE:
            // A subformat is the audio subtype of the same tag.
            return size >= sizeof format &&
                   (format.SubFormat == MEDIASUBTYPE_PCM || format.SubFormat == MEDIASUBTYPE_IEEE_FLOAT);
        default:
            return false;
    }
}

// Writes at an absolute offset and leaves the file pointer just behind the written bytes. A short
// write counts as a failure.
bool WriteAt(HANDLE file, DWORD offset, const void* bytes, DWORD count) {
    DWORD written = 0;
    return SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) == offset &&
           WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

/// The RIFF framing and format of a WAV file whose data chunk holds that many bytes.
bool WriteWavHeader(HANDLE file, const WAVEFORMATEX& format, DWORD formatSize, DWORD dataBytes) {
    // The RIFF size leaves out the first 8 bytes of the file. With an 18-byte format and 1,000
    // data bytes it is 4 + 8 + 18 + 8 + 1000 = 1038, for a file of 1046 bytes.
    const DWORD riffSize = 4 + 8 + formatSize + 8 + dataBytes;
    // The data size goes last, which leaves the file pointer at 28 + formatSize, exactly where the
    // first sample belongs. The sink relies on this, since it writes without seeking.
    return WriteAt(file, 0, "RIFF", 4) && WriteAt(file, 4, &riffSize, 4) && WriteAt(file, 8, "WAVEfmt ", 8) &&
           WriteAt(file, 16, &formatSize, 4) && WriteAt(file, 20, &format, formatSize) &&
           WriteAt(file, 20 + formatSize, "data", 4) && WriteAt(file, 24 + formatSize, &dataBytes, 4);
}

// Serves for one decoding. It keeps references to the task and both paths, so these must outlive
// it.
class DirectShowDecoder {
public:
    DirectShowDecoder(TaskContext& task, const WideString& source, const WideString& output)
        : task_(task), source_(source), output_(output) {}

    TaskResult Run() {
        graph_ = ComPtr<IGraphBuilder>::Create(CLSID_FilterGraph);
        if (!graph_ || !BuildGraph() || !ReadFormat()) return TaskResult::Failed;
        LONGLONG duration = 0;
        const ComPtr<IMediaSeeking> seeking = graph_.As<IMediaSeeking>();
        if (!seeking || FAILED(seeking->GetDuration(&duration))) return TaskResult::Failed;
        // A duration of zero becomes one second, so that Play can divide by it.
        const double seconds = duration > 0 ? double(duration) / HundredNanosecondsPerSecond : 1;

        // The output is created only once the graph stands and the format is known, so an
        // unsupported source does not overwrite an existing file.
        file_.reset(CreateFileW(output_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_) return TaskResult::Failed;
        const WAVEFORMATEX& format = *reinterpret_cast<const WAVEFORMATEX*>(formatBytes_.data());
        const auto formatSize = DWORD(formatBytes_.size());
        if (!WriteWavHeader(file_.get(), format, formatSize, 0)) return TaskResult::Failed;
        WavGrabberSink sink(file_.get());
        grabber_->SetCallback(&sink, 1);
        const TaskResult result = Play(*seeking, sink, seconds);
        // The grabber is a member and outlives the local sink, so its pointer to the sink is taken
        // away before the sink is destroyed.
        grabber_->SetCallback(nullptr, 1);
        // The size test keeps the RIFF size within 32 bits: with an 18-byte format at most
        // 4,294,967,249 data bytes pass. After a cancel or failure the header keeps its data size
        // of zero.
        if (result == TaskResult::Done && (sink.Failed() || sink.Bytes() > UINT32_MAX - RiffFramingBytes - formatSize ||
                                           !WriteWavHeader(file_.get(), format, formatSize, sink.Bytes()))) {
            return TaskResult::Failed;
        }
        return result;
    }

private:
    bool BuildGraph() {
        // Without a reference clock the graph runs as fast as it can instead of at playing speed.
        if (const ComPtr<IMediaFilter> clock = graph_.As<IMediaFilter>()) clock->SetSyncSource(nullptr);
        ComPtr<IBaseFilter> source;
        if (FAILED(graph_->AddSourceFilter(source_.c_str(), L"Bron", source.put()))) return false;
        const ComPtr<IBaseFilter> grabberFilter = ComPtr<IBaseFilter>::Create(SampleGrabberClass);
        const ComPtr<IBaseFilter> renderer = ComPtr<IBaseFilter>::Create(NullRendererClass);
        grabber_ = grabberFilter.As<ISampleGrabber>();
        if (!grabber_ || !renderer) return false;
        if (FAILED(graph_->AddFilter(grabberFilter.get(), L"SampleGrabber")) ||
            FAILED(graph_->AddFilter(renderer.get(), L"Null Renderer"))) {
            return false;
        }
        const ComPtr<IPin> grabberInput = FindPin(*grabberFilter.get(), PINDIR_INPUT);
        if (!grabberInput || !ConnectSamplesToGrabber(*source.get(), *grabberInput.get())) return false;
        // The null renderer discards what it gets; it is there to give the grabber's output an
        // end. Both pins take the same type, so they are joined directly, with no filter in
        // between.
        const ComPtr<IPin> grabberOutput = FindPin(*grabberFilter.get(), PINDIR_OUTPUT);
        const ComPtr<IPin> rendererInput = FindPin(*renderer.get(), PINDIR_INPUT);
        return grabberOutput && rendererInput &&
               SUCCEEDED(graph_->ConnectDirect(grabberOutput.get(), rendererInput.get(), nullptr));
    }

    // A grabber that took any sound would let a splitter hand it compressed frames, so it asks for samples: PCM,
    // and else float, for which the graph puts a decoder in between.
    bool ConnectSamplesToGrabber(IBaseFilter& source, IPin& grabberInput) {
        for (const GUID& subtype : {MEDIASUBTYPE_PCM, MEDIASUBTYPE_IEEE_FLOAT}) {
            AM_MEDIA_TYPE wanted{};
            wanted.majortype = MEDIATYPE_Audio;
            wanted.subtype = subtype;
            // The type must be set before connecting, because the grabber uses it to accept or
            // refuse what is offered to its input.
            if (SUCCEEDED(grabber_->SetMediaType(&wanted)) &&
                ConnectSourceToGrabber(*graph_.get(), source, grabberInput)) {
                return true;
            }
        }
        return false;
    }

    // PCM or float samples, as the grabber receives them; anything else would not be the samples of a WAV file.
    bool ReadFormat() {
        AM_MEDIA_TYPE type{};
        if (FAILED(grabber_->GetConnectedMediaType(&type))) return false;
        // The old PCM structure lacks the cbSize word, so 16 bytes are enough, two fewer than
        // WAVEFORMATEX.
        const bool usable = type.formattype == FORMAT_WaveFormatEx && type.pbFormat &&
                            type.cbFormat >= sizeof(WAVEFORMATEX) - sizeof(WORD);
        if (usable && HoldsSamples(type.pbFormat, type.cbFormat)) {
            WAVEFORMATEX format{};
            std::memcpy(&format, type.pbFormat, std::min<size_t>(type.cbFormat, sizeof format));
            // For PCM cbSize carries no meaning and is ignored, which gives an 18-byte block. An
            // extensible format with a cbSize of 22 gives 40 bytes. If the extra bytes are not all
            // present in the source block, formatBytes_ stays empty and the method fails.
            const DWORD extra = format.wFormatTag == WAVE_FORMAT_PCM ? 0 : format.cbSize;
            if (sizeof(WAVEFORMATEX) + extra <= type.cbFormat || extra == 0) {
                formatBytes_.assign(sizeof(WAVEFORMATEX) + extra, 0);
                if (extra == 0) format.cbSize = 0;
                std::memcpy(formatBytes_.data(), &format, sizeof format);
                std::memcpy(formatBytes_.data() + sizeof format, type.pbFormat + sizeof format, extra);
            }
        }
        // The caller of GetConnectedMediaType owns the format block, so it is released whether or
        // not the format was usable.
        ReleaseMediaTypeFormat(type);
        return !formatBytes_.empty();
    }

    // Runs the graph from the start until it completes, aborts or the task is cancelled. The
    // result starts as Failed, so an EC_ERRORABORT, which only ends the loop, is reported as a
    // failure.
    TaskResult Play(IMediaSeeking& seeking, const WavGrabberSink& sink, double seconds) {
        const ComPtr<IMediaControl> control = graph_.As<IMediaControl>();
        const ComPtr<IMediaEvent> events = graph_.As<IMediaEvent>();
        LONGLONG start = 0;
        if (!control || !events ||
            FAILED(seeking.SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning)) ||
            FAILED(control->Run())) {
            return TaskResult::Failed;
        }
        TaskResult result = TaskResult::Failed;
        for (bool running = true; running;) {
            if (task_.IsCancelled()) {
                result = TaskResult::Cancelled;
                break;
            }
            long code = 0;
            LONG_PTR first = 0;
            LONG_PTR second = 0;
            const HRESULT waited = events->GetEvent(&code, &first, &second, EventWait);
            if (waited == S_OK) {
                // GetEvent may hand out parameters that own memory, so they are freed for each
                // event, including those the loop ignores.
                events->FreeEventParams(code, first, second);
                if (code == EC_COMPLETE) result = TaskResult::Done;
                if (code == EC_USERABORT) result = TaskResult::Cancelled;
                running = code != EC_COMPLETE && code != EC_USERABORT && code != EC_ERRORABORT;
            } else if (waited == E_ABORT) {
                // Nothing happened within the wait: the graph is still busy, so let it have the processor.
                task_.Sleep(EventWait);
            }
            // Capped at 1, since the sample time can pass the duration, certainly when that is the
            // one-second substitute.
            task_.SetProgress(std::min(sink.SampleTime() / seconds, 1.0));
        }
        // Once stopped, the graph calls the sink no more.
        control->Stop();
        return result;
    }

    TaskContext& task_;
    const WideString& source_;
    const WideString& output_;
    ComPtr<IGraphBuilder> graph_;
    ComPtr<ISampleGrabber> grabber_;
    UniqueKernelHandle file_;
    std::vector<uint8_t> formatBytes_;
};

}  // namespace

TaskResult DecodeWithDirectShow(TaskContext& task, const WideString& source, const WideString& output) {
    task.SetStatusText(L"Decoderen met DirectX", 0);
    task.SetStatusText(GetFileNamePart(source), 1);
    const ComScope com;
    TaskResult result = TaskResult::Failed;
    {
        // The decoder holds COM pointers, so it lives in a block within the lifetime of com and
        // releases them before com ends.
        DirectShowDecoder decoder(task, source, output);
        result = decoder.Run();
    }
    // What a cancel or a failure left is the opener's to judge; it opens the output only after a success.
    return result;
}

}  // namespace vesk
