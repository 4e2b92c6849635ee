#include "vesk/video/directshow_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/com.h"
#include "vesk/core/file_stream.h"
#include "vesk/video/directshow/directshow_filters.h"

namespace vesk {
namespace {

TEST(DirectShowGraphWriter, LeavesNothingWithoutItsCompressor) {
    const ComScope com;
    TempFolder folder;
    const WideString path = folder.Write(L"film.avi", "older");
    {
        DirectShowGraphWriter writer(path, L"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\none");
        ASSERT_TRUE(writer.IsUsable());
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
        EXPECT_TRUE(writer.CreateFrameSink(format)->IsFailed());
        EXPECT_FALSE(writer.Start());
        EXPECT_FALSE(writer.Finish());
    }
    {
        // A writer that is dropped unfinished leaves the older file too.
        DirectShowGraphWriter writer(path, L"");
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
        EXPECT_TRUE(writer.CreateFrameSink(format)->IsFailed());
    }
    EXPECT_EQ(folder.Read(L"film.avi"), "older");
    EXPECT_EQ(folder.Names(), StringList{L"film.avi"});
}

TEST(DirectShowGraphWriter, TakesOnlyTheFrameSizesOfDv) {
    const auto image = [](int32_t width, int32_t height, int32_t aspectX = 1, int32_t aspectY = 1) {
        ImageInfo info(PixelFormat::Bgra32, width, height);
        info.SetAspectRatio(aspectX, aspectY);
        return info;
    };
    EXPECT_EQ(DvSystemFor(image(720, 576, 16, 15)), DvSystem::Pal);
    EXPECT_EQ(DvSystemFor(image(720, 480, 8, 9)), DvSystem::Ntsc);
    // Square pixels show 640 x 480 at 4:3; other shapes do not.
    EXPECT_EQ(DvSystemFor(image(640, 480)), DvSystem::Ntsc);
    EXPECT_EQ(DvSystemFor(image(640, 480, 4, 3)), std::nullopt);
    EXPECT_EQ(DvSystemFor(image(1280, 720)), std::nullopt);

    // The system here has no DV encoder: the film fails as a whole and leaves nothing.
    const ComScope com;
    TempFolder folder;
    {
        const std::unique_ptr<DirectShowGraphWriter> writer = DirectShowGraphWriter::ForDv(folder.Path(L"dv.avi"));
        VideoFormat format;
        format.image = image(720, 576, 16, 15);
        format.frameRate = 25;
        EXPECT_TRUE(writer->CreateFrameSink(format)->IsFailed());
        EXPECT_FALSE(writer->Start());
        EXPECT_FALSE(writer->Finish());
    }
    EXPECT_TRUE(folder.Names().empty());
}

// A compressor filter that describes itself with a four-character code and records the state it is given.
class RecordingCompressor final : public FilterBase, public IAMVfwCompressDialogs {
public:
    explicit RecordingCompressor(uint32_t fourcc) : fourcc_(fourcc) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object && id == IID_IAMVfwCompressDialogs) {
            *object = static_cast<IAMVfwCompressDialogs*>(this);
            AddRef();
            return S_OK;
        }
        return FilterBase::QueryInterface(id, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return FilterBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return FilterBase::Release(); }
    HRESULT STDMETHODCALLTYPE ShowDialog(int, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(LPVOID, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetState(LPVOID state, int size) override {
        given.assign(static_cast<const uint8_t*>(state), static_cast<const uint8_t*>(state) + size);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SendDriverMessage(int message, LONG first, LONG second) override {
        // The interface passes pointers in 32 bits.
        auto* bytes = reinterpret_cast<uint8_t*>(uintptr_t(ULONG(first)));
        if (message == 0x5002 && second >= 12) {
            std::memcpy(bytes + 8, &fourcc_, 4);
            return S_OK;
        }
        if (message == 0x5001) {
            sent.assign(bytes, bytes + second);
            return S_OK;
        }
        return E_NOTIMPL;
    }

    ByteBuffer given;
    ByteBuffer sent;

protected:
    std::vector<IPin*> Pins() override { return {}; }

private:
    uint32_t fourcc_;
};

TEST(DirectShowGraphWriter, GivesACompressorOnlyTheStateSavedForIt) {
    const ComScope com;
    const struct {
        const char* what;
        ByteBuffer file;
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
        auto* recorder = new RecordingCompressor(mmioFOURCC('v', 'r', 't', 'c'));
        const auto compressor = ComPtr<IBaseFilter>::Adopt(recorder);
        ASSERT_EQ(compressor->JoinFilterGraph(nullptr, L"Recording Compressor"), S_OK);
        const std::optional<WideString> path = CompressorStatePath(*compressor);
        ASSERT_TRUE(path);
        EXPECT_TRUE(std::wstring_view(*path).ends_with(L"\\Recording Compressor.cfg")) << *path;
        if (!test.file.empty()) {
            ASSERT_TRUE(WriteWholeFile(*path, test.file)) << test.what;
        }
        EXPECT_EQ(ApplySavedCompressorState(*compressor), test.applied) << test.what;
        DeleteFileW(path->c_str());
        const ByteBuffer expected = test.applied ? ByteBuffer{7, 8, 9} : ByteBuffer{};
        EXPECT_EQ(recorder->given, expected) << test.what;
        EXPECT_EQ(recorder->sent, expected) << test.what;
    }
}

TEST(AviSinkFilter, LendsItsAllocatorOnlyToTheDecodersThatNeedIt) {
    const ComScope com;
    TempFolder folder;
    const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    const struct {
        const wchar_t* upstream;
        bool lent;
    } cases[] = {
        {L"LAV Audio Decoder", true},
        {L"ffdshow Audio Decoder", true},
        {L"lav audio decoder", false},  // Only as they name themselves.
        {L"Audio", false},
    };
    for (const auto& test : cases) {
        OutputFileStream file;
        ASSERT_TRUE(file.Create(folder.Path(L"sink.avi")));
        const auto sink = ComPtr<IBaseFilter>::Adopt(new AviSinkFilter(file));
        auto* source = new AudioSourceFilter(WaveFormatBlock::FromFormat(pcm, 0, 0));
        const auto sourceFilter = ComPtr<IBaseFilter>::Adopt(source);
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

}  // namespace
}  // namespace vesk
