// A recording stand-in for the Windows Media Format runtime: every object answers the few methods that the writer
// calls, each of which appends a line to the log, and E_NOTIMPL in every other slot. WriteSample appends a line to
// the file that the file sink opened, so that the writer finds a file to put in place.
#include <windows.h>
#include <wmsdkidl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Collects one line for each logged call, in the order they arrive, until StandInCalls takes them.
// Like the settings below, it belongs to the whole process and not to a writer, so whatever one
// run leaves here is still there for the next.
std::string calls;
// Negative sets no limit, zero fails every write, and a positive count falls by one with each
// write let through. It then stays at zero, so after 2 the third write fails and so do all that
// follow, until a new count is set.
int writesBeforeFailure = -1;
HRESULT writeAnswer = S_OK;
std::vector<unsigned char> lastSample;
// A bare pointer without a reference of its own: the callback has to stay alive until Unadvise
// clears this.
IWMStatusCallback* statusCallback = nullptr;
std::wstring filePath;

void Log(const std::string& line) {
    calls += line;
    calls += '\n';
}

// Keeps the low byte of each character, which is enough for plain ASCII names; null gives an empty
// string.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += char(*text);
    return out;
}

enum class Kind {
    FileSink,
    Register,
    Writer,
    Advanced,
    Header,
    Manager,
    Codecs,
    Profile,
    Config,
    VideoProps,
    AudioProps,
    Input,
    Buffer
};

// Poses as a COM object of any interface. A caller finds the method table through the first word
// of the object, so vtable has to stay the first field. Make fills the fields by position, so
// their order matters there too.
struct Object {
    void** vtable;
    LONG references = 1;
    Kind kind;
    int index = 0;             // Of an input: 0 video, 1 audio. Of a stream configuration: 0 video, 1 audio.
    std::vector<BYTE> memory;  // Of a buffer.
    DWORD length = 0;
    // A position in Codecs, and not the format tag that is stored there; format is the position
    // within that codec's list.
    DWORD codec = 0;  // Of a sound stream configuration and its properties.
    DWORD format = 0;
};

// The sound codecs: WMA 9 with three formats, then WMA 8 with two.
struct CodecFormat {
    DWORD rate, channels, bitRate;
};
// The positions are the codec and format numbers that callers pass: codec 1 with format 0 is tag
// 0x161 at 32000 Hz, two channels and 64000 bits a second.
const std::vector<std::pair<DWORD, std::vector<CodecFormat>>> Codecs = {
    {0x162, {{44100, 2, 128000}, {44100, 1, 64000}, {48000, 2, 192000}}},
    {0x161, {{32000, 2, 64000}, {44100, 2, 128000}}},
};

constexpr GUID RegisterId = {0xcf4b1f99, 0x4de2, 0x4e49, {0xa3, 0x63, 0x25, 0x27, 0x40, 0xd9, 0x9b, 0xc1}};
constexpr GUID VideoPropsId = {0x96406bcf, 0x2b2b, 0x11d3, {0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff}};
constexpr GUID VideoMajor = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID AudioMajor = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Takes only the object and ignores whatever else was passed. In the x64 calling convention the
// caller clears up the arguments, so this one function can fill a slot of any signature.
HRESULT STDMETHODCALLTYPE NotImplemented(Object*) {
    return E_NOTIMPL;
}

Object* Make(Kind kind, int index = 0);
// Makes the one object of a kind on first use and returns the same one ever after. It does not
// raise the reference count; a caller that hands out a counted reference does that itself, as
// QueryInterface does.
Object* Single(Kind kind) {
    static std::map<Kind, Object*> made;
    // The first look-up of a kind inserts a null pointer, which the next line replaces through
    // this reference.
    Object*& object = made[kind];
    if (!object) object = Make(kind);
    return object;
}

