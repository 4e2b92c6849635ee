/*
 * Loads the FFmpeg libraries at run time and calls them through a table of function pointers, so
 * the program starts and runs without them. Instance finds the component's folder, loads the
 * libraries, fills the table and publishes it in one step; until then the table is an empty one.
 * The wrappers read the table without a lock and turn a missing function or a null argument into a
 * null, zero or negative result. The mutex guards loading and the count of open codecs, which
 * decides how many threads an encoder gets. The end of the code builds a channel remixer on the
 * same wrappers.
 */
#include "vesk/video/ffmpeg_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <new>
#include <vector>

#include "vesk/core/components.h"
#include "vesk/core/memory.h"
#include "vesk/core/path.h"

namespace vesk {

namespace {

// The library's names of our codecs; the numbers differ between its versions, the names do not.
const char* FfmpegCodecName(CodecId codec) {
    switch (codec) {
        case CodecId::Mpeg1Video:
            return "mpeg1video";
        case CodecId::Mpeg2Video:
            return "mpeg2video";
        case CodecId::H263:
            return "h263";
        case CodecId::H263Plus:
            return "h263p";
        case CodecId::Rv20:
            return "rv20";
        case CodecId::Mpeg4:
            return "mpeg4";
        case CodecId::FlashVideo:
            return "flv1";
        case CodecId::Dv:
            return "dvvideo";
        case CodecId::HuffYuv:
            return "huffyuv";
        case CodecId::H264:
            return "h264";
        case CodecId::Theora:
            return "theora";
        case CodecId::Gif:
            return "gif";
        case CodecId::Amv:
            return "amv";
        case CodecId::Vp8:
            return "vp8";
        case CodecId::Vp9:
            return "vp9";
        case CodecId::PcmS16Le:
            return "pcm_s16le";
        case CodecId::PcmBluray:
            return "pcm_bluray";
        case CodecId::AdpcmImaAmv:
            return "adpcm_ima_amv";
        case CodecId::AmrNb:
            return "amr_nb";
        case CodecId::Mp2:
            return "mp2";
        case CodecId::Mp3:
            return "mp3";
        case CodecId::Aac:
            return "aac";
        case CodecId::Ac3:
            return "ac3";
        case CodecId::Vorbis:
            return "vorbis";
        case CodecId::Wmv2:
            return "wmv2";
        case CodecId::Wmv3:
            return "wmv3";
        case CodecId::Mss2:
            return "mss2";
        case CodecId::WmaV2:
            return "wmav2";
        case CodecId::WmaVoice:
            return "wmavoice";
        case CodecId::WmaPro:
            return "wmapro";
        case CodecId::None:
            break;
    }
    // Null stands for a codec with no name here; FfmpegCodecId turns it into an empty result
    // before asking the library.
    return nullptr;
}

// The component's five libraries, in the order of loading.
constexpr std::wstring_view AvutilFile = L"avutil-52.orvik.dll";
// The avutil library comes first because the others import from it.
constexpr std::wstring_view SwscaleFile = L"swscale-2.orvik.dll";
constexpr std::wstring_view SwresampleFile = L"swresample-0.orvik.dll";
constexpr std::wstring_view AvcodecFile = L"avcodec-55.orvik.dll";
constexpr std::wstring_view AvformatFile = L"avformat-55.orvik.dll";

// Each finds its siblings in the component's folder.
HMODULE LoadBeside(const WideString& folder, std::wstring_view file) {
    // The altered search path makes Windows look for a library's imports in that library's own
    // folder instead of the program's. A failed load gives null, which Load and Resolve both
    // accept.
    return LoadLibraryExW(JoinPath(folder, WideString(file)).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Looks a function up by name and tries the older name only when the first is absent. The slot
// ends null when the module did not load or exports neither name, so a missing function is found
// out when it is called, not when it is loaded.
template <class Function>
void Resolve(Function& slot, HMODULE module, const char* name, const char* olderName = nullptr) {
    // GetProcAddress returns a generic function type unrelated to the slot's; the step through
    // void* makes the conversion explicit.
    slot = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
    if (!slot && module && olderName)
        slot = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, olderName)));
}

// The lock manager of the library's older versions, which newer ones do without.
using LockManager = int (*)(void** mutex, int operation);
using RegisterLockManagerFunction = int (*)(LockManager manager);
using RegisterAllFunction = void (*)();

}  // namespace

