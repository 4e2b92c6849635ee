/*
 * These tests drive DirectShow source filters, an AVI sink filter and the film writer built on
 * them through small COM objects made here, which record what they are given. Where no graph is
 * needed, a source's pin connects straight to a recording pin, which logs the offered media types,
 * answers as its fields say and keeps the last sample. Pin searches run over stub filters joined
 * by hand, and delivery of sound runs in a real filter graph whose far end lends a set number of
 * samples. Filters are created with one reference that a ComPtr adopts, while a raw pointer beside
 * it serves for calls of the concrete class. Pins and files must outlive the connections and sinks
 * that use them, so the order of declaration and the explicit disconnects matter.
 */
#include "vesk/video/directshow_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/sample_formats.h"
#include "vesk/core/com.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/memory.h"
#include "vesk/video/directshow/directshow_filters.h"
#include "vesk/video/directshow/media_type_tables.h"

#include <dvdmedia.h>

namespace vesk {
namespace {

// Picture and sound fail separately here: the frame sink cannot be had, yet the sound writer can,
// and the graph still starts. The older file must survive both a Finish that answers false and a
// writer that is merely destroyed.
TEST(DirectShowGraphWriter, LeavesNothingWithoutItsCompressor) {
    // Declared first so that it is destroyed last, after the COM objects held by the later locals
    // have been released. The same order is kept in the other tests that open a COM scope.
    const ComScope com;
    TempFolder folder;
    // Five known bytes stand where the film would go, so the comparison at the end shows whether a
    // writer truncated or replaced them.
    const WideString path = folder.Write(L"film.avi", "older");
    {
        // The device name is well formed but ends in a name that matches no compressor. The
        // constructor accepts it, and the failure shows at CreateFrameSink.
        DirectShowGraphWriter writer(path, L"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\none");
        ASSERT_TRUE(writer.IsUsable());
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
        // The result is dereferenced at once, so a failed request must still yield a sink object;
        // its status carries the failure.
        EXPECT_EQ(writer.CreateFrameSink(format)->Status(), FrameStatus::Failed);
        // Sound that cannot be had is a writer that discards it, never none.
        for (const auto& [rate, channels] : {std::pair{44100, 9}, std::pair{0, 2}}) {
            // Nine channels and a rate of zero are refused before the request for 48,000 Hz stereo
            // below. That one succeeds, so a refused request does not use up the writer's one
            // place for sound.
            const SoundWriterRef sound = writer.CreateSoundWriter(rate, channels);
            ASSERT_TRUE(sound) << channels;
            EXPECT_TRUE(sound->HasFailed()) << channels;
        }
        // The sound joins the sink by itself, at the rate and channels of the connection.
        const SoundWriterRef sound = writer.CreateSoundWriter(48'000, 2);
        EXPECT_FALSE(sound->HasFailed());
        EXPECT_EQ(sound->SampleRate(), 48'000);
        EXPECT_EQ(sound->Channels(), 2);
        // The first sound writer is still held in the local above, and its place stays taken.
        EXPECT_TRUE(writer.CreateSoundWriter(48'000, 2)->HasFailed()) << "one sound source at most";
        // The graph runs, but a sink without pictures never begins its file: no film is reported written.
        EXPECT_TRUE(writer.Start());
        EXPECT_FALSE(writer.Start()) << "started once";
        // Start answered true, so this false is about the film and not the graph: Finish has to
        // look at whether a film was completed.
        EXPECT_FALSE(writer.Finish());
    }
    {
        // A writer that is dropped unfinished leaves the older file too.
        DirectShowGraphWriter writer(path, L"");
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
        // Neither Start nor Finish follows, so the destructor at the closing brace is what ends
        // this writer.
        EXPECT_TRUE(writer.CreateFrameSink(format)->IsFailed());
    }
    // Both writers are gone by now, so this sees the folder after their destructors. The list of
    // names must hold the one film, which also rules out a temporary file left beside it.
    EXPECT_EQ(folder.Read(L"film.avi"), "older");
    EXPECT_EQ(folder.Names(), StringList{L"film.avi"});
}

// DvSystemFor looks at size and aspect together and yields nullopt unless both fit. 720 x 576 at
// 16:15 gives 11,520 to 8,640, and 720 x 480 at 8:9 gives 5,760 to 4,320; both are 4:3 pictures.
TEST(DirectShowGraphWriter, TakesOnlyTheFrameSizesOfDv) {
    // The aspect defaults to 1:1, so the calls with two arguments ask about square pixels.
    const auto image = [](int32_t width, int32_t height, int32_t aspectX = 1, int32_t aspectY = 1) {
        ImageInfo info(PixelFormat::Bgra32, width, height);
        info.SetAspectRatio(aspectX, aspectY);
        return info;
    };
    EXPECT_EQ(DvSystemFor(image(720, 576, 16, 15)), DvSystem::Pal);
    EXPECT_EQ(DvSystemFor(image(720, 480, 8, 9)), DvSystem::Ntsc);
    // 640 x 480 goes as NTSC with the aspect 4:3 only, however it was written.
    EXPECT_EQ(DvSystemFor(image(640, 480, 4, 3)), DvSystem::Ntsc);
    EXPECT_EQ(DvSystemFor(image(640, 480, 8, 6)), DvSystem::Ntsc);
    // The size alone does not decide: the same 640 x 480 that passes at 4:3 has no system at 1:1.
    EXPECT_EQ(DvSystemFor(image(640, 480)), std::nullopt);
    EXPECT_EQ(DvSystemFor(image(640, 480, 16, 9)), std::nullopt);
    // Nor does the aspect alone: 4:3 is refused when the size is not a DV one.
    EXPECT_EQ(DvSystemFor(image(800, 600, 4, 3)), std::nullopt);
    EXPECT_EQ(DvSystemFor(image(1280, 720)), std::nullopt);

    // The system here has no DV encoder: the film fails as a whole and leaves nothing.
    const ComScope com;
    TempFolder folder;
    {
        const std::unique_ptr<DirectShowGraphWriter> writer = DirectShowGraphWriter::ForDv(folder.Path(L"dv.avi"));
        VideoFormat format;
        format.image = image(720, 576, 16, 15);
        format.frameRate = 25;
        // The size, aspect and rate are those of PAL, which DvSystemFor accepts above, so the
        // failure cannot come from the picture's format.
        EXPECT_TRUE(writer->CreateFrameSink(format)->IsFailed());
        (void)writer->Start();
        // The answer of Start is left open, but whatever it was, Finish must not report a film.
        EXPECT_FALSE(writer->Finish());
    }
    EXPECT_TRUE(folder.Names().empty());
}

// A compressor filter that describes itself with a four-character code and records the state it is given.
class RecordingCompressor final : public FilterBase, public IAMVfwCompressDialogs {
public:
    // The code is held as a 32-bit number and copied out byte by byte when a driver message asks
    // for it.
    explicit RecordingCompressor(uint32_t fourcc) : fourcc_(fourcc) {}

    // Adds one interface to those of FilterBase. The cast selects the base class that was asked
    // for: the object has several vtables, and a caller must receive the one that belongs to its
    // interface id.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object && id == IID_IAMVfwCompressDialogs) {
            *object = static_cast<IAMVfwCompressDialogs*>(this);
            AddRef();
            return S_OK;
        }
        return FilterBase::QueryInterface(id, object);
    }
    // Both base classes bring in IUnknown's methods. One pair of overrides serves both, so
    // references taken through either interface land in the single count of FilterBase.
    ULONG STDMETHODCALLTYPE AddRef() override { return FilterBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return FilterBase::Release(); }
    HRESULT STDMETHODCALLTYPE ShowDialog(int, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(LPVOID, int*) override { return E_NOTIMPL; }
    // The bytes are copied, so the test can compare them after the call, when the caller's buffer
    // may be gone.
    HRESULT STDMETHODCALLTYPE SetState(LPVOID state, int size) override {
        given.assign(static_cast<const uint8_t*>(state), static_cast<const uint8_t*>(state) + size);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SendDriverMessage(int message, LONG first, LONG second) override {
        // The interface passes pointers in 32 bits.
        auto* bytes = reinterpret_cast<uint8_t*>(uintptr_t(ULONG(first)));
        // The code is written to bytes 8 to 11, so a buffer needs at least 12 bytes to be
        // answered; a smaller one falls through to E_NOTIMPL.
        if (message == 0x5002 && second >= 12) {
            std::memcpy(bytes + 8, &fourcc_, 4);
            return S_OK;
        }
        // This message carries a state of as many bytes as its last argument says. It is kept
        // apart from what SetState receives, so that the test can tell the two routes from each
        // other.
        if (message == 0x5001) {
            sent.assign(bytes, bytes + second);
            return S_OK;
        }
        return E_NOTIMPL;
    }

    // What came through SetState, empty when it was not called.
    ByteBuffer given;
    // What came through the driver message 0x5001, empty when none came.
    ByteBuffer sent;

protected:
    // No pins are needed: the test uses the filter's name and its compressor interface, and
    // connects nothing.
    std::vector<IPin*> Pins() override { return {}; }

private:
    uint32_t fourcc_;
};

// A saved state counts when its file begins with the compressor's own code and holds as many bytes
// as it declares. It then has to reach the compressor by both routes, SetState and the driver
// message.
TEST(DirectShowGraphWriter, GivesACompressorOnlyTheStateSavedForIt) {
    const ComScope com;
    const struct {
        const char* what;
        // Four characters of code, a 32-bit length with its low byte first, then the state. In the
        // first case 3, 0, 0, 0 announces three bytes and 7, 8, 9 follow. The cut-off file
        // announces three and has two; the too large one announces 0x7F000000 and has one.
        ByteBuffer file;
        // Whether ApplySavedCompressorState should answer true and the compressor receive the
        // state.
        bool applied;
    } cases[] = {
        {"its own", {'v', 'r', 't', 'c', 3, 0, 0, 0, 7, 8, 9}, true},
        {"another compressor's", {'x', 'v', 'i', 'd', 3, 0, 0, 0, 7, 8, 9}, false},
        {"an empty state", {'v', 'r', 't', 'c', 0, 0, 0, 0}, false},
        {"a cut-off state", {'v', 'r', 't', 'c', 3, 0, 0, 0, 7, 8}, false},
        {"a state too large to be one", {'v', 'r', 't', 'c', 0, 0, 0, 0x7F, 7}, false},
        {"no file", {}, false},
    };
    for (const auto& test : cases) {
        // A new recorder for each case starts with both buffers empty. mmioFOURCC puts its first
        // character in the lowest byte, so in memory the code reads v, r, t, c, as in the files
        // above.
        auto* recorder = new RecordingCompressor(mmioFOURCC('v', 'r', 't', 'c'));
        const auto compressor = ComPtr<IBaseFilter>::Adopt(recorder);
        // Joined to no graph: the call is there for the name, from which CompressorStatePath makes
        // the file name checked below.
        ASSERT_EQ(compressor->JoinFilterGraph(nullptr, L"Recording Compressor"), S_OK);
        const std::optional<WideString> path = CompressorStatePath(*compressor);
        ASSERT_TRUE(path);
        EXPECT_TRUE(std::wstring_view(*path).ends_with(L"\\Recording Compressor.cfg")) << *path;
        // The last case writes no file and so asks about a path where nothing lies.
        if (!test.file.empty()) {
            ASSERT_TRUE(WriteWholeFile(*path, test.file)) << test.what;
        }
        EXPECT_EQ(ApplySavedCompressorState(*compressor), test.applied) << test.what;
        // The path is chosen by the code under test and not by a TempFolder, so the file has to be
        // removed here. Otherwise the case without a file would find the one left by the case
        // before it.
        DeleteFileW(path->c_str());
        // A refused state must leave both routes untouched, not just make the function answer
        // false.
        const ByteBuffer expected = test.applied ? ByteBuffer{7, 8, 9} : ByteBuffer{};
        EXPECT_EQ(recorder->given, expected) << test.what;
        EXPECT_EQ(recorder->sent, expected) << test.what;
    }
}

// An input pin that takes pictures of one subtype only, as a compressor of that format does, and keeps the last
// sample's bytes.
class OneFormatPin final : public IPin, public IMemInputPin {
public:
    // A subtype of GUID_NULL matches none of the offers in these tests and so makes a pin that
    // refuses them all.
    explicit OneFormatPin(const GUID& subtype) : subtype_(subtype) {}

    // Each base is cast to its own interface before the pointer becomes void*, because IPin and
    // IMemInputPin sit at different addresses in the object. IUnknown goes through IPin, so the
    // object has one identity. No reference is counted, in keeping with AddRef and Release below.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        *object = id == IID_IMemInputPin                 ? static_cast<void*>(static_cast<IMemInputPin*>(this))
                  : id == IID_IPin || id == IID_IUnknown ? static_cast<void*>(static_cast<IPin*>(this))
                                                         : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // The constant 1 tells a caller that the object lives on, and nothing is deleted when a
    // connection lets go.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    // The type is logged before it is judged, so refused offers stand in the lists as well, in the
    // order in which they came.
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE* type) override {
        offered.push_back(type->subtype);
        offeredTypes.emplace_back(*type);
        // The offer has already been logged, so a size of one means that this is the first. The
        // first refusal is the ordinary one, and from the second on laterRefusal applies. With
        // squareOnly, even the right subtype is refused unless its header is the plain
        // VIDEOINFOHEADER.
        if (type->subtype != subtype_ || (squareOnly && type->formattype != FORMAT_VideoInfo))
            return offered.size() == 1 ? VFW_E_TYPE_NOT_ACCEPTED : laterRefusal;
        connection = MediaType(*type);
        // A compressor that wants longer rows than the picture's says so in the type it connects with.
        if (rowPixels > 0 && connection.Get().formattype == FORMAT_VideoInfo) {
            // Width and image size change together, at four bytes a pixel: 736 pixels in 20 rows
            // make 58,880 bytes. This fits 32-bit pixels, the case that sets rowPixels. The height
            // may be negative for rows from the top, hence the absolute value.
            auto* info = reinterpret_cast<VIDEOINFOHEADER*>(connection.Get().pbFormat);
            info->bmiHeader.biWidth = rowPixels;
            info->bmiHeader.biSizeImage = DWORD(rowPixels * std::abs(info->bmiHeader.biHeight) * 4);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return S_OK; }
    // The peer is not remembered, so this answer is the same after a successful ReceiveConnection.
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin**) override { return VFW_E_NOT_CONNECTED; }
    // Reports the type as ReceiveConnection left it, so a connector that asks here learns of rows
    // longer than those it offered.
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
        return connection.CopyTo(*type) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
        *direction = PINDIR_INPUT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return S_OK; }
    // A flush shows in the list as true followed by false, which lets a test check that its two
    // halves came in order.
    HRESULT STDMETHODCALLTYPE BeginFlush() override {
        flushes.push_back(true);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndFlush() override {
        flushes.push_back(false);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }
    // With no allocator lent here, the source has to bring samples of its own.
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    // Replaces the bytes of the sample before, so the content seen by a test is that of the last
    // sample, while the counter goes on over all of them.
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data))) return E_FAIL;
        received.assign(data, data + sample->GetActualDataLength());
        ++samples;
        sampleSize = sample->GetSize();
        // The stop time starts at -1, a value that the source does not send. GetTime for a sample
        // without a stop time must leave it alone, and stopTouched tells whether it did.
        REFERENCE_TIME end = -1;
        timeAnswer = sample->GetTime(&start, &end);
        stopTouched = end != -1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample**, long, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

    // Runs in step with offeredTypes, one entry in each for an offer. Bare subtypes can be
    // compared with an expected list directly.
    std::vector<GUID> offered;
    std::vector<MediaType> offeredTypes;
    MediaType connection;
    // The valid part of the last sample, by its actual data length.
    ByteBuffer received;
    int32_t rowPixels = 0;                           // Rows of this many pixels instead of the picture's.
    bool squareOnly = false;                         // Takes only types without a pixel shape.
    HRESULT laterRefusal = VFW_E_TYPE_NOT_ACCEPTED;  // How it refuses every type after the first.
    std::vector<bool> flushes;
    int samples = 0;
    // The capacity of the last sample, which may exceed the bytes it carried.
    long sampleSize = 0;
    // What GetTime answered for the last sample; it tells a sample without a stop time from one
    // without a time.
    HRESULT timeAnswer = S_OK;
    REFERENCE_TIME start = -1;
    bool stopTouched = false;

private:
    GUID subtype_;
};

// RGB32 stands for whatever is not named, which fits the table below: besides the two YUV formats,
// it asks for Bgra32 alone.
GUID SubtypeOfTest(PixelFormat pixels) {
    switch (pixels) {
        case PixelFormat::Yuy2:
            return MEDIASUBTYPE_YUY2;
        case PixelFormat::Yuv420:
            return MEDIASUBTYPE_IYUV;
        default:
            return MEDIASUBTYPE_RGB32;
    }
}

// The source is asked for one format and meets a peer that takes one subtype. The connection must
// settle on the peer's format, and a white picture must arrive converted to it, in the size and
// byte order of that format.
TEST(VideoSourceFilter, OffersEveryPictureFormatThatItCanMake) {
    const ComScope com;
    const GUID yuy2 = MEDIASUBTYPE_YUY2, iyuv = MEDIASUBTYPE_IYUV;
    const struct {
        // The format the source is created with, which it has to offer first.
        PixelFormat asked;
        const GUID* subtype;
        // The format that must stand once the peer has accepted its subtype.
        PixelFormat pixels;
        LONG height;  // Of the bitmap header: negative for rows from the top.
        // For 8 x 4 pixels: 128 bytes at 32 bits, 96 at 24, and 64 for the 16-bit and YUY2 rows.
        // Planar YUV has 32 bytes of luma and two colour planes of 4 x 2, together 48.
        size_t bytes;
        ByteBuffer first;  // The first pixel of a white picture.
    } cases[] = {
        {PixelFormat::Bgra32, &MEDIASUBTYPE_RGB32, PixelFormat::Bgra32, -4, 8 * 4 * 4, {255, 255, 255}},
        {PixelFormat::Bgra32, &MEDIASUBTYPE_RGB24, PixelFormat::Bgr24, -4, 24 * 4, {255, 255, 255}},
        {PixelFormat::Bgra32, &MEDIASUBTYPE_RGB555, PixelFormat::Argb1555, -4, 16 * 4, {0xFF, 0xFF}},
        {PixelFormat::Bgra32, &MEDIASUBTYPE_RGB565, PixelFormat::Rgb565, -4, 16 * 4, {0xFF, 0xFF}},
        // Luma at the top of its limited range, the colour in the middle.
        {PixelFormat::Yuv420, &yuy2, PixelFormat::Yuy2, 4, 16 * 4, {235, 128, 235, 128}},
        {PixelFormat::Yuy2, &iyuv, PixelFormat::Yuv420, 4, 8 * 4 + 2 * 4 * 2, {235, 235}},
    };
    for (const auto& test : cases) {
        VideoFormat format;
        format.image = ImageInfo(test.asked, 8, 4);
        format.frameRate = 25;
        auto* source = new VideoSourceFilter(format);
        const auto filter = ComPtr<IBaseFilter>::Adopt(source);
        // Declared after the filter and therefore destroyed before it. The disconnect at the end
        // of the pass parts the two while both still exist.
        OneFormatPin receiver(*test.subtype);
        // With no type given, the source goes through its own alternatives until the peer takes
        // one.
        ASSERT_EQ(source->Pin().Connect(&receiver, nullptr), S_OK) << int(test.pixels);
        EXPECT_EQ(source->ConnectedFormat(), test.pixels);
        const BITMAPINFOHEADER* header = source->Pin().Connection().BitmapHeader();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->biHeight, test.height) << int(test.pixels);
        // The log begins with the requested format even where the peer refuses it and a later one
        // is agreed.
        EXPECT_EQ(receiver.offered.front(), SubtypeOfTest(test.asked));
        VideoFrame frame;
        frame.image = RasterImage(PixelFormat::Bgra32, 8, 4);
        // Filling the bytes with 0xFF makes white with full alpha, whose value in each target
        // format is known without a reference picture.
        for (int y = 0; y < 4; ++y) std::memset(frame.image.Row(y), 0xFF, 8 * 4);
        ASSERT_EQ(source->DeliverFrame(frame), Delivery::Done) << int(test.pixels);
        // Asserted, not just expected: the range taken from the front of the buffer below relies
        // on this size.
        ASSERT_EQ(receiver.received.size(), test.bytes) << int(test.pixels);
        EXPECT_EQ(ByteBuffer(receiver.received.begin(), receiver.received.begin() + ptrdiff_t(test.first.size())),
                  test.first)
            << int(test.pixels);
        (void)source->Pin().Disconnect();
    }
    // RGB is offered as RGB only, the whole sequence with rows from the top first, then again from the bottom; YUV
    // asked is offered before RGB, and in the second round again, its rows running from the top in both.
    const struct {
        PixelFormat asked;
        std::vector<GUID> offered;
    } orders[] = {
        {PixelFormat::Bgra32,
         {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB555, MEDIASUBTYPE_RGB565, MEDIASUBTYPE_RGB32,
          MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB555, MEDIASUBTYPE_RGB565}},
        {PixelFormat::Yuy2,
         {yuy2, iyuv, MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB555, MEDIASUBTYPE_RGB565, yuy2, iyuv,
          MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB555, MEDIASUBTYPE_RGB565}},
    };
    // The peer refuses to the end, so the log holds the complete sequence: two rounds of four
    // subtypes for RGB, two rounds of six for YUV. The row order of the rounds does not show here,
    // since the log compared holds subtypes.
    for (const auto& test : orders) {
        VideoFormat format;
        format.image = ImageInfo(test.asked, 8, 4);
        auto* source = new VideoSourceFilter(format);
        const auto filter = ComPtr<IBaseFilter>::Adopt(source);
        OneFormatPin receiver(GUID_NULL);  // Takes nothing.
        EXPECT_NE(source->Pin().Connect(&receiver, nullptr), S_OK);
        EXPECT_EQ(receiver.offered, test.offered) << int(test.asked);
    }
    // A peer that fails an alternative otherwise than by refusing its type ends the attempt there.
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, 8, 4);
    auto* source = new VideoSourceFilter(format);
    const auto filter = ComPtr<IBaseFilter>::Adopt(source);
    OneFormatPin receiver(GUID_NULL);
    // The first offer still gets the ordinary refusal and the second gets E_FAIL. Connect must
    // pass that code on and stop after two offers instead of going through all eight.
    receiver.laterRefusal = E_FAIL;
    EXPECT_EQ(source->Pin().Connect(&receiver, nullptr), E_FAIL);
    EXPECT_EQ(receiver.offered, (std::vector<GUID>{MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24}));
}

