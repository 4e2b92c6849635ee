/*
 * Checks the wrapper around the FFmpeg libraries with its component absent, complete, and lacking
 * one library. The fixture's components_ decides which path the component id leads to, so each
 * test sets it before it calls LoadSeparately, which loads an instance apart from the shared one.
 * Without the component every tabled operation must give a fixed failure value, and with it the
 * same calls must give FFmpeg's own answers. The last test needs no component and drives the lock
 * callback through the life of one lock.
 */
#include "vesk/video/ffmpeg_library.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "tests/fixtures/vesk/audio/test_components.h"

namespace vesk {
namespace {

using FfmpegLibraryFiles = ComponentTest;

// Stands for any object of the library: an operation that reached for it without the library would crash.
template <class T>
T* Stranger() {
    // Each T gets its own zeroed block of 512 bytes, and repeated calls for one T return the same
    // address. The block is static, so it must never reach a real free.
    static int64_t storage[64] = {};
    return reinterpret_cast<T*>(storage);
}

// Lets operations that return pointers share one table with those that return numbers: a null
// pointer becomes 0.
int64_t AsNumber(const void* pointer) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer));
}

TEST_F(FfmpegLibraryFiles, EveryOperationAnswersItsFailureValueWithoutTheComponent) {
    // Must come before the load, which looks the component up.
    components_.Remove(FfmpegLibrary::ComponentId);
    const std::unique_ptr<FfmpegLibrary> library = FfmpegLibrary::LoadSeparately();
    ASSERT_FALSE(library->IsLoaded());
    FfmpegLibrary& l = *library;
    AVCodecContext* codec = Stranger<AVCodecContext>();
    AVFormatContext* format = Stranger<AVFormatContext>();
    AVPacket* packet = Stranger<AVPacket>();
    AVFrame* frame = Stranger<AVFrame>();
    SwrContext* resampler = Stranger<SwrContext>();
    uint8_t bytes[16] = {};
    uint8_t* planes[4] = {bytes, nullptr, nullptr, nullptr};
    const uint8_t* constPlanes[4] = {bytes, nullptr, nullptr, nullptr};
    const int strides[4] = {16, 0, 0, 0};
    AVDictionary* dictionary = nullptr;
    AVIOContext* io = nullptr;
    const struct {
        const char* operation;
        // The calls capture the locals by reference and run only in the loop below the table. That
        // loop has to stay ahead of the frees, which set frame and packet to null.
        std::function<int64_t()> call;
        // Pointers fail with 0 and most status codes with -1. D2Q returns two numbers, which its
        // case folds into one as num * 1000 + den, so a fraction of 0/1 is expected as 1.
        int64_t failure;
    } cases[] = {
        {"GuessFormat", [&] { return AsNumber(l.GuessFormat("mp4", "film.mp4")); }, 0},
        {"AllocFormatContext", [&] { return AsNumber(l.AllocFormatContext()); }, 0},
        {"AllocOutputContext", [&] { return AsNumber(l.AllocOutputContext("mp4")); }, 0},
        {"NewStream", [&] { return AsNumber(l.NewStream(format, 0)); }, 0},
        {"WriteHeader", [&] { return l.WriteHeader(format, &dictionary); }, -1},
        {"WriteFrame", [&] { return l.WriteFrame(format, packet); }, -1},
        {"InterleavedWriteFrame", [&] { return l.InterleavedWriteFrame(format, packet); }, -1},
        {"WriteTrailer", [&] { return l.WriteTrailer(format); }, -1},
        {"IoOpen", [&] { return l.IoOpen(&io, "film.mp4"); }, -1},
        {"IoClose", [&] { return l.IoClose(Stranger<AVIOContext>()); }, -1},
        {"FindEncoder", [&] { return AsNumber(l.FindEncoder(AV_CODEC_ID_MPEG4)); }, 0},
        {"AllocCodecContext", [&] { return AsNumber(l.AllocCodecContext(Stranger<AVCodec>())); }, 0},
        {"OpenCodec", [&] { return l.OpenCodec(codec, Stranger<AVCodec>(), &dictionary); }, -1},
        {"CloseCodec", [&] { return l.CloseCodec(codec); }, -1},
        {"AllocFrame", [&] { return AsNumber(l.AllocFrame()); }, 0},
        {"AllocFrameBuffer", [&] { return l.AllocFrameBuffer(frame); }, -1},
        {"MakeFrameWritable", [&] { return l.MakeFrameWritable(frame); }, -1},
        {"SendFrame", [&] { return l.SendFrame(codec, frame); }, -1},
        {"ReceivePacket", [&] { return l.ReceivePacket(codec, packet); }, -1},
        {"PictureSize", [&] { return l.PictureSize(AV_PIX_FMT_YUV420P, 64, 48); }, -1},
        {"PictureFill", [&] { return l.PictureFill(frame, bytes, AV_PIX_FMT_YUV420P, 4, 2); }, -1},
        {"AllocPacket", [&] { return AsNumber(l.AllocPacket()); }, 0},
        {"ScaleContext", [&] { return AsNumber(l.ScaleContext(4, 2, 30, 4, 2, 0, SWS_FAST_BILINEAR)); }, 0},
        {"Scale", [&] { return l.Scale(Stranger<SwsContext>(), constPlanes, strides, 2, planes, strides); }, -1},
        {"SwrAlloc", [&] { return AsNumber(l.SwrAlloc()); }, 0},
        {"SwrAllocSetOpts", [&] { return AsNumber(l.SwrAllocSetOpts(nullptr, 3, 3, 44100, 4, 3, 44100)); }, 0},
        {"SwrInit", [&] { return l.SwrInit(resampler); }, -1},
        {"SwrConvert", [&] { return l.SwrConvert(resampler, planes, 1, constPlanes, 1); }, -1},
        {"Malloc", [&] { return AsNumber(l.Malloc(16)); }, 0},
        {"SamplesAlloc", [&] { return l.SamplesAlloc(planes, nullptr, 2, 1024, AV_SAMPLE_FMT_S16); }, -1},
        {"AltSampleFormat", [&] { return l.AltSampleFormat(AV_SAMPLE_FMT_S16P); }, AV_SAMPLE_FMT_NONE},
        {"DefaultChannelLayout", [&] { return l.DefaultChannelLayout(2); }, -1},
        {"ChannelLayoutChannels", [&] { return l.ChannelLayoutChannels(0x3F); }, 0},
        {"BitsPerSample", [&] { return l.BitsPerSample(AV_SAMPLE_FMT_S16); }, 0},
        {"RescaleQ",
         [&] {
             // With the library this same call gives 6, so 0 can only be the failure value.
             return l.RescaleQ(250, {1, 1000}, {1, 25});
         },
         0},
        {"D2Q", [&] { return int64_t{l.D2Q(0.04, 1001000).num} * 1000 + l.D2Q(0.04, 1001000).den; }, 1},
        {"DictSet", [&] { return l.DictSet(&dictionary, "crf", "23"); }, -1},
        {"HasEncoder", [&] { return int64_t{l.HasEncoder(CodecId::Mpeg4)}; }, 0},
    };
    for (const auto& test : cases) EXPECT_EQ(test.call(), test.failure) << test.operation;
    // Those that answer nothing call nothing either.
    l.FreeContext(format);
    l.FreeFrame(frame);
    l.UnrefPacket(packet);
    l.FreePacket(packet);
    l.FreeScaleContext(Stranger<SwsContext>());
    l.SwrFree(&resampler);
    l.Free(bytes);
    l.Freep(&planes[0]);
    l.DictFree(&dictionary);
    // FreeFrame and FreePacket clear the caller's pointer even when there is no library to free
    // the object.
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(packet, nullptr);
    // Freep, in contrast, leaves the pointer as it was, because the memory has not been released.
    EXPECT_EQ(planes[0], bytes);
    EXPECT_FALSE(l.FfmpegCodecId(CodecId::H264));
    // The failed OpenCodec in the table must not have been counted.
    EXPECT_EQ(l.OpenCodecCount(), 0);
}