// The entry points, typed by the library's own declarations.
struct FfmpegLibrary::Entries {
    // Only the types of the declarations are taken here, so nothing links against the libraries. A
    // null slot means that the function is missing, and each wrapper tests its slot before the
    // call.
    decltype(&av_guess_format) guessFormat = nullptr;
    decltype(&avformat_alloc_context) allocFormat = nullptr;
    decltype(&avformat_alloc_output_context2) allocOutput = nullptr;
    decltype(&avformat_free_context) freeContext = nullptr;
    decltype(&avformat_new_stream) newStream = nullptr;
    decltype(&avformat_write_header) writeHeader = nullptr;
    decltype(&av_write_frame) writeFrame = nullptr;
    decltype(&av_interleaved_write_frame) interleavedWrite = nullptr;
    decltype(&av_write_trailer) writeTrailer = nullptr;
    decltype(&avio_open) ioOpen = nullptr;
    decltype(&avio_close) ioClose = nullptr;
    decltype(&avio_alloc_context) allocIo = nullptr;
    decltype(&avio_context_free) freeIo = nullptr;
    decltype(&avcodec_descriptor_get_by_name) descriptorByName = nullptr;
    decltype(&avcodec_find_encoder) findEncoder = nullptr;
    decltype(&avcodec_alloc_context3) allocCodec = nullptr;
    decltype(&avcodec_open2) openCodec = nullptr;
    decltype(&avcodec_is_open) isOpen = nullptr;
    decltype(&avcodec_free_context) freeCodec = nullptr;
    decltype(&avcodec_send_frame) sendFrame = nullptr;
    decltype(&avcodec_receive_packet) receivePacket = nullptr;
    decltype(&av_packet_alloc) allocPacket = nullptr;
    decltype(&av_packet_unref) unrefPacket = nullptr;
    decltype(&av_packet_free) freePacket = nullptr;
    decltype(&av_frame_alloc) allocFrame = nullptr;
    decltype(&av_frame_free) freeFrame = nullptr;
    decltype(&av_frame_get_buffer) frameBuffer = nullptr;
    decltype(&av_frame_make_writable) makeWritable = nullptr;
    decltype(&av_image_get_buffer_size) imageSize = nullptr;
    decltype(&av_image_fill_arrays) imageFill = nullptr;
    decltype(&sws_getContext) swsContext = nullptr;
    decltype(&sws_freeContext) swsFree = nullptr;
    decltype(&sws_scale) swsScale = nullptr;
    decltype(&swr_alloc) swrAlloc = nullptr;
    decltype(&swr_alloc_set_opts2) swrAllocSetOpts = nullptr;
    decltype(&swr_init) swrInit = nullptr;
    decltype(&swr_convert) swrConvert = nullptr;
    decltype(&swr_free) swrFree = nullptr;
    decltype(&av_malloc) malloc = nullptr;
    decltype(&av_free) free = nullptr;
    decltype(&av_freep) freep = nullptr;
    decltype(&av_samples_alloc) samplesAlloc = nullptr;
    decltype(&av_get_alt_sample_fmt) altSampleFormat = nullptr;
    decltype(&av_channel_layout_default) defaultLayout = nullptr;
    decltype(&av_channel_layout_from_mask) layoutFromMask = nullptr;
    decltype(&av_get_bytes_per_sample) bytesPerSample = nullptr;
    decltype(&av_rescale_q) rescaleQ = nullptr;
    decltype(&av_d2q) d2q = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    decltype(&av_log_set_level) logLevel = nullptr;
};

namespace {
// The table of a binding that has loaded nothing: every entry missing.
constinit const FfmpegLibrary::Entries NoEntries;
}  // namespace

// Pointing at the empty table instead of null lets the wrappers read a slot without first asking
// whether anything has loaded.
FfmpegLibrary::FfmpegLibrary() : table_(&NoEntries) {}

// Marking the component as found while nothing is loaded makes the test in Instance fail for good,
// so this binding never tries to load.
FfmpegLibrary::FfmpegLibrary(NeverLoads) : componentFound_(true), table_(&NoEntries) {}

// The modules stay loaded for the life of the process.
FfmpegLibrary::~FfmpegLibrary() = default;

// Gives the one shared binding without loading anything; Instance adds the loading. The
// initialiser of a local static runs once even when several threads arrive together.
FfmpegLibrary& FfmpegLibrary::Binding() {
    // Never destroyed: threads that end after the program's exit may still call it.
    static FfmpegLibrary* const library = [] {
        // An exception leaving the initialiser would leave the static unset, and the next call
        // would run it again. Catching it here settles the binding once.
        try {
            return new FfmpegLibrary();
        } catch (const std::bad_alloc&) {
            // Without room for the binding every operation fails, as without the component. The stand-in lives in
            // static storage and, like the binding, is never destroyed.
            ReportAllocationFailure();
            // Placement new needs storage with the class's alignment, which a plain byte array
            // does not promise.
            alignas(FfmpegLibrary) static unsigned char storage[sizeof(FfmpegLibrary)];
            return new (storage) FfmpegLibrary(NeverLoads{});
        }
    }();
    return *library;
}

// The lock makes threads that arrive together wait for a single load, so that none of them gets
// the binding half loaded. Three outcomes are possible: loaded, found but unusable, which is
// final, and not installed, which is tried again at the next call.
FfmpegLibrary& FfmpegLibrary::Instance() {
    FfmpegLibrary& library = Binding();
    const std::scoped_lock lock(library.mutex_);
    // Libraries that were there and did not load stay as they are. A component that was not installed is looked for
    // again, so that a film exported right after the video component was installed needs no restart of the program.
    // Such a binding has loaded nothing, so its table is still the empty one, which Load replaces in one step.
    if (!library.loaded_ && !library.componentFound_) library.Load();
    return library;
}

// This binding has a table and a codec count of its own, apart from the shared one. Load is tried
// once and its outcome is not reported here: the object comes back even when nothing loaded, and
// its operations then fail.
std::unique_ptr<FfmpegLibrary> FfmpegLibrary::LoadSeparately() {
    std::unique_ptr<FfmpegLibrary> library(new FfmpegLibrary());
    library->Load();
    return library;
}