// The picture's size and row order in an offered type.
std::pair<LONG, LONG> OfferedSize(const MediaType& type) {
    const BITMAPINFOHEADER* header = type.BitmapHeader();
    // A type without a bitmap header gives 0 x 0. The height keeps its sign, so -576 stands for
    // 576 rows from the top and 576 for rows from the bottom.
    return header ? std::pair{header->biWidth, header->biHeight} : std::pair{LONG(0), LONG(0)};
}

// The source adopts the row length that the peer connects with, pads its pictures to it and
// numbers its frames by the frame rate. A later QueryAccept may change the rows again while the
// connection stands.
TEST(VideoSourceFilter, AdoptsTheRowsOfItsPeerAndDeliversThroughSamplesOfItsOwn) {
    const ComScope com;
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, 720, 20);
    format.frameRate = 25;
    auto* source = new VideoSourceFilter(format);
    const auto filter = ComPtr<IBaseFilter>::Adopt(source);
    PIN_INFO info{};
    ASSERT_EQ(source->Pin().QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"LOutPin");
    // QueryPinInfo hands out the filter with a reference of its own; without this release the
    // filter would outlive its ComPtr.
    info.pFilter->Release();
    // What only an input pin is told is unexpected at an output pin.
    EXPECT_EQ(source->Pin().EndOfStream(), E_UNEXPECTED);
    EXPECT_EQ(source->Pin().NewSegment(0, 0, 1.0), E_UNEXPECTED);
    // A connection offered to it is answered yes and makes none.
    OneFormatPin offering(MEDIASUBTYPE_RGB32);
    // The type passed is null, and the answer is S_OK all the same; what counts is that
    // IsConnected stays false.
    EXPECT_EQ(source->Pin().ReceiveConnection(&offering, nullptr), S_OK);
    EXPECT_FALSE(source->Pin().IsConnected());
    // The frame is empty too, but the missing connection is what gets reported.
    EXPECT_EQ(source->DeliverFrame(VideoFrame()), Delivery::NotConnected) << "not connected";

    // The compressor's buffer rows are 736 pixels long.
    OneFormatPin receiver(MEDIASUBTYPE_RGB32);
    // Set before connecting, since the pin writes the longer rows into the type during
    // ReceiveConnection.
    receiver.rowPixels = 736;
    ASSERT_EQ(source->Pin().Connect(&receiver, nullptr), S_OK);
    const ImageInfo& actual = source->ActualFormat().image;
    EXPECT_EQ(actual.width, 720);
    // The stride follows the peer, 736 pixels of four bytes or 2,944, while the visible width
    // stays at 720.
    EXPECT_EQ(actual.stride, 736 * 4);
    VideoFrame frame;
    frame.image = RasterImage(PixelFormat::Bgra32, 720, 20);
    frame.image.FillColour(colors::White);
    // At 25 frames a second 0, 20 and 40 ms are frames 0, 1 and 1: the third is not sent.
    for (const int32_t time : {0, 20, 40}) {
        frame.timeMs = time;
        // The frame that is left out answers Done as well: Done means that there is nothing more
        // to do for the frame, not that a sample went out.
        EXPECT_EQ(source->DeliverFrame(frame), Delivery::Done) << time;
    }
    EXPECT_EQ(receiver.samples, 2);
    // Whole padded rows are sent, 58,880 bytes, and not the 57,600 of the picture alone.
    ASSERT_EQ(receiver.received.size(), size_t(736 * 4 * 20));
    EXPECT_EQ(receiver.received[736 * 4], 0xFF) << "the second row begins after the peer's whole row";
    // The peer lends no allocator: our own samples, each with room for two pictures.
    EXPECT_EQ(receiver.sampleSize, 2 * 736 * 4 * 20);
    EXPECT_EQ(receiver.timeAnswer, VFW_S_NO_STOP_TIME);
    // Sample times count in units of 100 ns, 10,000 to the millisecond. The last sample sent was
    // that of 20 ms, so the start is 200,000.
    EXPECT_EQ(receiver.start, 20 * 10'000);
    EXPECT_FALSE(receiver.stopTouched);

    // The peer may ask about a type of rows at least as long and the same height.
    const MediaType wider = *BuildVideoMediaType(PixelFormat::Bgra32, 768, 20, 25, false);
    const MediaType taller = *BuildVideoMediaType(PixelFormat::Bgra32, 720, 22, 25, false);
    EXPECT_EQ(source->Pin().QueryAccept(nullptr), E_POINTER);
    // Asked before the wider type, so the row length found further down can come from the accepted
    // question alone.
    EXPECT_EQ(source->Pin().QueryAccept(&taller.Get()), S_FALSE);
    EXPECT_EQ(source->Pin().QueryAccept(&wider.Get()), S_OK);
    // Accepting is more than an answer: the stride has moved from 2,944 to 3,072 bytes, and later
    // frames are laid out by it.
    EXPECT_EQ(source->ActualFormat().image.stride, 768 * 4);

    // Letting go of the peer flushes it first.
    ASSERT_EQ(source->Pin().Disconnect(), S_OK);
    EXPECT_EQ(receiver.flushes, (std::vector<bool>{true, false}));
    EXPECT_EQ(source->DeliverFrame(frame), Delivery::NotConnected);
}