TEST_F(FfmpegLibraryFiles, PassesTheCallsOnToTheComponent) {
    const std::unique_ptr<FfmpegLibrary> library = FfmpegLibrary::LoadSeparately();
    ASSERT_TRUE(library->IsLoaded());
    FfmpegLibrary& l = *library;
    // A film name selects the muxer by its extension; a first argument selects it by its short
    // name.
    const AVOutputFormat* mp4 = l.GuessFormat(nullptr, "film.mp4");
    ASSERT_TRUE(mp4);
    EXPECT_STREQ(mp4->name, "mp4");
    EXPECT_STREQ(l.GuessFormat("dvd", nullptr)->name, "dvd");
    // The second argument bounds the numerator and denominator. Both frame durations fit well
    // below 1001000, so 0.04 comes back as exactly 1/25 and 1001/30000 keeps its exact form.
    EXPECT_EQ(l.D2Q(1 / 25.0, 1001000), (FfmpegRational{1, 25}));
    EXPECT_EQ(l.D2Q(1001 / 30000.0, 1001000), (FfmpegRational{1001, 30000}));
    EXPECT_EQ(l.BitsPerSample(AV_SAMPLE_FMT_S16), 16);
    EXPECT_EQ(l.BitsPerSample(AV_SAMPLE_FMT_FLTP), 32);
    // The planar format maps to its packed counterpart.
    EXPECT_EQ(l.AltSampleFormat(AV_SAMPLE_FMT_S16P), AV_SAMPLE_FMT_S16);
    // A layout is a mask with one bit per channel: 3 is front left (1) plus front right (2), and
    // 0x3F has six bits set, hence six channels.
    EXPECT_EQ(l.DefaultChannelLayout(2), 3);
    EXPECT_EQ(l.ChannelLayoutChannels(0x3F), 6);
    // 250 units of 1/1000 are a quarter of a second, which is 6.25 units of 1/25 and rounds to 6.
    EXPECT_EQ(l.RescaleQ(250, {1, 1000}, {1, 25}), 6);
    // Full brightness plane of 64 * 48 = 3072 bytes plus two colour planes of 32 * 24 = 768 bytes
    // each: 4608.
    EXPECT_EQ(l.PictureSize(AV_PIX_FMT_YUV420P, 64, 48), 64 * 48 * 3 / 2);

    // The scaler refuses missing planes before the library sees them.
    SwsContext* scaler = l.ScaleContext(4, 2, AV_PIX_FMT_BGRA, 4, 2, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR);
    ASSERT_TRUE(scaler);
    AVFrame* picture = l.AllocFrame();
    ASSERT_TRUE(picture);
    // Room for 4 * 2 brightness bytes and two colour planes of 2 * 1: 12 bytes. PictureFill only
    // points the frame's planes into this buffer, so the vector has to live as long as the frame
    // is used.
    std::vector<uint8_t> converted(size_t(l.PictureSize(AV_PIX_FMT_YUV420P, 4, 2)));
    EXPECT_EQ(l.PictureFill(picture, converted.data(), AV_PIX_FMT_YUV420P, 4, 2), int(converted.size()));
    // BGRA takes four bytes a pixel, so a row of four pixels is the stride of 16 below.
    uint8_t source[4 * 2 * 4] = {};
    const uint8_t* sourcePlanes[4] = {source, nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {16, 0, 0, 0};
    // The result is the number of rows written, here the full height of 2.
    EXPECT_EQ(l.Scale(scaler, sourcePlanes, sourceStrides, 2, picture->data, picture->linesize), 2);
    const uint8_t* noPlanes[4] = {};
    EXPECT_EQ(l.Scale(scaler, noPlanes, sourceStrides, 2, picture->data, picture->linesize), -1);
    EXPECT_EQ(l.PictureFill(nullptr, converted.data(), AV_PIX_FMT_YUV420P, 4, 2), -1);
    l.FreeScaleContext(scaler);
    l.FreeFrame(picture);

    // An encoder counts as open from its opening to its closing.
    const AVCodec* encoder = l.FindEncoder(AV_CODEC_ID_MPEG4);
    ASSERT_TRUE(encoder);
    AVCodecContext* context = l.AllocCodecContext(encoder);
    ASSERT_TRUE(context);
    // The encoder needs size, pixel format and time base before it is opened; without them opening
    // fails.
    context->width = 64;
    context->height = 48;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = {1, 25};
    ASSERT_GE(l.OpenCodec(context, encoder, nullptr), 0);
    EXPECT_EQ(l.OpenCodecCount(), 1);
    EXPECT_EQ(l.CloseCodec(context), 0);
    // Closing also clears the caller's pointer, so the context cannot be used after this.
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(l.OpenCodecCount(), 0);
}

TEST_F(FfmpegLibraryFiles, InstallsTheComponentUnderItsName) {
    components_.Remove(FfmpegLibrary::ComponentId);
    WideString path = L"unchanged";
    // On failure the path must keep its old value, which is why it starts with a recognisable
    // text.
    EXPECT_FALSE(EnsureFfmpegComponent(task_, &path));
    EXPECT_EQ(components_.updatedName, L"Video-onderdeel");
    ASSERT_EQ(task_.errors.size(), 1u);
    EXPECT_NE(task_.errors[0].find(L"\"Video-onderdeel\""), WideString::npos) << task_.errors[0];
    EXPECT_EQ(path, L"unchanged");

    components_.Use(FfmpegLibrary::ComponentId, L"components\\ffmpeg23.dll");
    EXPECT_TRUE(EnsureFfmpegComponent(task_, &path));
    // The component's relative path is resolved against the folder of the executable.
    EXPECT_EQ(path, JoinPath(ExecutableFolder(), L"components\\ffmpeg23.dll"));
    EXPECT_TRUE(FfmpegHasEncoder(CodecId::Mpeg4));
    EXPECT_FALSE(FfmpegHasEncoder(CodecId::None));
}

TEST_F(FfmpegLibraryFiles, LoadsTheLibrariesOnlyUnderTheComponentsOwnNames) {
    // A folder that holds the utility library under its release's own name only: nothing is loaded from it.
    const WideString components = JoinPath(ExecutableFolder(), L"components");
    WIN32_FIND_DATAW found{};
    // The question mark stands for one character, so this finds a name such as avutil-52.dll but
    // not avutil-52.orvik.dll.
    const HANDLE search = FindFirstFileW(JoinPath(components, L"avutil-5?.dll").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    const WideString folder = JoinPath(ExecutableFolder(), L"ffmpeg_named_test");
    const WideString released = JoinPath(folder, found.cFileName);
    // The result is ignored because the folder may remain from an earlier run; the copy below
    // overwrites for the same reason.
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(JoinPath(components, found.cFileName).c_str(), released.c_str(), FALSE));
    // The libraries are sought in the folder of this path. The file ffmpeg23.dll itself is not
    // copied there.
    components_.Use(FfmpegLibrary::ComponentId, L"ffmpeg_named_test\\ffmpeg23.dll");

    const std::unique_ptr<FfmpegLibrary> library = FfmpegLibrary::LoadSeparately();
    EXPECT_FALSE(library->IsLoaded());
    EXPECT_FALSE(library->Malloc(16));
    // The full path matters: a bare name could also match a library that another test has loaded
    // from the components folder.
    EXPECT_EQ(GetModuleHandleW(released.c_str()), nullptr);
    // Windows does not delete a library that is still loaded, so this relies on the refusal
    // checked above.
    DeleteFileW(released.c_str());
    RemoveDirectoryW(folder.c_str());

    // The component's own folder has them under its names, each handing its entry points on.
    components_.Use(FfmpegLibrary::ComponentId, L"components\\ffmpeg23.dll");
    const std::unique_ptr<FfmpegLibrary> named = FfmpegLibrary::LoadSeparately();
    EXPECT_TRUE(named->IsLoaded());
    for (const wchar_t* file : {L"avutil-52.orvik.dll", L"swscale-2.orvik.dll", L"swresample-0.orvik.dll",
                                L"avcodec-55.orvik.dll", L"avformat-55.orvik.dll"})
        EXPECT_NE(GetModuleHandleW(JoinPath(components, file).c_str()), nullptr) << file;
}

TEST_F(FfmpegLibraryFiles, LoadsWithoutTheResamplerWhoseOperationsThenFail) {
    // The component's folder once more, but for the resampler under its component name.
    const WideString components = JoinPath(ExecutableFolder(), L"components");
    const WideString folder = JoinPath(ExecutableFolder(), L"ffmpeg_no_resampler_test");
    CreateDirectoryW(folder.c_str(), nullptr);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(JoinPath(components, L"*.dll").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        // In a do loop, continue goes on to the condition, so FindNextFileW still moves to the
        // next file.
        if (std::wstring_view(found.cFileName) == L"swresample-0.orvik.dll") continue;
        ASSERT_TRUE(
            CopyFileW(JoinPath(components, found.cFileName).c_str(), JoinPath(folder, found.cFileName).c_str(), FALSE));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    components_.Use(FfmpegLibrary::ComponentId, L"ffmpeg_no_resampler_test\\ffmpeg23.dll");

    const std::unique_ptr<FfmpegLibrary> library = FfmpegLibrary::LoadSeparately();
    EXPECT_TRUE(library->IsLoaded());
    // Memory comes from the utility library, which shows that the others work while the resampler
    // is absent.
    void* block = library->Malloc(16);
    EXPECT_NE(block, nullptr);
    library->Free(block);
    EXPECT_EQ(library->SwrAlloc(), nullptr);
    // Valid arguments, stereo (3) and front centre alone (4), so null can only come from the
    // missing resampler.
    EXPECT_EQ(library->SwrAllocSetOpts(nullptr, 3, AV_SAMPLE_FMT_FLT, 44100, 4, AV_SAMPLE_FMT_FLT, 44100), nullptr);
    EXPECT_EQ(library->SwrInit(Stranger<SwrContext>()), -1);
    // The libraries stay loaded for the life of the process, so their copies stay behind in the test's folder.
}

// The second argument chooses the operation: 0 creates the lock in the slot, 1 takes it, 2
// releases it and 3 destroys it. FFmpeg reads an answer of 0 as success.
TEST(FfmpegLockCallback, KeepsOneCriticalSectionPerSlot) {
    void* slot = nullptr;
    EXPECT_EQ(FfmpegLockCallback(&slot, 0), 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(FfmpegLockCallback(&slot, 1), 0);
    // Held: another thread cannot take it until it is released.
    auto* section = static_cast<CRITICAL_SECTION*>(slot);
    // Starts as the opposite of what is expected, so the check passes only if the thread really
    // tried and failed.
    bool taken = true;
    // It takes a second thread, since a critical section lets its owner enter again. Trying
    // instead of waiting keeps the join from hanging while the lock is held.
    std::thread other([&] {
        taken = TryEnterCriticalSection(section) != 0;
        // A critical section must be left by the thread that entered it.
        if (taken) LeaveCriticalSection(section);
    });
    other.join();
    EXPECT_FALSE(taken);
    EXPECT_EQ(FfmpegLockCallback(&slot, 2), 0);
    std::thread after([&] {
        taken = TryEnterCriticalSection(section) != 0;
        if (taken) LeaveCriticalSection(section);
    });
    // Joining first makes it certain that the thread has written taken and left the section before
    // the lock is destroyed.
    after.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(FfmpegLockCallback(&slot, 3), 0);
    EXPECT_EQ(slot, nullptr);
    // An empty slot is left alone.
    EXPECT_EQ(FfmpegLockCallback(&slot, 3), 0);
    EXPECT_EQ(FfmpegLockCallback(&slot, 1), 0);
}

}  // namespace
}  // namespace vesk