// Each early return leaves the empty table in place, so a partial load is never visible to the
// wrappers.
void FfmpegLibrary::Load() {
    // Runs only while nothing is loaded: the handles are clear and the table is the empty one.
    // Installing is the caller's business (EnsureFfmpegComponent); without the component every operation fails.
    const std::optional<WideString> component = GetComponentPath(ComponentId);
    // Set before the libraries are tried, so that a component that is present but fails to load is
    // not tried again by Instance.
    componentFound_ = component.has_value();
    if (!component) return;
    const WideString folder = GetFolderPart(*component);
    avutil_ = LoadBeside(folder, AvutilFile);
    swscale_ = LoadBeside(folder, SwscaleFile);
    swresample_ = LoadBeside(folder, SwresampleFile);
    avcodec_ = LoadBeside(folder, AvcodecFile);
    avformat_ = LoadBeside(folder, AvformatFile);
    // The resampler is not needed for writing; without it only remixing falls back to plain mixing.
    if (!avformat_ || !avcodec_ || !avutil_ || !swscale_) return;
    // Allocated without exceptions: when there is no room, loaded_ stays false while
    // componentFound_ is already true, so the wrappers keep failing and no later call repeats the
    // load.
    auto entries = std::unique_ptr<Entries>(new (std::nothrow) Entries());
    if (!entries) {
        ReportAllocationFailure();
        return;
    }
    ResolveEntries(*entries);
    // Older versions find no format or codec until this has run, so it comes before the table is
    // published. Newer versions register by themselves and no longer export it, hence the lookup
    // by name instead of a slot.
    if (const auto registerAll = reinterpret_cast<RegisterAllFunction>(
            reinterpret_cast<void*>(GetProcAddress(avformat_, "av_register_all"))))
        registerAll();
    RegisterLockManager();
    // The library's reports would go to a console that the program does not have.
    if (entries->logLevel) entries->logLevel(AV_LOG_QUIET);
    // Other threads read the table without the lock: they see it whole or not at all.
    ownedTable_ = std::move(entries);
    // The release order makes the filled slots visible to a thread that reads the new pointer. The
    // loaded flag follows the table, so that it is never set while the empty table is still in
    // place.
    table_.store(ownedTable_.get(), std::memory_order_release);
    loaded_.store(true, std::memory_order_release);
}

// A name that a version lacks only empties its own slot; the load goes on, and just the operations
// that need that function fail.
void FfmpegLibrary::ResolveEntries(Entries& e) {
    Resolve(e.guessFormat, avformat_, "av_guess_format", "guess_format");
    Resolve(e.allocFormat, avformat_, "avformat_alloc_context", "av_alloc_format_context");
    Resolve(e.allocOutput, avformat_, "avformat_alloc_output_context2");
    Resolve(e.freeContext, avformat_, "avformat_free_context");
    Resolve(e.newStream, avformat_, "avformat_new_stream");
    Resolve(e.writeHeader, avformat_, "avformat_write_header");
    Resolve(e.writeFrame, avformat_, "av_write_frame");
    Resolve(e.interleavedWrite, avformat_, "av_interleaved_write_frame");
    Resolve(e.writeTrailer, avformat_, "av_write_trailer");
    Resolve(e.ioOpen, avformat_, "avio_open");
    Resolve(e.ioClose, avformat_, "avio_close");
    Resolve(e.allocIo, avformat_, "avio_alloc_context");
    Resolve(e.freeIo, avformat_, "avio_context_free");
    Resolve(e.descriptorByName, avcodec_, "avcodec_descriptor_get_by_name");
    Resolve(e.findEncoder, avcodec_, "avcodec_find_encoder");
    Resolve(e.allocCodec, avcodec_, "avcodec_alloc_context3");
    Resolve(e.openCodec, avcodec_, "avcodec_open2");
    Resolve(e.isOpen, avcodec_, "avcodec_is_open");
    Resolve(e.freeCodec, avcodec_, "avcodec_free_context");
    Resolve(e.sendFrame, avcodec_, "avcodec_send_frame");
    Resolve(e.receivePacket, avcodec_, "avcodec_receive_packet");
    Resolve(e.allocPacket, avcodec_, "av_packet_alloc");
    Resolve(e.unrefPacket, avcodec_, "av_packet_unref");
    Resolve(e.freePacket, avcodec_, "av_packet_free");
    Resolve(e.allocFrame, avutil_, "av_frame_alloc");
    Resolve(e.freeFrame, avutil_, "av_frame_free");
    Resolve(e.frameBuffer, avutil_, "av_frame_get_buffer");
    Resolve(e.makeWritable, avutil_, "av_frame_make_writable");
    Resolve(e.imageSize, avutil_, "av_image_get_buffer_size");
    Resolve(e.imageFill, avutil_, "av_image_fill_arrays");
    Resolve(e.swsContext, swscale_, "sws_getContext");
    Resolve(e.swsFree, swscale_, "sws_freeContext");
    Resolve(e.swsScale, swscale_, "sws_scale");
    // The resampler's module may be null here. Its slots then stay empty, and MakeRemixer gives no
    // remixer.
    Resolve(e.swrAlloc, swresample_, "swr_alloc");
    Resolve(e.swrAllocSetOpts, swresample_, "swr_alloc_set_opts2");
    Resolve(e.swrInit, swresample_, "swr_init");
    Resolve(e.swrConvert, swresample_, "swr_convert");
    Resolve(e.swrFree, swresample_, "swr_free");
    Resolve(e.malloc, avutil_, "av_malloc");
    Resolve(e.free, avutil_, "av_free");
    Resolve(e.freep, avutil_, "av_freep");
    Resolve(e.samplesAlloc, avutil_, "av_samples_alloc");
    Resolve(e.altSampleFormat, avutil_, "av_get_alt_sample_fmt");
    // These two exist only in versions with the newer channel layouts. Without them
    // DefaultChannelLayout answers -1 and SwrAllocSetOpts gives null.
    Resolve(e.defaultLayout, avutil_, "av_channel_layout_default");
    Resolve(e.layoutFromMask, avutil_, "av_channel_layout_from_mask");
    Resolve(e.bytesPerSample, avutil_, "av_get_bytes_per_sample");
    Resolve(e.rescaleQ, avutil_, "av_rescale_q");
    Resolve(e.d2q, avutil_, "av_d2q");
    Resolve(e.dictSet, avutil_, "av_dict_set");
    Resolve(e.dictFree, avutil_, "av_dict_free");
    Resolve(e.logLevel, avutil_, "av_log_set_level");
}