// The flags limit which offers are made at all, while squareOnly limits what the peer takes. The
// number of offers shows which alternatives were tried before the connection stood or failed.
TEST(VideoSourceFilter, OffersRowsAndPixelShapesAsItsFlagsAsk) {
    const ComScope com;
    // The pixel aspect is aspectX to 15, so 15 means square pixels and 16 means 16:15. The result
    // of Connect comes back through the last parameter, because the return value is the receiver
    // with its log.
    const auto offer = [](PixelFormat pixels, int32_t width, int32_t aspectX, uint32_t flags, bool squareOnly,
                          HRESULT& result) {
        VideoFormat format;
        format.image = ImageInfo(pixels, width, 576);
        format.image.SetAspectRatio(aspectX, 15);
        auto* source = new VideoSourceFilter(format, flags);
        const auto filter = ComPtr<IBaseFilter>::Adopt(source);
        // On the heap, since it is returned after the source is gone. It takes RGB24, which the
        // source offers second, so an RGB connection shows at least one refusal before it.
        auto receiver = std::make_unique<OneFormatPin>(MEDIASUBTYPE_RGB24);
        receiver->squareOnly = squareOnly;
        result = source->Pin().Connect(receiver.get(), nullptr);
        // The source is released when the lambda ends, so a connection made is parted here first.
        if (result == S_OK) (void)source->Pin().Disconnect();
        return receiver;
    };
    HRESULT result = S_OK;
    // Rows from the bottom up only: YUV cannot be offered at all, RGB only so.
    EXPECT_TRUE(
        offer(PixelFormat::Yuv420, 720, 15, DirectShowVideoFlags::BottomUpRows, false, result)->offered.empty());
    // E_FAIL where no offer could be made, as against VFW_E_TYPE_NOT_ACCEPTED where the peer
    // refused those that were.
    EXPECT_EQ(result, E_FAIL);
    auto bottomUp = offer(PixelFormat::Bgra32, 720, 15, DirectShowVideoFlags::BottomUpRows, false, result);
    ASSERT_EQ(result, S_OK);
    // A positive height already in the first offer: with this flag the round with rows from the
    // top is left out.
    EXPECT_EQ(OfferedSize(bottomUp->offeredTypes.front()), std::pair(LONG(720), LONG(576)));

    // PAL's pixels, 16:15, go with their shape; a peer that takes only square pixels gets the picture 768 wide.
    auto shaped = offer(PixelFormat::Bgra32, 720, 16, 0, true, result);
    ASSERT_EQ(result, S_OK);
    // The plain header has no field for the picture's aspect, so a pixel shape has to travel in
    // the second version of it.
    EXPECT_EQ(shaped->offeredTypes.front().Get().formattype, FORMAT_VideoInfo2);
    const auto* extended = reinterpret_cast<const VIDEOINFOHEADER2*>(shaped->offeredTypes.front().Get().pbFormat);
    // The header holds the aspect of the whole picture and not that of a pixel: 720 times 16 to
    // 576 times 15 is 11,520 to 8,640, which is 4:3.
    EXPECT_EQ(extended->dwPictAspectRatioX, 720u * 16);
    EXPECT_EQ(extended->dwPictAspectRatioY, 576u * 15);
    // Four offers with the pixel shape are refused for their header, then the square RGB32 for its
    // subtype. The sixth, a square RGB24, is taken. Its width is 720 x 16 / 15 = 768.
    ASSERT_EQ(shaped->offeredTypes.size(), 6u);
    EXPECT_EQ(OfferedSize(shaped->offeredTypes.back()), std::pair(LONG(768), LONG(-576)));
    // Keeping the width, it does not connect.
    EXPECT_EQ(offer(PixelFormat::Bgra32, 720, 16, DirectShowVideoFlags::KeepWidth, true, result)->offered.size(), 4u);
    // Without the square offers the four shaped ones are all there is, and the last refusal
    // becomes the result.
    EXPECT_EQ(result, VFW_E_TYPE_NOT_ACCEPTED);

    // A picture without height has no square-pixel width to offer: the square offers are of width 0.
    {
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 720, 0);
        format.image.SetAspectRatio(16, 15);
        auto* source = new VideoSourceFilter(format, 0);
        const auto filter = ComPtr<IBaseFilter>::Adopt(source);
        OneFormatPin receiver(MEDIASUBTYPE_RGB24);
        receiver.squareOnly = true;
        // Whether this degenerate connection succeeds is left open. It is parted if it does, and
        // the check concerns the width offered.
        if (source->Pin().Connect(&receiver, nullptr) == S_OK) (void)source->Pin().Disconnect();
        // An empty list would make the call of back below undefined, so the test stops here in
        // that case.
        ASSERT_FALSE(receiver.offeredTypes.empty());
        EXPECT_EQ(OfferedSize(receiver.offeredTypes.back()).first, 0);
    }

    // A pixel format without a picture type of its own is never swapped for another: nothing is offered.
    for (const auto& [pixels, flags] :
         {std::pair{PixelFormat::Rgba32, 0u}, std::pair{PixelFormat::Yuv420Full, DirectShowVideoFlags::BottomUpRows}}) {
        EXPECT_TRUE(offer(pixels, 720, 15, flags, false, result)->offered.empty()) << int(pixels);
        // The same code as for YUV with rows from the bottom: nothing could be offered, so there
        // was no refusal to pass on.
        EXPECT_EQ(result, E_FAIL) << int(pixels);
    }
}

// The source remembers the number of the last frame it sent. A frame that did not go must not be
// remembered, or a second try at the same time would be dropped as a repetition.
TEST(VideoSourceFilter, CountsAFrameAsSentOnlyWhenThePeerTookIt) {
    const ComScope com;
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, 8, 4);
    format.frameRate = 25;
    auto* source = new VideoSourceFilter(format);
    const auto filter = ComPtr<IBaseFilter>::Adopt(source);
    OneFormatPin receiver(MEDIASUBTYPE_RGB32);
    ASSERT_EQ(source->Pin().Connect(&receiver, nullptr), S_OK);
    VideoFrame frame;
    frame.image = RasterImage(PixelFormat::Bgra32, 8, 4);
    // Rows far longer than our own samples of 100,000 bytes: the frame does not fit and is left out.
    const MediaType wide = *BuildVideoMediaType(PixelFormat::Bgra32, 8000, 4, 25, false);
    // 8,000 pixels of four bytes in four rows need 128,000 bytes. The samples were sized at the
    // connection, when two pictures of 8 x 4 came to 256 bytes, and so have the least size of
    // 100,000.
    ASSERT_EQ(source->Pin().QueryAccept(&wide.Get()), S_OK);
    // A frame that does not fit is passed over without an error; that no sample arrived shows in
    // the count alone.
    EXPECT_EQ(source->DeliverFrame(frame), Delivery::Done);
    EXPECT_EQ(receiver.samples, 0);
    // Back to rows that fit, the same frame still goes.
    const MediaType fitting = *BuildVideoMediaType(PixelFormat::Bgra32, 8, 4, 25, false);
    // Takes the rows back to 32 bytes, so the picture of 128 bytes fits the existing samples.
    ASSERT_EQ(source->Pin().QueryAccept(&fitting.Get()), S_OK);
    EXPECT_EQ(source->DeliverFrame(frame), Delivery::Done);
    EXPECT_EQ(receiver.samples, 1);
    // The time is still 0 and the frame number 0 is now taken, so the third try is treated as a
    // repetition.
    EXPECT_EQ(source->DeliverFrame(frame), Delivery::Done);
    EXPECT_EQ(receiver.samples, 1) << "sent once";
    // The frames are counted at the connection's rate: at 50 a second, 20 and 40 ms are frames of their own, where
    // at the requested 25 the second would share a frame with the first.
    const MediaType faster = *BuildVideoMediaType(PixelFormat::Bgra32, 8, 4, 50, false);
    ASSERT_EQ(source->Pin().QueryAccept(&faster.Get()), S_OK);
    // Frame 0 went out earlier, so 20 ms as frame 1 and 40 ms as frame 2 bring the count from one
    // to three.
    for (const int32_t ms : {20, 40}) {
        frame.timeMs = ms;
        EXPECT_EQ(source->DeliverFrame(frame), Delivery::Done);
    }
    EXPECT_EQ(receiver.samples, 3);
    (void)source->Pin().Disconnect();
}

// The source must describe its sound by the subtype that fits the format block and hand over that
// block at its proper length: an extensible format whole, plain PCM without trailing bytes.
TEST(AudioSourceFilter, OffersTheStandardTypeOfItsFormat) {
    const ComScope com;
    // Floating-point samples, named only by the extensible format's subformat.
    const GUID floats = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    WAVEFORMATEXTENSIBLE extensible{};
    // Two channels of 32 bits make blocks of 8 bytes, and 48,000 of them a second make 384,000
    // bytes. The last field says that 22 bytes follow the basic header. They lie behind it in the
    // struct, which is why the table can pass the Format member alone.
    extensible.Format = {WAVE_FORMAT_EXTENSIBLE, 2, 48000, 384000, 8, 32, 22};
    extensible.Samples.wValidBitsPerSample = 32;
    // The two lowest speaker bits, front left and front right, to match the two channels.
    extensible.dwChannelMask = 3;
    extensible.SubFormat = floats;
    // PCM whose block says it carries two bytes more: PCM has none.
    ByteBuffer pcm = WaveFormatBlock::FromFormat({WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}, 0, 0).format;
    // Offset 16 is the low byte of cbSize, after 2 + 2 + 4 + 4 + 2 + 2 bytes of other fields. The
    // two bytes appended below make the block as long as it now claims to be.
    pcm[16] = 2;
    pcm.insert(pcm.end(), {0xAB, 0xCD});
    WaveFormatBlock pcmBlock;
    pcmBlock.format = pcm;
    const struct {
        WaveFormatBlock block;
        GUID subtype;
        // The length the offered block must have: the whole extensible struct, or for PCM the bare
        // WAVEFORMATEX without the two bytes appended above.
        ULONG formatBytes;
        // The cbSize that must stand in the offered block; for PCM the source has to set the 2
        // back to 0.
        WORD extraBytes;
    } cases[] = {
        {WaveFormatBlock::FromFormat(extensible.Format, 0, 0), floats, ULONG(sizeof extensible), 22},
        {pcmBlock, MEDIASUBTYPE_PCM, ULONG(sizeof(WAVEFORMATEX)), 0},
    };
    for (const auto& test : cases) {
        auto* source = new AudioSourceFilter(test.block);
        const auto filter = ComPtr<IBaseFilter>::Adopt(source);
        OneFormatPin receiver(test.subtype);
        ASSERT_EQ(source->Pin().Connect(&receiver, nullptr), S_OK) << test.subtype.Data1;
        const AM_MEDIA_TYPE& offered = receiver.offeredTypes.front().Get();
        EXPECT_EQ(offered.majortype, MEDIATYPE_Audio);
        EXPECT_EQ(offered.formattype, FORMAT_WaveFormatEx);
        // Asserted first, because the next check reads a WAVEFORMATEX out of the offered block.
        ASSERT_EQ(offered.cbFormat, test.formatBytes) << test.subtype.Data1;
        EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(offered.pbFormat)->cbSize, test.extraBytes);
        (void)source->Pin().Disconnect();
    }
}