// Answers by the kind of object, since every kind shares this function. Interfaces that have a
// table of their own are answered with another object: a writer asked for its advanced interface
// gives the shared Advanced object. An unknown id sets the result to null and returns
// E_NOINTERFACE.
HRESULT STDMETHODCALLTYPE QueryInterface(Object* self, REFIID id, void** out) {
    Object* answer = nullptr;
    if (id == IID_IUnknown) answer = self;
    switch (self->kind) {
        case Kind::FileSink:
            if (id == __uuidof(IWMWriterSink) ||
                id == GUID{0x96406be5, 0x2b2b, 0x11d3, {0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff}})
                answer = self;
            if (id == RegisterId) answer = Single(Kind::Register);
            break;
        case Kind::Writer:
            if (id == __uuidof(IWMWriter)) answer = self;
            if (id == __uuidof(IWMWriterAdvanced)) answer = Single(Kind::Advanced);
            if (id == __uuidof(IWMHeaderInfo3)) answer = Single(Kind::Header);
            break;
        case Kind::Manager:
            if (id == __uuidof(IWMProfileManager)) answer = self;
            if (id == __uuidof(IWMCodecInfo3)) answer = Single(Kind::Codecs);
            break;
        case Kind::Config:
            if (id == __uuidof(IWMStreamConfig)) answer = self;
            if (id == VideoPropsId && self->index == 0) answer = Single(Kind::VideoProps);
            if (id == __uuidof(IWMMediaProps) && self->index == 1) {
                // Made anew for each request because it carries the codec and format of its
                // configuration, whereas the video properties hold nothing and can be shared.
                answer = Make(Kind::AudioProps, 1);
                answer->codec = self->codec;
                answer->format = self->format;
                // Make starts the count at 1 and the common path below adds one more, so it starts
                // from 0 here to leave the caller with exactly one reference.
                answer->references = 0;
            }
            break;
        default:
            break;
    }
    *out = answer;
    if (!answer) return E_NOINTERFACE;
    ++answer->references;
    return S_OK;
}
ULONG STDMETHODCALLTYPE AddRef(Object* self) {
    return ULONG(++self->references);
}
ULONG STDMETHODCALLTYPE Release(Object* self) {
    const LONG left = --self->references;
    // Only these two kinds are freed. The shared objects and the two inputs are kept in static
    // variables and handed out again, so they must outlive a count of zero. The count was copied
    // to left beforehand, as the object may be gone by the return.
    if (left <= 0 && (self->kind == Kind::Buffer || self->kind == Kind::AudioProps)) delete self;
    return ULONG(left);
}