// The callback must be in place before codecs are opened on several threads, since older versions
// guard their opening and closing with it.
void FfmpegLibrary::RegisterLockManager() {
    if (const auto registerManager = reinterpret_cast<RegisterLockManagerFunction>(
            reinterpret_cast<void*>(GetProcAddress(avcodec_, "av_lockmgr_register"))))
        registerManager(&FfmpegLockCallback);
}

// One function serves the whole life of a lock, chosen by the operation: 0 creates it, 1 enters
// it, 2 leaves it and 3 destroys it. The slot belongs to the library and holds the pointer between
// calls. The answer is 0, success to the library, in each case, including an unknown operation.
int FfmpegLockCallback(void** mutex, int operation) {
    if (!mutex) return 0;
    auto* section = static_cast<CRITICAL_SECTION*>(*mutex);
    switch (operation) {
        case 0:
            // Without memory the slot stays empty and the library takes no lock; the other operations skip it.
            section = new (std::nothrow) CRITICAL_SECTION;
            // The section is initialised before the slot receives it, so the library never holds
            // one that cannot be entered.
            if (section) InitializeCriticalSection(section);
            *mutex = section;
            break;
        case 1:
            if (section) EnterCriticalSection(section);
            break;
        case 2:
            if (section) LeaveCriticalSection(section);
            break;
        case 3:
            if (section) {
                // The system's part of the section goes before its memory. Clearing the slot
                // afterwards makes a second destroy, or a late enter or leave, do nothing.
                DeleteCriticalSection(section);
                delete section;
                *mutex = nullptr;
            }
            break;
        default:
            break;
    }
    return 0;
}

// Goes from our codec to a name and from the name to the number used by the loaded library;
// FlashVideo, for example, is looked up as "flv1". The result is empty for a codec without a name,
// for a name the library does not know, and while nothing is loaded.
std::optional<int> FfmpegLibrary::FfmpegCodecId(CodecId codec) {
    const Entries& e = Table();
    const char* name = FfmpegCodecName(codec);
    if (!name || !e.descriptorByName) return std::nullopt;
    const AVCodecDescriptor* descriptor = e.descriptorByName(name);
    return descriptor ? std::optional<int>(descriptor->id) : std::nullopt;
}

// Knowing a codec is not enough: the library describes codecs that it can only decode, so the
// encoder itself is looked up too.
bool FfmpegLibrary::HasEncoder(CodecId codec) {
    const std::optional<int> id = FfmpegCodecId(codec);
    return id && FindEncoder(*id) != nullptr;
}

// Gathers the machine's state for the overload below. The priority is that of the calling thread,
// so the answer can differ with the thread that asks.
int32_t FfmpegLibrary::EncoderThreadCount(CodecId codec) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return EncoderThreadCount(codec, AvailableMemory(), static_cast<int32_t>(system.dwNumberOfProcessors),
                              OpenCodecCount(), GetThreadPriority(GetCurrentThread()));
}

// Shares the processors among the codecs already open. With 8 processors and enough memory, a
// threaded codec gets 8 when none is open. With one open it gets 7, or 4 from a thread below
// normal priority. With two or more open it gets 4, or from such a thread only the least: 2 for
// MPEG-4 and 1 for the others.
int32_t FfmpegLibrary::EncoderThreadCount(CodecId codec, size_t availableMemory, int32_t processors, int32_t openCodecs,
                                          int threadPriority) {
    // 700 MiB; the shift by 20 turns mebibytes into bytes.
    constexpr size_t EnoughMemory = size_t{700} << 20;
    const bool threaded = codec == CodecId::Mpeg1Video || codec == CodecId::Mpeg2Video || codec == CodecId::Mpeg4 ||
                          codec == CodecId::H263Plus;
    if (availableMemory < EnoughMemory || !threaded) return 1;
    const int32_t n = std::max(processors, 1);
    if (openCodecs <= 0) return n;
    // The least matters on small machines: with one processor and one codec open, n - 1 is 0,
    // which becomes 2 for MPEG-4 and 1 for the others.
    const int32_t least = codec == CodecId::Mpeg4 ? 2 : 1;
    if (openCodecs == 1) return std::max(threadPriority >= 0 ? n - 1 : n / 2, least);
    return threadPriority < 0 ? least : std::max(n / 2, least);
}