// Samples and allocator are tested directly, without a filter or a connection.
TEST(HeapMediaSample, KeepsWhatItIsToldAsDirectShowSaysSamplesDo) {
    const auto sample = ComPtr<IMediaSample>::Adopt(new HeapMediaSample(64));
    EXPECT_EQ(sample->GetSize(), 64);
    // The 7 is a marker: as long as no stop time has been set, GetTime must leave it in place,
    // which is checked further down.
    REFERENCE_TIME start = 0, end = 7;
    EXPECT_EQ(sample->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);
    start = 1234;
    ASSERT_EQ(sample->SetTime(&start, nullptr), S_OK);
    // Cleared so that the 1,234 found afterwards comes from the sample and not from the variable
    // that set it.
    start = 0;
    EXPECT_EQ(sample->GetTime(&start, &end), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(start, 1234);
    EXPECT_EQ(end, 7);
    // A negative length is accepted and kept as 0, so code that copies by the actual length never
    // sees a negative one.
    ASSERT_EQ(sample->SetActualDataLength(-5), S_OK);
    EXPECT_EQ(sample->GetActualDataLength(), 0);
    EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
    ASSERT_EQ(sample->SetSyncPoint(TRUE), S_OK);
    EXPECT_EQ(sample->IsSyncPoint(), S_OK);

    // The allocator keeps the larger of what it has and what it is asked, and makes a sample each time.
    ALLOCATOR_PROPERTIES wanted{0, 0, 4, 0};
    // The properties asked are all below the allocator's own least values, so one buffer of
    // 100,000 bytes must come out.
    const auto allocator = ComPtr<IMemAllocator>::Adopt(new SimpleAllocator(&wanted));
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(allocator->GetProperties(&actual), S_OK);
    EXPECT_EQ(actual.cBuffers, 1);
    EXPECT_EQ(actual.cbBuffer, 100'000);
    wanted = {3, 50'000, 16, 0};
    // Three buffers are more than one and are taken over; 50,000 bytes are fewer than 100,000 and
    // are not.
    ASSERT_EQ(allocator->SetProperties(&wanted, &actual), S_OK);
    EXPECT_EQ(actual.cBuffers, 3);
    EXPECT_EQ(actual.cbBuffer, 100'000);
    // The alignment stays at the 4 given to the constructor although 16 is asked, unlike the
    // count, which grows.
    EXPECT_EQ(actual.cbAlign, 4);
    ComPtr<IMediaSample> first, second;
    // No Commit comes first: this allocator hands out samples as it stands. The first sample is
    // still held when the second is asked for, and the two must be different objects.
    ASSERT_EQ(allocator->GetBuffer(first.put(), nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(allocator->GetBuffer(second.put(), nullptr, nullptr, 0), S_OK);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetSize(), 100'000);
}

// What BuildVideoMediaType writes is read back with ParseVideoMediaType. After that, headers
// filled in by hand cover aspects and flags that the builder is not asked for here.
TEST(VideoMediaType, ReadsBackSizeRowsRateAndPixelShape) {
    const struct {
        const char* what;
        PixelFormat pixels;
        int32_t width, height;
        double rate;
        bool bottomUp;
        int32_t aspectX, aspectY;
        // Kept apart from the row order asked for, since YUV ignores the request: the YUY2 case
        // asks for rows from the bottom and must read back as running from the top.
        bool parsedBottomUp;
    } cases[] = {
        {"PAL pixels, rows from the bottom", PixelFormat::Bgr24, 720, 576, 25, true, 16, 15, true},
        {"YUV rows always run from the top", PixelFormat::Yuy2, 720, 480, 30000.0 / 1001, true, 1, 1, false},
        {"planes at 24000/1001", PixelFormat::Yuv420, 64, 48, 24000.0 / 1001, false, 1, 1, false},
        {"5:6:5 from the top", PixelFormat::Rgb565, 32, 16, 60, false, 1, 1, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const std::optional<MediaType> type = BuildVideoMediaType(test.pixels, test.width, test.height, test.rate,
                                                                  test.bottomUp, test.aspectX, test.aspectY);
        ASSERT_TRUE(type);
        const std::optional<ParsedVideoType> parsed = ParseVideoMediaType(type->Get());
        ASSERT_TRUE(parsed);
        const ImageInfo& image = parsed->format.image;
        EXPECT_EQ(image.format, test.pixels);
        EXPECT_EQ(image.Size(), (PixelSize{test.width, test.height}));
        EXPECT_EQ(parsed->bottomUp, test.parsedBottomUp);
        // The comparison is exact although the header stores a whole number of 100 ns units. At
        // 30000/1001 a frame lasts 333,666.67 of them, stored as 333,667. Dividing back gives
        // about 29.97000 and not 29.97003, so the parser has to recognise the rate and return its
        // exact fraction.
        EXPECT_EQ(parsed->format.frameRate, test.rate);
        EXPECT_EQ(std::pair(image.aspectX, image.aspectY), std::pair(test.aspectX, test.aspectY));
        EXPECT_FALSE(parsed->interlaced);
    }

    // A picture aspect that is the frame's own size, or square, leaves the pixels square; the first interlace bit
    // tells fields.
    const struct {
        DWORD x, y, interlace;
        // The pixel aspect expected from the picture aspect x to y at 720 x 576. 4:3 gives 4 x 576
        // to 3 x 720, or 2,304 to 2,160, which reduces to 16:15. 16:9 gives 9,216 to 6,480, or
        // 64:45. A zero on one side counts as no aspect.
        std::pair<int32_t, int32_t> aspect;
        // True for the flags value 1 and false for 2: the second bit alone does not make a picture
        // interlaced.
        bool interlaced;
    } shapes[] = {
        {4, 3, 0, {16, 15}, false}, {720, 576, 0, {1, 1}, false}, {1, 1, 0, {1, 1}, false},
        {0, 3, 0, {1, 1}, false},   {16, 9, 1, {64, 45}, true},   {4, 3, 2, {16, 15}, false},
    };
    for (const auto& shape : shapes) {
        VIDEOINFOHEADER2 info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 720;
        // A negative height means rows from the top, hence the false expected of bottomUp below.
        info.bmiHeader.biHeight = -576;
        info.bmiHeader.biBitCount = 32;
        info.AvgTimePerFrame = 333'667;
        info.dwPictAspectRatioX = shape.x;
        info.dwPictAspectRatioY = shape.y;
        info.dwInterlaceFlags = shape.interlace;
        AM_MEDIA_TYPE type{};
        type.majortype = MEDIATYPE_Video;
        type.subtype = MEDIASUBTYPE_RGB32;
        type.formattype = FORMAT_VideoInfo2;
        type.cbFormat = sizeof info;
        // The format block is the local struct and not allocated memory, so this type must not be
        // handed to anything that would free it.
        type.pbFormat = reinterpret_cast<BYTE*>(&info);
        const std::optional<ParsedVideoType> parsed = ParseVideoMediaType(type);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(std::pair(parsed->format.image.aspectX, parsed->format.image.aspectY), shape.aspect)
            << shape.x << ":" << shape.y;
        EXPECT_EQ(parsed->interlaced, shape.interlaced);
        EXPECT_FALSE(parsed->bottomUp);
        EXPECT_EQ(parsed->format.frameRate, 30000.0 / 1001);
        type.subtype = MEDIASUBTYPE_UYVY;
        // An unknown subtype does not make the parse fail: the type is still read, and its picture
        // gets the format None.
        EXPECT_EQ(ParseVideoMediaType(type)->format.image.format, PixelFormat::None);
        // A format block of another kind does make it fail, since the bytes could not be read as a
        // picture header.
        type.formattype = FORMAT_WaveFormatEx;
        EXPECT_FALSE(ParseVideoMediaType(type));
    }
}

// A DV stream's block names its system by its packs alone: PAL is 25 frames a second, NTSC 30000/1001, any other
// block no rate at all, and none of them has a bitmap header.
TEST(VideoMediaType, TellsTheRateOfADvStreamByItsPacks) {
    // The pack words are compared as a set. The block called neither has the words of the NTSC row
    // except for the third, which is that of the PAL row, and must yield no rate.
    const struct {
        const char* what;
        DWORD packs[6];
        // In units of 100 ns: 400,000 is 40 ms, or 25 frames a second. Zero means that no rate is
        // known.
        REFERENCE_TIME perFrame;
    } cases[] = {
        {"PAL", {0xC0E00040, 0xFFA0CF3F, 0xC0E00140, 0xFFA0CF3F, 0xFFA0FFFF, 0xFFFCC83F}, 400'000},
        {"NTSC", {0xC0C00040, 0xFFA0CF3F, 0xC0C00140, 0xFFA0CF3F, 0xFF80FFFF, 0xFFFCC83F}, 333'667},
        {"neither", {0xC0C00040, 0xFFA0CF3F, 0xC0E00140, 0xFFA0CF3F, 0xFF80FFFF, 0xFFFCC83F}, 0},
    };
    for (const auto& test : cases) {
        // Eight words, of which the table fills six; the last two stay zero.
        DWORD block[8] = {};
        std::memcpy(block, test.packs, sizeof test.packs);
        AM_MEDIA_TYPE type{};
        type.majortype = MEDIATYPE_Video;
        type.formattype = FORMAT_DvInfo;
        type.cbFormat = sizeof block;
        type.pbFormat = reinterpret_cast<BYTE*>(block);
        const PictureHeader header = HeaderOf(type);
        EXPECT_EQ(header.timePerFrame, test.perFrame) << test.what;
        EXPECT_FALSE(header.bitmap) << test.what;
        // Twenty bytes hold five words, and the packs need 24. The words still stand in memory
        // behind the stated length, so the zero expected here shows that the length is respected.
        type.cbFormat = 20;  // Short of the six words.
        EXPECT_EQ(HeaderOf(type).timePerFrame, 0) << test.what;
    }
}

// Whatever count is asked, one item comes a call: a pin with a reference, a type as a copy of its own.
TEST(SourceFilters, EnumerateTheirPinAndTypeOneAtATime) {
    const ComScope com;
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, 16, 8);
    const auto filter = ComPtr<IBaseFilter>::Adopt(new VideoSourceFilter(format));
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(filter->EnumPins(pins.put()), S_OK);
    IPin* got[2] = {};
    // Starts at a value that no call returns, so the later checks show that Next has written the
    // count itself.
    ULONG fetched = 9;
    // When more than one item is asked, the caller needs the count to know how many came, so a
    // null count is refused. The position does not move: the next call still returns the pin.
    EXPECT_EQ(pins->Next(2, got, nullptr), E_POINTER);
    // One of two is delivered, and S_FALSE reports the shortfall. The second slot must stay null.
    EXPECT_EQ(pins->Next(2, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(got[1], nullptr);
    PIN_INFO info{};
    ASSERT_EQ(got[0]->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"LOutPin");
    EXPECT_EQ(info.dir, PINDIR_OUTPUT);
    info.pFilter->Release();
    // Next has added a reference to the pin for the caller, and it is given back here.
    got[0]->Release();
    // The enumerator now stands behind its one pin; the count must be set to zero and not left at
    // the one of the last call.
    EXPECT_EQ(pins->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // Of pins, any skip that leaves the first position is answered S_FALSE; of types, one that passes the type.
    ASSERT_EQ(pins->Reset(), S_OK);
    EXPECT_EQ(pins->Skip(0), S_OK);
    EXPECT_EQ(pins->Skip(1), S_FALSE);
    ASSERT_EQ(pins->Reset(), S_OK);
    ComPtr<IEnumPins> clone;
    EXPECT_EQ(pins->Clone(clone.put()), E_NOTIMPL);

    const auto sound = ComPtr<IBaseFilter>::Adopt(
        new AudioSourceFilter(WaveFormatBlock::FromFormat({WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}, 0, 0)));
    ASSERT_EQ(sound->EnumPins(pins.put()), S_OK);
    // With a single item asked, the count may be null, since S_OK already says that one came.
    ASSERT_EQ(pins->Next(1, got, nullptr), S_OK);
    // Adopting takes over the reference that Next has added, without adding a second.
    const ComPtr<IPin> soundPin = ComPtr<IPin>::Adopt(got[0]);
    // The video pin is reached through the concrete class and the sound pin through the
    // enumeration; both must describe themselves in the same way.
    for (const auto& [pin, major] :
         {std::pair{ComPtr<IPin>(&static_cast<VideoSourceFilter*>(filter.get())->Pin()), MEDIATYPE_Video},
          std::pair{soundPin, MEDIATYPE_Audio}}) {
        ComPtr<IEnumMediaTypes> types;
        ASSERT_EQ(pin->EnumMediaTypes(types.put()), S_OK);
        AM_MEDIA_TYPE* type[2] = {};
        ASSERT_EQ(types->Next(2, type, &fetched), S_FALSE);
        ASSERT_EQ(fetched, 1u);
        EXPECT_EQ(type[0]->majortype, major);
        // Before a connection the pin tells its major type alone, with no subtype and no format
        // block.
        EXPECT_EQ(type[0]->subtype, GUID_NULL);
        EXPECT_EQ(type[0]->cbFormat, 0u);
        // The struct belongs to the caller. Without a format block in it there is nothing else to
        // free.
        CoTaskMemFree(type[0]);
        EXPECT_EQ(types->Next(1, type, &fetched), S_FALSE);
        EXPECT_EQ(fetched, 0u);
        ASSERT_EQ(types->Reset(), S_OK);
        // The first skip passes the one type and succeeds; the second finds nothing to pass.
        EXPECT_EQ(types->Skip(1), S_OK);
        EXPECT_EQ(types->Skip(1), S_FALSE);
    }

    // A block that holds no format offers no type.
    const auto empty = ComPtr<IBaseFilter>::Adopt(new AudioSourceFilter(WaveFormatBlock()));
    // This pin would take PCM, so the failure comes from the source having nothing to offer, and
    // the empty log confirms that it was not asked.
    OneFormatPin receiver(MEDIASUBTYPE_PCM);
    EXPECT_EQ(static_cast<AudioSourceFilter*>(empty.get())->Pin().Connect(&receiver, nullptr),
              VFW_E_NO_ACCEPTABLE_TYPES);
    EXPECT_TRUE(receiver.offered.empty());
}

/// A clock that only counts who holds it.
class CountedClock final : public IReferenceClock {
public:
    // Begins at one for the test itself, so 1 means that no filter holds the clock.
    LONG references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id != IID_IUnknown && id != IID_IReferenceClock) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references); }
    // Counts down without deleting, since the clock is a local variable of the test.
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--references); }
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR) override { return E_NOTIMPL; }
};

// A source keeps no clock and the sink holds it until it goes; neither tells which it was given. A graph that joins
// them again without a name leaves their names as they were.
TEST(Filters, KeepTheClockOnlyInTheSinkAndTheirNameOverANamelessJoin) {
    const ComScope com;
    TempFolder folder;
    // Clock and file are declared before the filters are made, so both are still there when the
    // sink is released.
    CountedClock clock;
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, 16, 8);
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"clock.avi")));
    const struct {
        IBaseFilter* filter;
        // The count expected after SetSyncSource: 1 when the filter keeps nothing, 2 when it holds
        // a reference.
        LONG held;
    } cases[] = {
        {new VideoSourceFilter(format), 1},
        {new AudioSourceFilter(WaveFormatBlock::FromFormat({WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}, 0, 0)), 1},
        {new AviSinkFilter(file), 2},
    };
    for (const auto& test : cases) {
        // The filters were all created with the table, and each is adopted in its own pass, so its
        // release at the end of that pass can be seen in the clock's count.
        const auto filter = ComPtr<IBaseFilter>::Adopt(test.filter);
        EXPECT_EQ(filter->SetSyncSource(&clock), S_OK);
        EXPECT_EQ(clock.references, test.held);
        IReferenceClock* given = nullptr;
        EXPECT_EQ(filter->GetSyncSource(&given), E_NOTIMPL);
        // Passing null must give up the clock held before, which brings the count back to 1.
        EXPECT_EQ(filter->SetSyncSource(nullptr), S_OK);
        EXPECT_EQ(clock.references, 1);
        // Set once more and not taken back, so the check after the loop tests that destroying the
        // filter gives up the clock too.
        EXPECT_EQ(filter->SetSyncSource(&clock), S_OK);

        ASSERT_EQ(filter->JoinFilterGraph(nullptr, L"Eerste"), S_OK);
        ASSERT_EQ(filter->JoinFilterGraph(nullptr, nullptr), S_OK);
        FILTER_INFO info{};
        ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
        EXPECT_STREQ(info.achName, L"Eerste");
    }
    EXPECT_EQ(clock.references, 1) << "the sink lets its clock go when it goes";
}

// The sink lends its own allocator according to the name of the filter on the other side of the
// sound connection. Other filters get VFW_E_NO_ALLOCATOR and have to bring their own.
TEST(AviSinkFilter, LendsItsAllocatorOnlyToTheDecodersThatNeedIt) {
    const ComScope com;
    TempFolder folder;
    const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    const struct {
        // The name under which the source is joined below, so that it passes for that decoder.
        const wchar_t* upstream;
        bool lent;
    } cases[] = {
        {L"LAV Audio Decoder", true},
        {L"ffdshow Audio Decoder", true},
        {L"lav audio decoder", false},  // Only as they name themselves.
        {L"Audio", false},
    };
    for (const auto& test : cases) {
        // Declared before the sink that writes to it, so it is destroyed after it. Create takes
        // the same name again in each pass.
        OutputFileStream file;
        ASSERT_TRUE(file.Create(folder.Path(L"sink.avi")));
        const auto sink = ComPtr<IBaseFilter>::Adopt(new AviSinkFilter(file));
        auto* source = new AudioSourceFilter(WaveFormatBlock::FromFormat(pcm, 0, 0));
        const auto sourceFilter = ComPtr<IBaseFilter>::Adopt(source);
        // The name must be in place before the allocator is asked for, as it is what the sink
        // decides by.
        ASSERT_EQ(sourceFilter->JoinFilterGraph(nullptr, test.upstream), S_OK);
        auto* sinkFilter = static_cast<AviSinkFilter*>(sink.get());
        ASSERT_EQ(source->Pin().Connect(sinkFilter->AudioPin(), nullptr), S_OK) << test.upstream;
        const ComPtr<IMemInputPin> input = ComPtr<IPin>(sinkFilter->AudioPin()).As<IMemInputPin>();
        ASSERT_TRUE(input);
        ComPtr<IMemAllocator> allocator;
        const HRESULT given = input->GetAllocator(allocator.put());
        if (test.lent) {
            ASSERT_EQ(given, S_OK) << test.upstream;
            ALLOCATOR_PROPERTIES properties{};
            ASSERT_EQ(allocator->GetProperties(&properties), S_OK);
            EXPECT_EQ(properties.cBuffers, 1);
            EXPECT_EQ(properties.cbBuffer, 768'000);
        } else {
            EXPECT_EQ(given, VFW_E_NO_ALLOCATOR) << test.upstream;
        }
        (void)source->Pin().Disconnect();
        (void)sinkFilter->AudioPin()->Disconnect();
    }
}

// The two pins differ in what they take: the picture pin a plain video header, the sound pin no
// pictures at all.
TEST(AviSinkFilter, TakesPicturesOfTheFirstBlockKindAndSoundOfItsOwn) {
    const ComScope com;
    TempFolder folder;
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"sink.avi")));
    auto* sinkFilter = new AviSinkFilter(file);
    const auto sink = ComPtr<IBaseFilter>::Adopt(sinkFilter);
    PIN_INFO info{};
    ASSERT_EQ(sinkFilter->VideoPin()->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"LInPin");
    // Gives back the reference to the filter that QueryPinInfo added.
    info.pFilter->Release();

    const MediaType plain = *BuildVideoMediaType(PixelFormat::Bgr24, 16, 8, 25, false);
    // The pixel aspect of 16:15 puts this type into the extended header, which is the one
    // difference from the plain type above.
    const MediaType shaped = *BuildVideoMediaType(PixelFormat::Bgr24, 16, 8, 25, false, 16, 15);
    OneFormatPin upstream(MEDIASUBTYPE_RGB24);
    EXPECT_EQ(sinkFilter->VideoPin()->ReceiveConnection(&upstream, &shaped.Get()), VFW_E_TYPE_NOT_ACCEPTED);
    // A refused question gets the error code itself and not the S_FALSE of a source's pin, so a
    // caller that tests for S_OK handles both.
    EXPECT_EQ(sinkFilter->AudioPin()->QueryAccept(&plain.Get()), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(sinkFilter->VideoPin()->QueryAccept(&plain.Get()), S_OK);
    ASSERT_EQ(sinkFilter->VideoPin()->ReceiveConnection(&upstream, &plain.Get()), S_OK);
    // The very type accepted a moment ago is answered differently now: a connected pin reports its
    // connection before it looks at the type.
    EXPECT_EQ(sinkFilter->VideoPin()->QueryAccept(&plain.Get()), VFW_E_ALREADY_CONNECTED);
    (void)sinkFilter->VideoPin()->Disconnect();
}