// The file sink.
HRESULT STDMETHODCALLTYPE Open(Object*, const WCHAR* path) {
    // Logged before the file is tried, so an attempt that fails shows up in the log as well.
    Log("Open");
    filePath = path;
    // Empties a file that is already there; WriteSample later appends below the line written here.
    FILE* file = _wfopen(path, L"wb");
    if (!file) return E_FAIL;
    std::fputs("stand-in\n", file);
    std::fclose(file);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Advise(Object*, IWMStatusCallback* callback, void*) {
    Log("Advise");
    statusCallback = callback;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Unadvise(Object*, IWMStatusCallback*, void*) {
    Log("Unadvise");
    statusCallback = nullptr;
    return S_OK;
}

// The writer and its advanced face.
HRESULT STDMETHODCALLTYPE SetProfile(Object*, IWMProfile*) {
    Log("SetProfile");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE GetInputCount(Object*, DWORD* count) {
    *count = 2;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE GetInputProps(Object*, DWORD index, void** props) {
    // Both inputs are made on the first call and kept, each with a reference of its own besides
    // those given to callers.
    static Object* inputs[2] = {Make(Kind::Input, 0), Make(Kind::Input, 1)};
    if (index > 1) return E_INVALIDARG;
    *props = inputs[index];
    ++inputs[index]->references;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SetInputProps(Object*, DWORD index, void*) {
    Log("SetInputProps " + std::to_string(index));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE BeginWriting(Object*) {
    Log("BeginWriting");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE EndWriting(Object*) {
    Log("EndWriting");
    return S_OK;
}
// The new buffer's single reference belongs to the caller, whose last Release frees it. Its length
// is 0 until SetLength is called, however large the memory is.
HRESULT STDMETHODCALLTYPE AllocateSample(Object*, DWORD size, void** buffer) {
    Object* made = Make(Kind::Buffer);
    made->memory.resize(size);
    *buffer = made;
    return S_OK;
}
// Reads the buffer directly as an Object, so it has to be one that came from AllocateSample. The
// log line gives input, time and length: "WriteSample 1 10000000 4096" is an audio sample of 4096
// bytes.
HRESULT STDMETHODCALLTYPE WriteSample(Object*, DWORD input, QWORD time, DWORD, Object* buffer) {
    Log("WriteSample " + std::to_string(input) + " " + std::to_string(time) + " " + std::to_string(buffer->length));
    // Copied before either failure check, so a sample that is refused still counts as the last
    // one. The copy also outlives the buffer, which the caller may release straight after.
    lastSample.assign(buffer->memory.begin(),
                      buffer->memory.begin() + std::min<size_t>(buffer->length, buffer->memory.size()));
    if (writesBeforeFailure == 0) return E_FAIL;
    if (writesBeforeFailure > 0) --writesBeforeFailure;
    // Any answer but S_OK ends the call here, even a success code such as S_FALSE, and the file
    // gets no line. The write has by then already been taken off the count above.
    if (writeAnswer != S_OK) return writeAnswer;
    if (FILE* file = _wfopen(filePath.c_str(), L"ab")) {
        std::fprintf(file, "%lu %llu\n", input, static_cast<unsigned long long>(time));
        std::fclose(file);
    }
    return S_OK;
}
HRESULT STDMETHODCALLTYPE AddSink(Object*, void*) {
    Log("AddSink");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SetLiveSource(Object*, BOOL live) {
    Log(std::string("SetLiveSource ") + (live ? "1" : "0"));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SetSyncTolerance(Object*, DWORD ms) {
    Log("SetSyncTolerance " + std::to_string(ms));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE AddAttribute(Object*, WORD stream, LPCWSTR name, WORD*, WMT_ATTR_DATATYPE, WORD,
                                       const BYTE* value, DWORD) {
    DWORD number = 0;
    // Copies four bytes whatever type and length were passed, so the value must have at least that
    // many. A BOOL or a DWORD fits and is logged as a number.
    std::memcpy(&number, value, 4);
    Log("AddAttribute " + std::to_string(stream) + " " + Narrow(name) + " " + std::to_string(number));
    return S_OK;
}

// Profiles and codecs.
HRESULT STDMETHODCALLTYPE CreateEmptyProfile(Object*, WMT_VERSION version, void** profile) {
    Log("CreateEmptyProfile " + std::to_string(version));
    *profile = Single(Kind::Profile);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE GetCodecInfoCount(Object*, REFGUID, DWORD* count) {
    *count = DWORD(Codecs.size());
    return S_OK;
}
HRESULT STDMETHODCALLTYPE GetCodecFormatCount(Object*, REFGUID, DWORD codec, DWORD* count) {
    // The codec number is checked against the table before it is used as a position in it.
    if (codec >= Codecs.size()) return E_INVALIDARG;
    *count = DWORD(Codecs[codec].second.size());
    return S_OK;
}
HRESULT STDMETHODCALLTYPE GetCodecFormat(Object*, REFGUID, DWORD codec, DWORD format, void** config) {
    // The order of the two tests matters: the format can only be checked once the codec is known
    // to be in the table.
    if (codec >= Codecs.size() || format >= Codecs[codec].second.size()) return E_INVALIDARG;
    // Index 1 marks the configuration as sound, which QueryInterface, GetBitrate and AddStream go
    // by.
    Object* made = Make(Kind::Config, 1);
    made->codec = codec;
    made->format = format;
    *config = made;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE GetBitrate(Object* self, DWORD* rate) {
    // Only a sound configuration has a codec and format to look up; a video one answers as an
    // empty slot would.
    if (self->index != 1) return E_NOTIMPL;
    *rate = Codecs[self->codec].second[self->format].bitRate;
    return S_OK;
}
// The type, then its WAVEFORMATEX, in one block as the runtime gives it.
HRESULT STDMETHODCALLTYPE GetAudioType(Object* self, WM_MEDIA_TYPE* type, DWORD* size) {
    constexpr DWORD Needed = sizeof(WM_MEDIA_TYPE) + sizeof(WAVEFORMATEX);
    if (!type) {
        *size = Needed;
        return S_OK;
    }
    if (*size < Needed) return E_INVALIDARG;
    const CodecFormat& format = Codecs[self->codec].second[self->format];
    *type = {};
    type->majortype = AudioMajor;
    // The format tag is the first field of the subtype, so codec 0 gives a subtype that begins
    // with 0x162.
    type->subtype = {Codecs[self->codec].first, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    type->formattype = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
    type->cbFormat = sizeof(WAVEFORMATEX);
    // The format lies directly behind the type in the caller's own block, so it is valid for as
    // long as that block and is not freed separately.
    type->pbFormat = reinterpret_cast<BYTE*>(type + 1);
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(type->pbFormat);
    *wave = {WORD(Codecs[self->codec].first), WORD(format.channels), format.rate, format.bitRate / 8, 1, 16, 0};
    return S_OK;
}
HRESULT STDMETHODCALLTYPE AddStream(Object*, Object* config) {
    // Sound is logged by its positions in Codecs, so "AddStream audio 0 2" is the 48000 Hz format.
    Log(config->index == 0 ? std::string("AddStream video")
                           : "AddStream audio " + std::to_string(config->codec) + " " + std::to_string(config->format));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CreateNewStream(Object*, REFGUID major, void** config) {
    Log(std::string("CreateNewStream ") + (major == VideoMajor ? "video" : "other"));
    *config = Make(Kind::Config, 0);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SetStreamNumber(Object* self, WORD number) {
    Log(std::string("SetStreamNumber ") + (self->index == 0 ? "video " : "audio ") + std::to_string(number));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SetBitrate(Object*, DWORD rate) {
    Log("SetBitrate " + std::to_string(rate));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SetBufferWindow(Object*, DWORD ms) {
    Log("SetBufferWindow " + std::to_string(ms));
    return S_OK;
}

// Media types: the stream's compressed type and the inputs' types.
std::string DescribeType(const WM_MEDIA_TYPE& type) {
    // A VIDEOINFOHEADER takes 88 bytes: the frame time of 8 bytes at offset 40, then a
    // BITMAPINFOHEADER of 40 bytes at 48. A 640x360 picture of 24 bits with a frame time of 333333
    // reads "video RGB 640x360 24 333333".
    if (type.cbFormat >= 88 && type.majortype == VideoMajor) {
        const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(type.pbFormat + 48);
        // One byte more than the four-character code, so that the text ends in a zero.
        char code[5] = {};
        std::memcpy(code, &bitmap->biCompression, 4);
        return "video " + std::string(bitmap->biCompression ? code : "RGB") + " " + std::to_string(bitmap->biWidth) +
               "x" + std::to_string(bitmap->biHeight) + " " + std::to_string(bitmap->biBitCount) + " " +
               std::to_string(*reinterpret_cast<const LONGLONG*>(type.pbFormat + 40));
    }
    // Sixteen bytes are enough, since the rate and the channels lie near the start of the
    // structure; the result reads like "audio 44100 2".
    if (type.cbFormat >= 16 && type.majortype == AudioMajor) {
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
        return "audio " + std::to_string(wave->nSamplesPerSec) + " " + std::to_string(wave->nChannels);
    }
    return "other";
}
// Serves both the video properties and the inputs, which have this method in the same slot; the
// kind decides how the line starts.
HRESULT STDMETHODCALLTYPE SetMediaType(Object* self, WM_MEDIA_TYPE* type) {
    Log(std::string(self->kind == Kind::Input ? "SetInputType " : "SetStreamType ") + DescribeType(*type));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE GetType(Object* self, GUID* major) {
    *major = self->index == 0 ? VideoMajor : AudioMajor;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SetMaxKeyFrameSpacing(Object*, LONGLONG time) {
    Log("SetMaxKeyFrameSpacing " + std::to_string(time));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SetQuality(Object*, DWORD quality) {
    Log("SetQuality " + std::to_string(quality));
    return S_OK;
}

// Samples.
HRESULT STDMETHODCALLTYPE GetLength(Object* self, DWORD* length) {
    *length = self->length;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SetLength(Object* self, DWORD length) {
    // A length beyond the allocated memory is refused and the earlier length stays, so WriteSample
    // never has more to copy than there is.
    if (length > self->memory.size()) return E_INVALIDARG;
    self->length = length;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE GetBuffer(Object* self, BYTE** data) {
    *data = self->memory.data();
    return S_OK;
}

template <class Function>
void* Slot(Function function) {
    return reinterpret_cast<void*>(function);
}

// Creates an object with one reference and the method table of its kind. The table is built once,
// when the first object of that kind is made, and is shared by all later ones.
Object* Make(Kind kind, int index) {
    // Objects point straight into these vectors. That holds because a map does not move its
    // elements and a table is not resized once it is filled.
    static std::map<Kind, std::vector<void*>> tables;
    std::vector<void*>& table = tables[kind];
    if (table.empty()) {
        // Every slot gets an answer before the real methods go in, so a call to a method that is
        // not imitated returns E_NOTIMPL. A slot that is set below has to be under 32, since set
        // does not check it.
        table.assign(32, Slot(&NotImplemented));
        table[0] = Slot(&QueryInterface);
        table[1] = Slot(&AddRef);
        table[2] = Slot(&Release);
        // A slot is the method's place in the interface's table, inherited methods included. The
        // three of IUnknown take 0 to 2, so an interface's own methods start at 3 when it derives
        // directly from that.
        const auto set = [&](size_t slot, void* function) { table[slot] = function; };
        switch (kind) {
            case Kind::FileSink:
                set(8, Slot(&Open));
                break;
            case Kind::Register:
                set(3, Slot(&Advise));
                set(4, Slot(&Unadvise));
                break;
            case Kind::Writer:
                set(4, Slot(&SetProfile));
                set(6, Slot(&GetInputCount));
                set(7, Slot(&GetInputProps));
                set(8, Slot(&SetInputProps));
                set(11, Slot(&BeginWriting));
                set(12, Slot(&EndWriting));
                set(13, Slot(&AllocateSample));
                set(14, Slot(&WriteSample));
                break;
            case Kind::Advanced:
                set(5, Slot(&AddSink));
                set(8, Slot(&SetLiveSource));
                set(12, Slot(&SetSyncTolerance));
                break;
            case Kind::Header:
                set(21, Slot(&AddAttribute));
                break;
            case Kind::Manager:
                set(3, Slot(&CreateEmptyProfile));
                break;
            case Kind::Codecs:
                set(3, Slot(&GetCodecInfoCount));
                set(4, Slot(&GetCodecFormatCount));
                set(5, Slot(&GetCodecFormat));
                break;
            case Kind::AudioProps:
                set(4, Slot(&GetAudioType));
                break;
            case Kind::Profile:
                set(13, Slot(&AddStream));
                set(15, Slot(&CreateNewStream));
                break;
            case Kind::Config:
                set(5, Slot(&SetStreamNumber));
                set(10, Slot(&GetBitrate));
                set(11, Slot(&SetBitrate));
                set(13, Slot(&SetBufferWindow));
                break;
            case Kind::VideoProps:
                set(5, Slot(&SetMediaType));
                set(7, Slot(&SetMaxKeyFrameSpacing));
                set(9, Slot(&SetQuality));
                break;
            case Kind::Input:
                set(3, Slot(&GetType));
                set(5, Slot(&SetMediaType));
                break;
            case Kind::Buffer:
                set(3, Slot(&GetLength));
                set(4, Slot(&SetLength));
                set(6, Slot(&GetBuffer));
                break;
        }
    }
    // Filled by position, in the order in which Object declares its fields.
    auto* object = new Object{table.data(), 1, kind, index, {}, 0, 0, 0};
    return object;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT WINAPI WMCreateWriterFileSink(void** sink) {
    Log("WMCreateWriterFileSink");
    *sink = Single(Kind::FileSink);
    return S_OK;
}
__declspec(dllexport) HRESULT WINAPI WMCreateWriter(IUnknown*, IWMWriter** writer) {
    Log("WMCreateWriter");
    *writer = reinterpret_cast<IWMWriter*>(Single(Kind::Writer));
    return S_OK;
}
__declspec(dllexport) HRESULT WINAPI WMCreateProfileManager(IWMProfileManager** manager) {
    *manager = reinterpret_cast<IWMProfileManager*>(Single(Kind::Manager));
    return S_OK;
}
/// The calls so far, one a line; the log starts again empty.
__declspec(dllexport) const char* StandInCalls() {
    static std::string taken;
    // The copy is static so that the returned pointer stays valid after the log is cleared, until
    // the next call replaces it.
    taken = calls;
    calls.clear();
    return taken.c_str();
}
/// WriteSample fails once that many samples have been written; -1 never.
__declspec(dllexport) void StandInFailWritesAfter(int count) {
    writesBeforeFailure = count;
}
/// The bytes of the sample written last, and their count.
__declspec(dllexport) const unsigned char* StandInLastSample(size_t* size) {
    *size = lastSample.size();
    // Points into the stored copy, so it holds only until the next WriteSample.
    return lastSample.data();
}
/// What WriteSample answers from now on.
__declspec(dllexport) void StandInAnswerWrites(HRESULT answer) {
    writeAnswer = answer;
}
/// Reports a status to the callback that the file sink was given.
__declspec(dllexport) void StandInReportStatus(WMT_STATUS status, HRESULT result) {
    // Calls back at once on the caller's own thread, with no value and a null context, since
    // Advise does not keep the context it was given. Before Advise and after Unadvise it does
    // nothing.
    if (statusCallback) statusCallback->OnStatus(status, result, WMT_TYPE_DWORD, nullptr, nullptr);
}
}