// The format may be named, or guessed from the file name's extension; the null is the MIME type.
// The result belongs to the library and must not be freed.
const AVOutputFormat* FfmpegLibrary::GuessFormat(const char* shortName, const char* fileName) {
    const Entries& e = Table();
    return e.guessFormat ? e.guessFormat(shortName, fileName, nullptr) : nullptr;
}

AVFormatContext* FfmpegLibrary::AllocFormatContext() {
    const Entries& e = Table();
    return e.allocFormat ? e.allocFormat() : nullptr;
}

// The context comes back through a pointer, and a negative result means that there is none to
// free. A context that is returned goes to FreeContext.
AVFormatContext* FfmpegLibrary::AllocOutputContext(const char* formatName) {
    const Entries& e = Table();
    AVFormatContext* context = nullptr;
    if (!e.allocOutput || e.allocOutput(&context, nullptr, formatName, nullptr) < 0) return nullptr;
    return context;
}

void FfmpegLibrary::FreeContext(AVFormatContext* context) {
    const Entries& e = Table();
    if (context && e.freeContext) e.freeContext(context);
}

// The stream belongs to the format context and is freed with it, so there is no wrapper for
// freeing one.
AVStream* FfmpegLibrary::NewStream(AVFormatContext* context, int id) {
    const Entries& e = Table();
    AVStream* stream = context && e.newStream ? e.newStream(context, nullptr) : nullptr;
    if (stream) stream->id = id;
    return stream;
}

// The -1 for a null context or a missing function is negative like the library's own errors, so
// one test for less than zero covers both. The library leaves in the options those it did not use,
// and the caller still frees them.
int FfmpegLibrary::WriteHeader(AVFormatContext* context, AVDictionary** options) {
    const Entries& e = Table();
    return context && e.writeHeader ? e.writeHeader(context, options) : -1;
}

// Writes the packet at once, so the caller must bring the packets of different streams in the
// right order.
int FfmpegLibrary::WriteFrame(AVFormatContext* context, AVPacket* packet) {
    const Entries& e = Table();
    return context && e.writeFrame ? e.writeFrame(context, packet) : -1;
}

// Holds packets back until the streams can be written in order of decoding time. The library takes
// over the packet's reference, so the caller finds the packet blank afterwards.
int FfmpegLibrary::InterleavedWriteFrame(AVFormatContext* context, AVPacket* packet) {
    const Entries& e = Table();
    return context && e.interleavedWrite ? e.interleavedWrite(context, packet) : -1;
}

int FfmpegLibrary::WriteTrailer(AVFormatContext* context) {
    const Entries& e = Table();
    return context && e.writeTrailer ? e.writeTrailer(context) : -1;
}

int FfmpegLibrary::IoOpen(AVIOContext** context, const char* fileName) {
    const Entries& e = Table();
    return context && fileName && e.ioOpen ? e.ioOpen(context, fileName, AVIO_FLAG_WRITE) : -1;
}

// For contexts from IoOpen only; one from AllocIoContext has no file behind it and goes to
// FreeIoContext.
int FfmpegLibrary::IoClose(AVIOContext* context) {
    const Entries& e = Table();
    return context && e.ioClose ? e.ioClose(context) : -1;
}

// Lets a file be written through callbacks instead of a name. The buffer must come from Malloc,
// because the library may free it and put another in its place.
AVIOContext* FfmpegLibrary::AllocIoContext(unsigned char* buffer, int size, void* opaque,
                                           int (*write)(void*, const uint8_t*, int),
                                           int64_t (*seek)(void*, int64_t, int)) {
    const Entries& e = Table();
    // The write callback's data pointer is const from version 61 of the library on.
    using Write = int (*)(void*, uint8_t*, int);
    // The 1 opens the context for writing, and the null after the opaque pointer says that there
    // is no read callback.
    return e.allocIo ? e.allocIo(buffer, size, 1, opaque, nullptr, reinterpret_cast<Write>(write), seek) : nullptr;
}

// Frees the context but not its buffer, which the caller has to take from the context and free
// first.
void FfmpegLibrary::FreeIoContext(AVIOContext*& context) {
    const Entries& e = Table();
    if (context && e.freeIo) e.freeIo(&context);
    context = nullptr;
}

// The number must come from FfmpegCodecId of the same binding, since the enum's values can differ
// between versions.
const AVCodec* FfmpegLibrary::FindEncoder(int codecId) {
    const Entries& e = Table();
    return e.findEncoder ? e.findEncoder(static_cast<AVCodecID>(codecId)) : nullptr;
}