// Two separate rules: a query for a stream interface must fail cleanly, and the end of a stream is
// remembered for each pin until it is connected anew.
TEST(AviSinkFilter, PinsGiveNoStreamAndKeepTheEndOfTheirStream) {
    const ComScope com;
    TempFolder folder;
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"sink.avi")));
    auto* sinkFilter = new AviSinkFilter(file);
    const auto sink = ComPtr<IBaseFilter>::Adopt(sinkFilter);
    for (IPin* pin : {sinkFilter->VideoPin(), sinkFilter->AudioPin()}) {
        for (const IID& id : {IID_IStream, IID_ISequentialStream}) {
            // Any address other than null will do: a refused query has to overwrite it with null.
            void* stream = &folder;
            EXPECT_EQ(pin->QueryInterface(id, &stream), E_NOINTERFACE);
            EXPECT_EQ(stream, nullptr);
        }
        void* input = nullptr;
        ASSERT_EQ(pin->QueryInterface(IID_IMemInputPin, &input), S_OK);
        // The query itself is the test, so the reference it gave is returned at once.
        static_cast<IMemInputPin*>(input)->Release();
    }

    const MediaType plain = *BuildVideoMediaType(PixelFormat::Bgr24, 16, 8, 25, false);
    OneFormatPin upstream(MEDIASUBTYPE_RGB24);
    // No stream flows into a pin that was never connected.
    EXPECT_TRUE(sinkFilter->StreamEnded(true));
    ASSERT_EQ(sinkFilter->VideoPin()->ReceiveConnection(&upstream, &plain.Get()), S_OK);
    // The argument true asks about the pictures: connecting the video pin turns this answer from
    // true to false.
    EXPECT_FALSE(sinkFilter->StreamEnded(true));
    EXPECT_EQ(sinkFilter->VideoPin()->EndOfStream(), S_OK);
    EXPECT_TRUE(sinkFilter->StreamEnded(true));
    // The sound pin was not connected in this test, so its stream counts as ended throughout, and
    // waiting for both streams would not hang on it.
    EXPECT_TRUE(sinkFilter->StreamEnded(false));
    // A new connection is a new stream.
    (void)sinkFilter->VideoPin()->Disconnect();
    // The end reported on the first connection must not carry over, or the film would look
    // finished before its new stream began.
    ASSERT_EQ(sinkFilter->VideoPin()->ReceiveConnection(&upstream, &plain.Get()), S_OK);
    EXPECT_FALSE(sinkFilter->StreamEnded(true));
    (void)sinkFilter->VideoPin()->Disconnect();
}

// FindFreePin returns the first unconnected pin of a filter that matches the direction and, if one
// is given, the major type, and an empty pointer if there is none.
TEST(DirectShowGraphWriter, FindsAFreePinByTheKindOfWhatItCarries) {
    const ComScope com;
    TempFolder folder;
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"pins.avi")));
    auto* sinkFilter = new AviSinkFilter(file);
    const auto sink = ComPtr<IBaseFilter>::Adopt(sinkFilter);
    // The pictures' pin comes first; asked for sound, the search passes it by.
    EXPECT_EQ(FindFreePin(*sink, PINDIR_INPUT).get(), sinkFilter->VideoPin());
    EXPECT_EQ(FindFreePin(*sink, PINDIR_INPUT, MEDIATYPE_Video).get(), sinkFilter->VideoPin());
    EXPECT_EQ(FindFreePin(*sink, PINDIR_INPUT, MEDIATYPE_Audio).get(), sinkFilter->AudioPin());
    // Without a pin for text the search answers with nothing instead of falling back on another
    // pin; the same goes for outputs, of which the sink has none.
    EXPECT_FALSE(FindFreePin(*sink, PINDIR_INPUT, MEDIATYPE_Text));
    EXPECT_FALSE(FindFreePin(*sink, PINDIR_OUTPUT));

    // A pin that is taken is not free.
    const MediaType plain = *BuildVideoMediaType(PixelFormat::Bgr24, 16, 8, 25, false);
    OneFormatPin upstream(MEDIASUBTYPE_RGB24);
    ASSERT_EQ(sinkFilter->VideoPin()->ReceiveConnection(&upstream, &plain.Get()), S_OK);
    // The search now starts behind the taken picture pin and yields the sound pin, while a search
    // for video has nothing left to find.
    EXPECT_EQ(FindFreePin(*sink, PINDIR_INPUT).get(), sinkFilter->AudioPin());
    EXPECT_FALSE(FindFreePin(*sink, PINDIR_INPUT, MEDIATYPE_Video));
    (void)sinkFilter->VideoPin()->Disconnect();
}

/// What the test's own pins answer alike: whose they are, which way they face and their name, and nothing to the
/// calls of a graph that streams through them.
class TestPin : public IPin {
public:
    // The name is kept as a pointer and not copied, so it must live as long as the pin; both
    // derived classes pass string literals.
    TestPin(IBaseFilter& filter, PIN_DIRECTION direction, const wchar_t* name)
        : filter_(filter), direction_(direction), name_(name) {}

    // The filter goes out with a reference added, which the caller has to release. lstrcpynW cuts
    // the name to the size of the array and ends it with a null.
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override {
        info->pFilter = &filter_;
        filter_.AddRef();
        info->dir = direction_;
        lstrcpynW(info->achName, name_, MAX_PIN_NAME);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
        *direction = direction_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

private:
    // Not a counted reference: the pins are members of the filter or owned by it, and a count
    // would keep the filter alive through its own pins.
    IBaseFilter& filter_;
    PIN_DIRECTION direction_;
    const wchar_t* name_;
};

// A filter of the test's own whose pins are joined by hand: enough of a chain to walk, without a graph behind it.
class StubFilter final : public FilterBase {
public:
    class StubPin final : public TestPin {
    public:
        StubPin(StubFilter& owner, PIN_DIRECTION direction) : TestPin(owner, direction, L"Stub"), owner_(owner) {}

        // Unlike the recording pin above, this one counts the reference it gives out, since here
        // the count has a real owner.
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
            if (!object) return E_POINTER;
            *object = id == IID_IPin || id == IID_IUnknown ? static_cast<IPin*>(this) : nullptr;
            if (!*object) return E_NOINTERFACE;
            AddRef();
            return S_OK;
        }
        // Pins share the count of their filter. A ComPtr to a pin thus keeps the whole filter, and
        // the pin is destroyed with it and not on its own.
        ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }

        HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
        // Clears this end alone. The other end still points here until it is disconnected as well,
        // so code that parts a connection must do both.
        HRESULT STDMETHODCALLTYPE Disconnect() override {
            peer = nullptr;
            return S_OK;
        }
        // The result is set to null before the answer is an error, so a caller never reads an old
        // pointer; a peer that is returned carries a new reference.
        HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
            if (!pin) return E_POINTER;
            *pin = peer;
            if (!peer) return VFW_E_NOT_CONNECTED;
            peer->AddRef();
            return S_OK;
        }
        // A joined pin calls itself video whatever it is joined to. The searches by kind rely on
        // this: video matches and audio does not. No format block is attached, so the caller has
        // none to free.
        HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
            if (!peer) return VFW_E_NOT_CONNECTED;
            *type = AM_MEDIA_TYPE{};
            type->majortype = MEDIATYPE_Video;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }

        IPin* peer = nullptr;  // Not counted: the test's filters outlive their joins.

    private:
        StubFilter& owner_;
    };

    // The pins come in the order of the directions given, which is what the index passed to At
    // refers to.
    explicit StubFilter(std::initializer_list<PIN_DIRECTION> directions) {
        for (const PIN_DIRECTION direction : directions) pins_.push_back(std::make_unique<StubPin>(*this, direction));
    }

    StubPin& At(size_t index) { return *pins_[index]; }

protected:
    // Lends plain pointers without references, valid as long as the filter is.
    std::vector<IPin*> Pins() override {
        std::vector<IPin*> pins;
        for (const auto& pin : pins_) pins.push_back(pin.get());
        return pins;
    }

private:
    // Held by pointer so that the address of a pin stays the same while the vector grows.
    std::vector<std::unique_ptr<StubPin>> pins_;
};

// Sets both ends without a type, a check or a reference, so any shape of chain can be made, a
// circle included.
void Join(StubFilter::StubPin& output, StubFilter::StubPin& input) {
    output.peer = &input;
    input.peer = &output;
}

// CollectPins takes in turn whether the pins must be connected, their direction, their kind, the
// filter, the list and whether to clear it first. It moves on to the next filter when free outputs
// of any kind are asked, as the two parts below show.
TEST(DirectShowGraphWriter, CollectsPinsDownTheChainToItsFreeEnd) {
    const ComScope com;
    auto* source = new StubFilter({PINDIR_OUTPUT});
    const auto sourceFilter = ComPtr<IBaseFilter>::Adopt(source);
    auto* compressor = new StubFilter({PINDIR_INPUT, PINDIR_OUTPUT});
    const auto compressorFilter = ComPtr<IBaseFilter>::Adopt(compressor);
    Join(source->At(0), compressor->At(0));
    std::vector<ComPtr<IPin>> pins;

    // The source's own output is taken: asked for free outputs of any kind, the search goes on to the compressor's.
    ASSERT_TRUE(CollectPins(false, PINDIR_OUTPUT, GUID_NULL, source, pins, true));
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].get(), &compressor->At(1));
    // Asked for a kind, or for connected pins, it stays with the filter itself.
    ASSERT_TRUE(CollectPins(false, PINDIR_OUTPUT, MEDIATYPE_Video, source, pins, true));
    // True with an empty list: finding no pin is a valid answer and not a failure.
    EXPECT_TRUE(pins.empty());
    ASSERT_TRUE(CollectPins(true, PINDIR_OUTPUT, MEDIATYPE_Video, source, pins, true));
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].get(), &source->At(0));
    ASSERT_TRUE(CollectPins(true, PINDIR_OUTPUT, MEDIATYPE_Audio, source, pins, true));
    EXPECT_TRUE(pins.empty());
    // Without clearing, the list grows.
    ASSERT_TRUE(CollectPins(true, PINDIR_INPUT, GUID_NULL, compressor, pins, false));
    ASSERT_TRUE(CollectPins(true, PINDIR_OUTPUT, GUID_NULL, source, pins, false));
    // The list was empty, and the compressor's joined input and the source's joined output were
    // added one after the other.
    EXPECT_EQ(pins.size(), 2u);
    // Without a filter the call fails, but the list is still cleared, so no pins of an earlier
    // search remain.
    EXPECT_FALSE(CollectPins(false, PINDIR_OUTPUT, GUID_NULL, nullptr, pins, true));
    EXPECT_TRUE(pins.empty());

    // A chain that runs in a circle has no free end, and the search still ends.
    auto* back = new StubFilter({PINDIR_OUTPUT, PINDIR_INPUT});
    const auto backFilter = ComPtr<IBaseFilter>::Adopt(back);
    auto* forth = new StubFilter({PINDIR_INPUT, PINDIR_OUTPUT});
    const auto forthFilter = ComPtr<IBaseFilter>::Adopt(forth);
    // The output of back leads into forth, and the output of forth leads back again, so neither
    // filter has a free output and simply following the connections would not end.
    Join(back->At(0), forth->At(0));
    Join(forth->At(1), back->At(1));
    ASSERT_TRUE(CollectPins(false, PINDIR_OUTPUT, GUID_NULL, back, pins, true));
    EXPECT_TRUE(pins.empty());

    // Parting a filter's outputs frees the pins at both ends.
    const auto graph = ComPtr<IGraphBuilder>::Create(CLSID_FilterGraph);
    ASSERT_TRUE(graph);
    // The stubs were not added to this graph; they are passed in directly, and each pin's peer
    // shows what was parted.
    ASSERT_TRUE(DisconnectFilterPins(*graph, *source, PINDIR_OUTPUT, GUID_NULL));
    EXPECT_FALSE(source->At(0).peer);
    EXPECT_FALSE(compressor->At(0).peer);
    Join(forth->At(1), back->At(1));
    // The stubs report video, so parting the audio connections must succeed and leave this one in
    // place.
    ASSERT_TRUE(DisconnectFilterPins(*graph, *back, PINDIR_INPUT, MEDIATYPE_Audio));
    EXPECT_TRUE(back->At(1).peer) << "a connection of another kind stays";
    (void)DisconnectFilterPins(*graph, *back, PINDIR_OUTPUT, GUID_NULL);
    (void)DisconnectFilterPins(*graph, *back, PINDIR_INPUT, GUID_NULL);
    EXPECT_FALSE(forth->At(0).peer);
    EXPECT_FALSE(forth->At(1).peer);
}

/// A graph that answers every join with the result it is given and joins nothing itself.
class AnsweringGraph final : public IGraphBuilder {
public:
    explicit AnsweringGraph(HRESULT answer) : answer_(answer) {}

    // No other interface can be had from this graph, and the result is set to null, so the
    // function under test has to make do with the graph's own calls.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    // ConnectDirect and Connect share one counter and one answer, so the test can use the same
    // expectations for both ways of joining.
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override {
        ++joins;
        return answer_;
    }
    HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Connect(IPin*, IPin*) override {
        ++joins;
        return answer_;
    }
    HRESULT STDMETHODCALLTYPE Render(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Abort() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShouldOperationContinue() override { return E_NOTIMPL; }

    // The number of join attempts of either kind, successful or not.
    int joins = 0;

private:
    HRESULT answer_;
};

TEST(DirectShowGraphWriter, CountsADirectJoinOnlyWhenTheGraphMadeItWhole) {
    const ComScope com;
    auto* source = new StubFilter({PINDIR_OUTPUT});
    const auto sourceFilter = ComPtr<IBaseFilter>::Adopt(source);
    auto* sink = new StubFilter({PINDIR_INPUT});
    const auto sinkFilter = ComPtr<IBaseFilter>::Adopt(sink);
    const struct {
        HRESULT answer;
        // Whether the pins are joined by ConnectDirect or through the graph's Connect, which may
        // put other filters between them.
        bool direct;
        bool joined;
    } cases[] = {
        {S_OK, true, true},     {S_FALSE, true, false}, {VFW_S_PARTIAL_RENDER, true, false},
        {E_FAIL, true, false},  {S_OK, false, true},    {S_FALSE, false, true},
        {E_FAIL, false, false},
    };
    for (const auto& test : cases) {
        // A new graph for each case, so its counter starts at zero.
        AnsweringGraph graph(test.answer);
        // A direct join counts for S_OK alone, so S_FALSE and a partial render are failures
        // although both are success codes in COM. Through the graph, S_FALSE is enough as well.
        EXPECT_EQ(ConnectFilterPins(graph, *source, *sink, GUID_NULL, test.direct), test.joined)
            << std::hex << test.answer << (test.direct ? " direct" : " through the graph");
        // One attempt, also after a failure: no second try and no switch to the other way of
        // joining.
        EXPECT_EQ(graph.joins, 1);
    }
}

/// An AVI sink writing into a fresh file, its picture pin connected to a peer of 16 x 8 RGB pictures.
class AviSinkOnPictures : public ::testing::Test {
protected:
    // Runs before each test of the fixture. If one of its assertions fails, the body of the test
    // is skipped, so the tests may rely on the picture connection.
    void SetUp() override {
        ASSERT_TRUE(file.Create(folder.Path(L"sink.avi")));
        sinkFilter = new AviSinkFilter(file);
        sink = ComPtr<IBaseFilter>::Adopt(sinkFilter);
        ASSERT_EQ(sinkFilter->VideoPin()->ReceiveConnection(&upstream, &plain.Get()), S_OK);
    }