AVCodecContext* FfmpegLibrary::AllocCodecContext(const AVCodec* codec) {
    const Entries& e = Table();
    return e.allocCodec ? e.allocCodec(codec) : nullptr;
}

// The library call runs outside the lock, which covers only the counter, so a slow opening does
// not hold up other threads. Only a codec that opened is counted, to match what CloseCodec takes
// back.
int FfmpegLibrary::OpenCodec(AVCodecContext* context, const AVCodec* codec, AVDictionary** options) {
    const Entries& e = Table();
    if (!context || !e.openCodec) return -1;
    const int result = e.openCodec(context, codec, options);
    if (result >= 0) {
        const std::scoped_lock lock(mutex_);
        ++openCodecs_;
    }
    return result;
}

// Changes the shared binding's count without causing a load, as Instance would. A positive change
// makes EncoderThreadCount more sparing for the codecs that follow.
void FfmpegLibrary::CountOpenCodecs(int32_t change) {
    FfmpegLibrary& library = Binding();
    const std::scoped_lock lock(library.mutex_);
    library.openCodecs_ += change;
}

// Also takes a context that never opened: it is freed without lowering the count, because
// OpenCodec did not raise it. The question has to come before the freeing, since the answer is
// read from the context.
int FfmpegLibrary::CloseCodec(AVCodecContext*& context) {
    const Entries& e = Table();
    if (!context || !e.freeCodec) return -1;
    if (e.isOpen && e.isOpen(context) > 0) {
        const std::scoped_lock lock(mutex_);
        --openCodecs_;
    }
    e.freeCodec(&context);
    context = nullptr;
    return 0;
}

AVFrame* FfmpegLibrary::AllocFrame() {
    const Entries& e = Table();
    return e.allocFrame ? e.allocFrame() : nullptr;
}

// Takes the caller's pointer by reference and leaves it null whether or not the library could free
// the frame, so a repeated call does nothing.
void FfmpegLibrary::FreeFrame(AVFrame*& frame) {
    const Entries& e = Table();
    if (frame && e.freeFrame) e.freeFrame(&frame);
    frame = nullptr;
}

// The frame must already have its format and its picture size, or its sample count and channel
// layout, as the library works out the size from them. The 0 lets it choose the alignment.
int FfmpegLibrary::AllocFrameBuffer(AVFrame* frame) {
    const Entries& e = Table();
    return frame && e.frameBuffer ? e.frameBuffer(frame, 0) : -1;
}

// An encoder may still hold a reference to the data of the frame sent last. The library then gives
// the frame a buffer of its own, so that filling it again does not alter sound or pictures still
// waiting to be encoded.
int FfmpegLibrary::MakeFrameWritable(AVFrame* frame) {
    const Entries& e = Table();
    return frame && e.makeWritable ? e.makeWritable(frame) : -1;
}

// A null frame is let through on purpose: it tells the encoder that the input has ended and that
// it should give out what it still holds.
int FfmpegLibrary::SendFrame(AVCodecContext* context, const AVFrame* frame) {
    const Entries& e = Table();
    return context && e.sendFrame ? e.sendFrame(context, frame) : -1;
}

// The library's codes for "needs more input" and "ended" pass through unchanged. The -1 equals
// neither, so a loop that waits for one of them sees a failure instead.
int FfmpegLibrary::ReceivePacket(AVCodecContext* context, AVPacket* packet) {
    const Entries& e = Table();
    return context && packet && e.receivePacket ? e.receivePacket(context, packet) : -1;
}

// The alignment of 1 means rows without padding: 5 by 2 pixels of 24 bits take 15 bytes a row and
// 30 in all.
int FfmpegLibrary::PictureSize(int pixelFormat, int width, int height) {
    const Entries& e = Table();
    return e.imageSize ? e.imageSize(static_cast<AVPixelFormat>(pixelFormat), width, height, 1) : -1;
}

// Only sets the plane pointers and strides into the buffer and copies nothing, so the buffer must
// outlive the picture's use. The alignment has to be the one in PictureSize, or the rows would run
// past a buffer of that size.
int FfmpegLibrary::PictureFill(AVFrame* picture, const uint8_t* buffer, int pixelFormat, int width, int height) {
    const Entries& e = Table();
    if (!picture || !e.imageFill) return -1;
    return e.imageFill(picture->data, picture->linesize, buffer, static_cast<AVPixelFormat>(pixelFormat), width, height,
                       1);
}

AVPacket* FfmpegLibrary::AllocPacket() {
    const Entries& e = Table();
    return e.allocPacket ? e.allocPacket() : nullptr;
}

// Drops the packet's data but keeps the packet, which can then receive the next one.
void FfmpegLibrary::UnrefPacket(AVPacket* packet) {
    const Entries& e = Table();
    if (packet && e.unrefPacket) e.unrefPacket(packet);
}

void FfmpegLibrary::FreePacket(AVPacket*& packet) {
    const Entries& e = Table();
    if (packet && e.freePacket) e.freePacket(&packet);
    packet = nullptr;
}