    // Members are destroyed from the last to the first: the sink goes before the file that it
    // writes and the folder that holds it, and COM closes after them all.
    const ComScope com;
    TempFolder folder;
    OutputFileStream file;
    // Borrowed for the calls of the concrete class; the ComPtr below holds the reference.
    AviSinkFilter* sinkFilter = nullptr;
    ComPtr<IBaseFilter> sink;
    const MediaType plain = *BuildVideoMediaType(PixelFormat::Bgr24, 16, 8, 25, false);
    // Goes before the sink does, which is why each test of this fixture disconnects the picture
    // pin before it ends.
    OneFormatPin upstream{MEDIASUBTYPE_RGB24};
};

// Stop normally completes the film. With KeepFileOverStop set, it leaves the file open, so the
// graph can be stopped for a new connection and the next Run continues the same film.
TEST_F(AviSinkOnPictures, KeepsItsFileOpenOverAStopForANewConnection) {
    const ComPtr<IMemInputPin> input = ComPtr<IPin>(sinkFilter->VideoPin()).As<IMemInputPin>();
    ASSERT_TRUE(input);
    // A sample of one whole picture, 16 x 8 pixels of three bytes or 384 bytes, with a start time
    // and no stop time.
    const auto picture = [&](REFERENCE_TIME start) {
        const auto sample = ComPtr<IMediaSample>::Adopt(new HeapMediaSample(16 * 8 * 3));
        EXPECT_EQ(sample->SetActualDataLength(16 * 8 * 3), S_OK);
        EXPECT_EQ(sample->SetTime(&start, nullptr), S_OK);
        return input->Receive(sample.get());
    };
    ASSERT_EQ(sink->Run(0), S_OK);
    ASSERT_EQ(picture(0), S_OK);
    // The film was begun without sound: a sound sample is refused, and the pictures go on.
    const ComPtr<IMemInputPin> soundInput = ComPtr<IPin>(sinkFilter->AudioPin()).As<IMemInputPin>();
    ASSERT_TRUE(soundInput);
    const auto sound = ComPtr<IMediaSample>::Adopt(new HeapMediaSample(64));
    EXPECT_EQ(sound->SetActualDataLength(64), S_OK);
    EXPECT_EQ(soundInput->Receive(sound.get()), E_FAIL);
    sinkFilter->KeepFileOverStop(true);
    ASSERT_EQ(sink->Stop(), S_OK);
    EXPECT_FALSE(sinkFilter->Completed()) << "the film goes on after the new connection";
    ASSERT_EQ(sink->Run(0), S_OK);
    // 400,000 units of 100 ns are 40 ms, the second frame at 25 a second.
    ASSERT_EQ(picture(400'000), S_OK);
    // Must be taken back before the last stop, or the film would be left open again and never
    // completed.
    sinkFilter->KeepFileOverStop(false);
    ASSERT_EQ(sink->Stop(), S_OK);
    EXPECT_TRUE(sinkFilter->Completed());
    (void)sinkFilter->VideoPin()->Disconnect();
    // Closed before reading, so the bytes read below are those of the finished file.
    ASSERT_TRUE(file.Close());
    // Both pictures stand in the one index of the film.
    const std::string bytes = folder.Read(L"sink.avi");
    // Searched from the end, where the index stands, so the same four letters within picture data
    // before it would not be found first.
    const size_t index = bytes.rfind("idx1");
    ASSERT_NE(index, std::string::npos);
    uint32_t size = 0;
    // The chunk's length follows its four-character name. An index entry takes 16 bytes, so a
    // length of 32 means two pictures.
    std::memcpy(&size, bytes.data() + index + 4, 4);
    EXPECT_EQ(size / 16, 2u);
}

// Without a picture connection there is no format to begin a film with, so neither sound nor a run
// may open the file.
TEST(AviSinkFilter, RefusesSoundAndARunUntilThePicturesAreConnected) {
    const ComScope com;
    TempFolder folder;
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"sink.avi")));
    auto* sinkFilter = new AviSinkFilter(file);
    const auto sink = ComPtr<IBaseFilter>::Adopt(sinkFilter);
    const ComPtr<IMemInputPin> soundInput = ComPtr<IPin>(sinkFilter->AudioPin()).As<IMemInputPin>();
    ASSERT_TRUE(soundInput);
    const auto sound = ComPtr<IMediaSample>::Adopt(new HeapMediaSample(64));
    EXPECT_EQ(sound->SetActualDataLength(64), S_OK);
    EXPECT_EQ(soundInput->Receive(sound.get()), E_FAIL);
    EXPECT_EQ(sink->Run(0), E_FAIL);
    // Stopping a filter that never ran succeeds and leaves no trace in the file.
    EXPECT_EQ(sink->Stop(), S_OK);
    // The refused sample does not count as a failed write, unlike one lost in the middle of a
    // film, because no film had begun.
    EXPECT_FALSE(sinkFilter->HasFailed());
    EXPECT_EQ(file.Size(), 0u) << "nothing written";
}

// Pictures alone make a film of one stream; a second run, and a stop of a stopped filter, change nothing.
TEST_F(AviSinkOnPictures, WritesPicturesAloneAsAFilmOfOneStream) {
    ASSERT_EQ(sink->Stop(), S_OK);
    // Stopping before the first run must not write the beginning of a film just to end it.
    EXPECT_EQ(file.Size(), 0u);
    ASSERT_EQ(sink->Run(0), S_OK);
    const uint64_t begun = file.Size();
    // Run writes the beginning of the film itself, before a picture has come.
    EXPECT_GT(begun, 0u);
    ASSERT_EQ(sink->Run(0), S_OK);
    // The same size as before: a second header in the middle of the file would ruin it.
    EXPECT_EQ(file.Size(), begun);
    const ComPtr<IMemInputPin> input = ComPtr<IPin>(sinkFilter->VideoPin()).As<IMemInputPin>();
    ASSERT_TRUE(input);
    // A picture without a time is written all the same.
    const auto untimed = ComPtr<IMediaSample>::Adopt(new HeapMediaSample(16 * 8 * 3));
    EXPECT_EQ(untimed->SetActualDataLength(16 * 8 * 3), S_OK);
    EXPECT_EQ(input->Receive(untimed.get()), S_OK);
    ASSERT_EQ(sink->Stop(), S_OK);
    EXPECT_TRUE(sinkFilter->Completed());
    ASSERT_EQ(sink->Stop(), S_OK);
    // Starts at a value other than the one expected, so the check proves that GetState has written
    // it.
    FILTER_STATE state = State_Running;
    ASSERT_EQ(sink->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    (void)sinkFilter->VideoPin()->Disconnect();
    ASSERT_TRUE(file.Close());
    const std::string bytes = folder.Read(L"sink.avi");
    size_t streams = 0;
    // An AVI file has one strh chunk for each stream. The search goes on four bytes behind each
    // find, past the name just counted.
    for (size_t at = bytes.find("strh"); at != std::string::npos; at = bytes.find("strh", at + 4)) ++streams;
    EXPECT_EQ(streams, 1u);
    // The type auds marks a sound stream. None may be declared, since the sound pin was not
    // connected.
    EXPECT_EQ(bytes.find("auds"), std::string::npos);
    EXPECT_NE(bytes.find("00dc"), std::string::npos) << "the picture is stored";
}

// A sample that cannot be written is refused alone: the next is written again, and the film, short of one sample,
// is never called complete.
TEST_F(AviSinkOnPictures, RefusesOnlyTheSampleThatCouldNotBeWritten) {
    const ComPtr<IMemInputPin> input = ComPtr<IPin>(sinkFilter->VideoPin()).As<IMemInputPin>();
    ASSERT_TRUE(input);
    // Takes the size as well, so the same helper makes a normal picture and one too large for the
    // memory allowed below.
    const auto picture = [&](long size, REFERENCE_TIME start) {
        const auto sample = ComPtr<IMediaSample>::Adopt(new HeapMediaSample(size));
        EXPECT_EQ(sample->SetActualDataLength(size), S_OK);
        EXPECT_EQ(sample->SetTime(&start, nullptr), S_OK);
        return sample;
    };
    ASSERT_EQ(sink->Run(0), S_OK);
    ASSERT_EQ(input->Receive(picture(16 * 8 * 3, 0).get()), S_OK);
    EXPECT_FALSE(sinkFilter->HasFailed());
    // Made before the memory is limited: the failure has to come from the sink's taking the sample
    // and not from the making of it.
    const ComPtr<IMediaSample> large = picture(2'000'000, 400'000);
    {
        const ScopedAvailableMemory memory({1'000'000});  // No room to take the large sample.
        EXPECT_EQ(input->Receive(large.get()), E_FAIL);
    }
    // Stays set while writing goes on. The next picture is accepted, yet the film is still not
    // reported as completed at the end.
    EXPECT_TRUE(sinkFilter->HasFailed());
    // The limit ended with the block above, so this sample meets normal conditions again.
    EXPECT_EQ(input->Receive(picture(16 * 8 * 3, 800'000).get()), S_OK);
    ASSERT_EQ(sink->Stop(), S_OK);
    EXPECT_FALSE(sinkFilter->Completed());
    (void)sinkFilter->VideoPin()->Disconnect();
}

// A stop that cannot complete the film still answers S_OK and leaves the filter running; the film stays incomplete.
TEST_F(AviSinkOnPictures, StaysRunningWhenItsFilmCannotBeCompleted) {
    ASSERT_EQ(sink->Run(0), S_OK);
    static_cast<ByteSink&>(file).Fail();  // As a full disk would.
    // The writer has closed the file, so the next stop finds nothing left to do and stops the filter.
    for (const FILTER_STATE after : {State_Running, State_Stopped}) {
        ASSERT_EQ(sink->Stop(), S_OK);
        // Neither of the two expected states, so a GetState that wrote nothing would be noticed.
        FILTER_STATE state = State_Paused;
        ASSERT_EQ(sink->GetState(0, &state), S_OK);
        EXPECT_EQ(state, after);
        // Checked after both stops: the second one, which does stop the filter, must not turn the
        // broken film into a completed one.
        EXPECT_FALSE(sinkFilter->Completed());
    }
    (void)sinkFilter->VideoPin()->Disconnect();
}

// Lends samples until its budget is spent, then answers as an allocator whose buffers the graph has taken back.
class RationedAllocator final : public IMemAllocator {
public:
    // Zero lends nothing from the start, a positive number is counted down, and a negative one is
    // never counted.
    explicit RationedAllocator(int budget) : budget_(budget) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        *object = id == IID_IMemAllocator || id == IID_IUnknown ? static_cast<IMemAllocator*>(this) : nullptr;
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // The count begins at one for whoever created the object, and the last Release deletes it,
    // since these allocators live on the heap.
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = --references_;
        if (left == 0) delete this;
        return ULONG(left);
    }
    // Takes the wishes over unchanged. GetBuffer makes its samples of this size, so the properties
    // have to be set before the first sample is asked for.
    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* wanted, ALLOCATOR_PROPERTIES* actual) override {
        properties_ = *wanted;
        *actual = properties_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) override {
        *properties = properties_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Decommit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override {
        // The code of an allocator that is not committed, which a sender can tell from a failed
        // delivery. For a budget of 1, the first call lends a sample and the second ends here.
        if (budget_ == 0) return VFW_E_NOT_COMMITTED;
        if (budget_ > 0) --budget_;
        *sample = new HeapMediaSample(properties_.cbBuffer);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample*) override { return S_OK; }

private:
    std::atomic<LONG> references_{1};
    ALLOCATOR_PROPERTIES properties_{};
    int budget_;
};

// The far end of a sound connection, whose allocator runs dry as the test says: for each connection in turn, the
// samples it lends (-1: without end). It keeps every byte it receives and counts the graph's stops.
class RationedSoundSink final : public FilterBase {
public:
    // One budget for each connection, in order of the connections; those beyond the list lend
    // without end.
    explicit RationedSoundSink(std::vector<int> budgets) : budgets_(std::move(budgets)) {}

    IPin* Pin() { return &pin_; }

    ByteBuffer received;
    // Counts the connections accepted so far and is not reduced by a disconnect, so it also tells
    // which budget is due.
    int connections = 0;
    int stops = 0;

protected:
    std::vector<IPin*> Pins() override { return {&pin_}; }
    // Called when the filter stops; answering true lets the stop go through.
    bool OnStop() override {
        ++stops;
        return true;
    }

private:
    class InputPin final : public TestPin, public IMemInputPin {
    public:
        explicit InputPin(RationedSoundSink& owner) : TestPin(owner, PINDIR_INPUT, L"Sound"), owner_(owner) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
            if (!object) return E_POINTER;
            *object = id == IID_IMemInputPin                 ? static_cast<void*>(static_cast<IMemInputPin*>(this))
                      : id == IID_IPin || id == IID_IUnknown ? static_cast<void*>(static_cast<IPin*>(this))
                                                             : nullptr;
            if (!*object) return E_NOINTERFACE;
            AddRef();
            return S_OK;
        }
        // The pin is a member of the filter, so its references are counted there.
        ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }

        HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
        // A second connection is refused until Disconnect has cleared the peer, so a reconnection
        // has to part the pins properly first. The counter goes up only once the type has been
        // accepted.
        HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override {
            if (peer_) return VFW_E_ALREADY_CONNECTED;
            if (!type || type->majortype != MEDIATYPE_Audio) return VFW_E_TYPE_NOT_ACCEPTED;
            connection_.Assign(*type);
            peer_ = ComPtr<IPin>(connector);
            ++owner_.connections;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Disconnect() override {
            peer_.reset();
            return S_OK;
        }
        // The temporary pointer takes a reference and release passes it on to the caller, while
        // the pin's own stays in place.
        HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
            *pin = ComPtr<IPin>(peer_).release();
            return *pin ? S_OK : VFW_E_NOT_CONNECTED;
        }
        HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
            if (!peer_) return VFW_E_NOT_CONNECTED;
            return connection_.CopyTo(*type) ? S_OK : E_OUTOFMEMORY;
        }
        HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_OK; }

        HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override {
            // ReceiveConnection has already raised the counter, so the first connection reads
            // entry 0. With budgets of {0}, the first connection gets 0 and the second, behind the
            // end of the list, gets -1.
            const size_t turn = size_t(owner_.connections - 1);
            const int budget = turn < owner_.budgets_.size() ? owner_.budgets_[turn] : -1;
            *allocator = new RationedAllocator(budget);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
        // Appends, in contrast to the recording pin, so missing, doubled or misplaced bytes show
        // in one comparison at the end.
        HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
            BYTE* data = nullptr;
            if (FAILED(sample->GetPointer(&data))) return E_FAIL;
            owner_.received.insert(owner_.received.end(), data, data + sample->GetActualDataLength());
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample**, long, long*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

    private:
        RationedSoundSink& owner_;
        ComPtr<IPin> peer_;
        MediaType connection_;
    };

    std::vector<int> budgets_;
    InputPin pin_{*this};
};

// When the allocator answers that no sample can be had, the graph is stopped, the sound connected
// anew, and the same block sent again. The test counts connections and stops and compares the
// bytes, so neither a lost nor a doubled block passes.
TEST(DirectShowGraphWriter, ConnectsItsSoundAnewWhenNoSampleCanBeHad) {
    const ComScope com;
    const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};
    // The most the film's sound writer hands over at once: 8192 frames of stereo, 32,768 bytes, one sample.
    std::vector<float> block(2 * 8192);
    // A ramp from -1 to 0.999 that repeats after 2,000 values, so bytes sent out of place differ
    // from the expected ones, as they would not with a constant.
    for (size_t i = 0; i < block.size(); ++i) block[i] = float(int(i % 2000) - 1000) / 1000.0f;
    // Two bytes for each value: 16,384 values make 32,768 bytes.
    ByteBuffer expected(block.size() * 2);
    FloatToPcm16(block, reinterpret_cast<int16_t*>(expected.data()));
    const struct {
        const char* what;
        std::vector<int> budgets;
        Delivery result;
        // The connections made in all, the first included. In the last case four of them mean
        // three new attempts, after which the sender gives up with NoSample although a fifth
        // budget is listed.
        int connections;
    } cases[] = {
        {"a sink that always has samples", {-1}, Delivery::Done, 1},
        {"one that has none at first", {0}, Delivery::Done, 2},
        {"one that runs dry at once, twice", {0, 0}, Delivery::Done, 3},
        {"one that never has a sample", {0, 0, 0, 0, 0}, Delivery::NoSample, 4},
    };
    for (const auto& test : cases) {
        const auto graph = ComPtr<IGraphBuilder>::Create(CLSID_FilterGraph);
        ASSERT_TRUE(graph);
        const ComPtr<IMediaControl> control = graph.As<IMediaControl>();
        ASSERT_TRUE(control);
        // Without a reference clock the graph does not pace its streams by time, so the test does
        // not have to wait for the sound to play.
        if (const ComPtr<IMediaFilter> clockless = graph.As<IMediaFilter>()) (void)clockless->SetSyncSource(nullptr);
        auto* source = new AudioSourceFilter(WaveFormatBlock::FromFormat(pcm, 0, 0));
        const auto sourceFilter = ComPtr<IBaseFilter>::Adopt(source);
        auto* sink = new RationedSoundSink(test.budgets);
        const auto sinkFilter = ComPtr<IBaseFilter>::Adopt(sink);
        ASSERT_EQ(graph->AddFilter(sourceFilter.get(), L"Audio Source"), S_OK);
        ASSERT_EQ(graph->AddFilter(sinkFilter.get(), L"Sink"), S_OK);
        ASSERT_EQ(graph->ConnectDirect(&source->Pin(), sink->Pin(), nullptr), S_OK) << test.what;
        ASSERT_TRUE(SUCCEEDED(control->Run())) << test.what;
        // Stops up to this point belong to the setup and are subtracted below.
        const int stopsBefore = sink->stops;

        // The callback does the reconnecting, so the sender need not know the graph; it calls it
        // when a delivery finds no sample.
        const Delivery result = DeliverSoundReconnecting(
            *source, block, [&] { return ReconnectSound(*graph, *control, *sourceFilter, *sinkFilter); });
        EXPECT_EQ(result, test.result) << test.what;
        EXPECT_EQ(sink->connections, test.connections) << test.what;
        // Each new connection costs exactly one stop of the graph, and the first costs none.
        EXPECT_EQ(sink->stops - stopsBefore, test.connections - 1) << test.what;
        if (test.result == Delivery::Done) {
            // Every byte once, in order.
            EXPECT_TRUE(sink->received == expected) << test.what << ": " << sink->received.size() << " bytes";
            // The graph runs again, and what comes next goes the same way.
            EXPECT_EQ(source->DeliverSamples(std::span(block).first(400)), Delivery::Done) << test.what;
            // The 400 are single values and not stereo frames, so 800 bytes are added.
            EXPECT_EQ(sink->received.size(), expected.size() + 400 * 2) << test.what;
        } else {
            // The block must not have arrived in full when the sender reports that it had no
            // sample.
            EXPECT_LT(sink->received.size(), expected.size()) << test.what;
        }
        (void)control->Stop();
        (void)graph->RemoveFilter(sourceFilter.get());
        (void)graph->RemoveFilter(sinkFilter.get());
    }
}