SwsContext* FfmpegLibrary::ScaleContext(int sourceWidth, int sourceHeight, int sourceFormat, int width, int height,
                                        int format, int flags) {
    const Entries& e = Table();
    if (!e.swsContext) return nullptr;
    return e.swsContext(sourceWidth, sourceHeight, static_cast<AVPixelFormat>(sourceFormat), width, height,
                        static_cast<AVPixelFormat>(format), flags, nullptr, nullptr, nullptr);
}

void FfmpegLibrary::FreeScaleContext(SwsContext* context) {
    const Entries& e = Table();
    if (context && e.swsFree) e.swsFree(context);
}

// Only the first plane is checked, because packed formats have no others. The rows are taken from
// the top of the source, row 0.
int FfmpegLibrary::Scale(SwsContext* context, const uint8_t* const sourcePlanes[], const int sourceStrides[], int rows,
                         uint8_t* const planes[], const int strides[]) {
    const Entries& e = Table();
    if (!context || !sourcePlanes || !sourceStrides || !planes || !strides || !sourcePlanes[0] || !planes[0] ||
        !e.swsScale)
        return -1;
    return e.swsScale(context, sourcePlanes, sourceStrides, 0, rows, planes, strides);
}

SwrContext* FfmpegLibrary::SwrAlloc() {
    const Entries& e = Table();
    return e.swrAlloc ? e.swrAlloc() : nullptr;
}

// Older-style masks are turned into the layouts that the library now takes. A null context makes
// it allocate a new one, and the result needs SwrInit before it converts anything.
SwrContext* FfmpegLibrary::SwrAllocSetOpts(SwrContext* context, uint64_t outLayout, int outFormat, int outRate,
                                           uint64_t inLayout, int inFormat, int inRate) {
    const Entries& e = Table();
    if (!e.swrAllocSetOpts || !e.layoutFromMask) return nullptr;
    AVChannelLayout out{}, in{};
    if (e.layoutFromMask(&out, outLayout) < 0 || e.layoutFromMask(&in, inLayout) < 0) return nullptr;
    if (e.swrAllocSetOpts(&context, &out, static_cast<AVSampleFormat>(outFormat), outRate, &in,
                          static_cast<AVSampleFormat>(inFormat), inRate, 0, nullptr) < 0)
        return nullptr;
    return context;
}

int FfmpegLibrary::SwrInit(SwrContext* context) {
    const Entries& e = Table();
    return context && e.swrInit ? e.swrInit(context) : -1;
}

// Both counts are samples for each channel, as is the result, not single values across channels.
int FfmpegLibrary::SwrConvert(SwrContext* context, uint8_t** out, int outCount, const uint8_t** in, int inCount) {
    const Entries& e = Table();
    return context && e.swrConvert ? e.swrConvert(context, out, outCount, in, inCount) : -1;
}

// Takes the address because the library clears the pointer, which makes a second call harmless.
void FfmpegLibrary::SwrFree(SwrContext** context) {
    const Entries& e = Table();
    if (context && *context && e.swrFree) e.swrFree(context);
}

// Memory from here must go back through Free or Freep; the program's own free or delete does not
// match the library's allocator.
void* FfmpegLibrary::Malloc(size_t size) {
    const Entries& e = Table();
    return e.malloc ? e.malloc(size) : nullptr;
}

void FfmpegLibrary::Free(void* block) {
    const Entries& e = Table();
    if (block && e.free) e.free(block);
}

// The slot is the address of the pointer, not the block itself; the library frees what it points
// to and then clears it. The void type hides a mix-up of the two from the compiler.
void FfmpegLibrary::Freep(void* slot) {
    const Entries& e = Table();
    if (slot && e.freep) e.freep(slot);
}

// The planes share one block, so freeing the first pointer releases them all. The alignment of 1
// leaves no padding.
int FfmpegLibrary::SamplesAlloc(uint8_t** planes, int* lineSize, int channels, int samples, int sampleFormat) {
    const Entries& e = Table();
    if (!planes || !e.samplesAlloc) return -1;
    return e.samplesAlloc(planes, lineSize, channels, samples, static_cast<AVSampleFormat>(sampleFormat), 1);
}

// The 0 asks for the interleaved form: planar float gives packed float, and a packed format gives
// itself.
int FfmpegLibrary::AltSampleFormat(int sampleFormat) {
    const Entries& e = Table();
    return e.altSampleFormat ? e.altSampleFormat(static_cast<AVSampleFormat>(sampleFormat), 0) : AV_SAMPLE_FMT_NONE;
}

// Only a layout that a mask can express is returned; 2 channels give 3, front left and front
// right. The -1 otherwise lets callers test for a value above zero.
int64_t FfmpegLibrary::DefaultChannelLayout(int channels) {
    const Entries& e = Table();
    if (!e.defaultLayout) return -1;
    AVChannelLayout layout{};
    e.defaultLayout(&layout, channels);
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? int64_t(layout.u.mask) : -1;
}

// Counts the speakers in a mask, so 3 gives 2. The 0 for a mask the library rejects makes
// MakeRemixer give up.
int FfmpegLibrary::ChannelLayoutChannels(uint64_t layout) {
    const Entries& e = Table();
    AVChannelLayout described{};
    if (!e.layoutFromMask || e.layoutFromMask(&described, layout) < 0) return 0;
    return described.nb_channels;
}