// A block goes out as at most one sample. What exceeds it is dropped and is neither sent with the
// next block nor at the flush.
TEST(AudioSourceFilter, SendsABlockInOneSampleAndNotWhatDoesNotFitIt) {
    const ComScope com;
    const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    const auto graph = ComPtr<IGraphBuilder>::Create(CLSID_FilterGraph);
    ASSERT_TRUE(graph);
    const ComPtr<IMediaControl> control = graph.As<IMediaControl>();
    if (const ComPtr<IMediaFilter> clockless = graph.As<IMediaFilter>()) (void)clockless->SetSyncSource(nullptr);
    auto* source = new AudioSourceFilter(WaveFormatBlock::FromFormat(pcm, 0, 0));
    const auto sourceFilter = ComPtr<IBaseFilter>::Adopt(source);
    auto* sink = new RationedSoundSink({-1});
    const auto sinkFilter = ComPtr<IBaseFilter>::Adopt(sink);
    ASSERT_EQ(graph->AddFilter(sourceFilter.get(), L"Audio Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(sinkFilter.get(), L"Sink"), S_OK);
    ASSERT_EQ(graph->ConnectDirect(&source->Pin(), sink->Pin(), nullptr), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // Two seconds at 48 kHz stereo: 768,000 bytes, of which one sample of 144,000 goes.
    std::vector<float> block(2 * 96'000);
    for (size_t i = 0; i < block.size(); ++i) block[i] = float(int(i % 500) - 250) / 250.0f;
    // The 192,000 values take 384,000 bytes as 16-bit PCM. The 144,000 that fit into a sample are
    // three quarters of a second at this format's 192,000 bytes a second.
    ByteBuffer expected(block.size() * 2);
    FloatToPcm16(block, reinterpret_cast<int16_t*>(expected.data()));
    // Done although most of the block was left out: the result speaks of the sample that was sent.
    EXPECT_EQ(source->DeliverSamples(block), Delivery::Done);
    ASSERT_EQ(sink->received.size(), 144'000u);
    // What arrives is the beginning of the block, unchanged and in order.
    EXPECT_TRUE(std::equal(sink->received.begin(), sink->received.end(), expected.begin()));
    // The rest is not sent later: the next block follows at once, and the end sends nothing more.
    EXPECT_EQ(source->DeliverSamples(std::span(block).first(100)), Delivery::Done);
    EXPECT_EQ(source->Flush(), Delivery::Done);
    // The second block has 100 values, which adds 200 bytes.
    ASSERT_EQ(sink->received.size(), 144'000u + 200);
    // That block starts with the same values as the first, so the bytes behind the first sample
    // are compared with the beginning of the expected ones and not with their continuation at
    // 144,000.
    EXPECT_TRUE(std::equal(sink->received.begin() + 144'000, sink->received.end(), expected.begin()));
    (void)control->Stop();
    (void)graph->RemoveFilter(sourceFilter.get());
    (void)graph->RemoveFilter(sinkFilter.get());
}

// A missing codec does not fail the source: it stays usable, connects with the compressed type and
// takes samples without sending anything. The film then has a sound stream, but an empty one.
TEST(AudioSourceFilter, KeepsAnEmptySoundStreamWhenItsCodecCannotBeHad) {
    const ComScope com;
    // IMA ADPCM under ids that no installed codec has.
    const WAVEFORMATEX adpcm{WAVE_FORMAT_IMA_ADPCM, 2, 22050, 22311, 2048, 4, 0};
    const WaveFormatBlock block = WaveFormatBlock::FromFormat(adpcm, 4321, 1);
    // 20,000 stereo frames, close to a second at 22,050 Hz and so more than a token amount, which
    // makes an empty sink at the end meaningful.
    const std::vector<float> samples(2 * 20'000, 0.25f);
    {
        const auto graph = ComPtr<IGraphBuilder>::Create(CLSID_FilterGraph);
        ASSERT_TRUE(graph);
        const ComPtr<IMediaControl> control = graph.As<IMediaControl>();
        if (const ComPtr<IMediaFilter> clockless = graph.As<IMediaFilter>()) (void)clockless->SetSyncSource(nullptr);
        auto* source = new AudioSourceFilter(block);
        const auto sourceFilter = ComPtr<IBaseFilter>::Adopt(source);
        // Usable even though the codec cannot be had, so this check does not tell a caller whether
        // sound will arrive.
        ASSERT_TRUE(source->IsUsable());
        auto* sink = new RationedSoundSink({-1});
        const auto sinkFilter = ComPtr<IBaseFilter>::Adopt(sink);
        ASSERT_EQ(graph->AddFilter(sourceFilter.get(), L"Audio Source"), S_OK);
        ASSERT_EQ(graph->AddFilter(sinkFilter.get(), L"Sink"), S_OK);
        // The connection stands because the sink looks at the major type alone and takes any
        // audio.
        ASSERT_EQ(graph->ConnectDirect(&source->Pin(), sink->Pin(), nullptr), S_OK);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        // The samples are taken and nothing is sent, to the end.
        EXPECT_EQ(source->DeliverSamples(samples), Delivery::Done);
        EXPECT_EQ(source->Flush(), Delivery::Done);
        EXPECT_TRUE(sink->received.empty());
        (void)control->Stop();
        (void)graph->RemoveFilter(sourceFilter.get());
        (void)graph->RemoveFilter(sinkFilter.get());
    }
    // The film writer keeps that source: its sound writer works, and the stream stays empty.
    TempFolder folder;
    DirectShowGraphWriter writer(folder.Path(L"film.avi"), L"");
    ASSERT_TRUE(writer.IsUsable());
    // Made from a complete format block instead of a rate and a channel count. The number of
    // channels checked below is that of the block.
    const SoundWriterRef sound = writer.CreateSoundWriter(block);
    EXPECT_FALSE(sound->HasFailed());
    EXPECT_EQ(sound->Channels(), 2);
}

}  // namespace
}  // namespace vesk