int FfmpegLibrary::BitsPerSample(int sampleFormat) {
    const Entries& e = Table();
    return e.bytesPerSample ? e.bytesPerSample(static_cast<AVSampleFormat>(sampleFormat)) * 8 : 0;
}

// Moves a time from one clock to another, rounding to the nearest tick: 24000 in units of 1/48000
// is 500 in units of 1/1000.
int64_t FfmpegLibrary::RescaleQ(int64_t value, FfmpegRational from, FfmpegRational to) {
    const Entries& e = Table();
    return e.rescaleQ ? e.rescaleQ(value, {from.num, from.den}, {to.num, to.den}) : 0;
}

// The maximum bounds both the numerator and the denominator. Without the function the result is
// 0/1, whose denominator can still be divided by.
FfmpegRational FfmpegLibrary::D2Q(double value, int maximum) {
    const Entries& e = Table();
    if (!e.d2q) return {0, 1};
    const AVRational q = e.d2q(value, maximum);
    return {q.num, q.den};
}

// Copies the key and the value, so temporary strings may be passed, and creates the dictionary
// when the pointer is null. The flags of 0 let a new value replace an old one.
int FfmpegLibrary::DictSet(AVDictionary** dictionary, const char* key, const char* value) {
    const Entries& e = Table();
    return dictionary && e.dictSet ? e.dictSet(dictionary, key, value, 0) : -1;
}

void FfmpegLibrary::DictFree(AVDictionary** dictionary) {
    const Entries& e = Table();
    if (dictionary && *dictionary && e.dictFree) e.dictFree(dictionary);
}

namespace {

// Interleaved floats from one layout to another at one rate.
class FfmpegChannelRemixer final : public ChannelRemixer {
public:
    // Takes over the context, which the destructor frees; the caller must not free it after a
    // successful construction.
    FfmpegChannelRemixer(SwrContext* context, int outChannels) : context_(context), outChannels_(outChannels) {}
    ~FfmpegChannelRemixer() override { FfmpegLibrary::Instance().SwrFree(&context_); }

    // The resampler writes into a buffer of its own, so that a failed or short conversion leaves the output as it was.
    bool Remix(const float* input, int frames, float* output) override {
        if (frames <= 0 || outChannels_ <= 0) return false;
        const size_t count = size_t(frames) * size_t(outChannels_);
        // The buffer only grows, so blocks of similar length do not allocate again.
        if (scratch_.size() < count && !ResizeGuarded(scratch_, count)) return false;
        const auto* in = reinterpret_cast<const uint8_t*>(input);
        auto* out = reinterpret_cast<uint8_t*>(scratch_.data());
        // Interleaved sound is a single plane, hence the address of one pointer on each side. Both
        // sides have the same rate, so as many frames must come out as went in, and any other
        // count is a failure.
        if (FfmpegLibrary::Instance().SwrConvert(context_, &out, frames, &in, frames) != frames) return false;
        std::copy_n(scratch_.data(), count, output);
        return true;
    }

private:
    SwrContext* context_;
    int outChannels_;
    std::vector<float> scratch_;
};

// Builds a remixer for one pair of layouts, or gives null when the resampler is missing, rejects a
// layout or finds no memory; nothing is leaked on those paths.
std::unique_ptr<ChannelRemixer> MakeRemixer(uint64_t fromLayout, uint64_t toLayout, int sampleRate) {
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    SwrContext* context = library.SwrAllocSetOpts(nullptr, toLayout, AV_SAMPLE_FMT_FLT, sampleRate, fromLayout,
                                                  AV_SAMPLE_FMT_FLT, sampleRate);
    if (!context) return nullptr;
    if (library.SwrInit(context) < 0) {
        library.SwrFree(&context);
        return nullptr;
    }
    // The remixer frees the context it is given; until one holds it, it is freed here, and only once.
    const int outChannels = library.ChannelLayoutChannels(toLayout);
    std::unique_ptr<FfmpegChannelRemixer> remixer;
    // The allocation does not throw, so a failure reaches the line below, which frees the context
    // that no remixer took.
    if (outChannels > 0) remixer.reset(new (std::nothrow) FfmpegChannelRemixer(context, outChannels));
    if (!remixer) library.SwrFree(&context);
    return remixer;
}

}  // namespace

// Handing out the factory loads nothing; the library is first looked for when a remixer is made.
ChannelRemixerFactory FfmpegChannelRemixers() {
    return &MakeRemixer;
}

bool FfmpegHasEncoder(CodecId codec) {
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    return library.IsLoaded() && library.HasEncoder(codec);
}

// Installs the component only when it is absent, and loads nothing itself. A binding that had not
// found the component looks again at its next Instance call, so this should come before the
// library is used.
bool EnsureFfmpegComponent(TaskContext& task, WideString* path) {
    if (!GetComponentPath(FfmpegLibrary::ComponentId) &&
        UpdateComponent(task, FfmpegLibrary::ComponentId, FfmpegLibrary::ComponentName) != TaskResult::Done)
        return false;
    // The path is asked for again because the component may have been installed just above.
    if (path) *path = GetComponentPath(FfmpegLibrary::ComponentId).value_or(WideString());
    return true;
}

}  // namespace vesk
