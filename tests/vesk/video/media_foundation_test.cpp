/*
 * Runs the WMA and WMV encoders against a fake Media Foundation transform, so that the tests
 * decide which types are offered and when input is refused. The fixture's factory hands the same
 * transform to each encoder that asks. The encoder picks types from the offered lists, feeds
 * samples in and takes packets out, while the fake logs the types, messages and input sizes it
 * receives. The media types and samples are real Media Foundation objects, so the tests that
 * encode first require the library to have loaded.
 */
#include "vesk/video/media_foundation.h"

#include <mferror.h>
#include <propsys.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// 0x162 is 354 in decimal, which is how this subtype shows up in the recorded calls.
const GUID Wma9 = MediaSubtype(0x162);
const GUID Wmv3 = MediaSubtype(MakeFourCc('W', 'M', 'V', '3'));
const GUID AudioType = MediaSubtype(0x73647561);
const GUID VideoType = MediaSubtype(0x73646976);

// The settings a transform is given, as "property id = value"; it refuses every setting once `refuse` is set.
class FakeProperties final : public IPropertyStore {
public:
    std::vector<std::string> set;
    bool refuse = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the store is a member of the transform and lives exactly as
    // long as it does; releasing it must not delete anything.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY, PROPVARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override {
        if (refuse) return E_INVALIDARG;
        // Only the property's number is kept, not its GUID. A value that is not a boolean is read
        // as an unsigned 32-bit integer, so a setting of another type would need its own branch
        // here.
        const std::string shown =
            value.vt == VT_BOOL ? (value.boolVal == VARIANT_TRUE ? "true" : "false") : std::to_string(value.ulVal);
        set.push_back(std::to_string(key.pid) + " = " + shown);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return S_OK; }
};

// An encoder transform that holds at most `capacity` inputs and gives one packet of 4 bytes for each, stamped
// with the input's time; it refuses further input until its packets are taken.
class FakeTransform final : public IMFTransform {
public:
    explicit FakeTransform(const MediaFoundationLibrary& library) : library_(library) {}

    // Tests change this between calls. At 0 the transform refuses all input and, once empty, has
    // no output either.
    size_t capacity = 2;
    std::vector<ComPtr<IMFMediaType>> outputTypes;
    std::vector<ComPtr<IMFMediaType>> inputTypes;
    std::vector<std::string> calls;
    std::vector<DWORD> inputSizes;
    // Counts inputs turned away with MF_E_NOTACCEPTING, which proves that a test really reached
    // the full state.
    int refusals = 0;
    FakeProperties properties;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == __uuidof(IMFTransform)) {
            *object = static_cast<IMFTransform*>(this);
            AddRef();
            return S_OK;
        }
        // The settings are a separate object, so this pointer does not touch the transform's own
        // reference count.
        if (id == __uuidof(IPropertyStore)) {
            *object = static_cast<IPropertyStore*>(&properties);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count is kept but nothing is deleted at zero, since the fixture owns the transform as a
    // member.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    HRESULT STDMETHODCALLTYPE GetStreamLimits(DWORD*, DWORD*, DWORD*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStreamCount(DWORD*, DWORD*) override { return E_NOTIMPL; }
    // In Media Foundation, E_NOTIMPL here means that the streams are numbered from 0, so the
    // caller can go on without a list of ids.
    HRESULT STDMETHODCALLTYPE GetStreamIDs(DWORD, DWORD*, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInputStreamInfo(DWORD, MFT_INPUT_STREAM_INFO*) override { return E_NOTIMPL; }
    // The zeroed flags tell the caller that it must supply the output sample itself, and
    // ProcessOutput relies on that when it writes into pSample. 64 bytes leave ample room for the
    // 4 of a packet.
    HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD, MFT_OUTPUT_STREAM_INFO* info) override {
        *info = {};
        info->cbSize = 64;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttributes(IMFAttributes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOutputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteInputStream(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddInputStreams(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInputAvailableType(DWORD, DWORD index, IMFMediaType** type) override {
        return Offer(inputTypes, index, type);
    }
    HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD, DWORD index, IMFMediaType** type) override {
        return Offer(outputTypes, index, type);
    }
    HRESULT STDMETHODCALLTYPE SetInputType(DWORD, IMFMediaType* type, DWORD) override {
        calls.push_back("input type " + Describe(*type));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetOutputType(DWORD, IMFMediaType* type, DWORD) override {
        calls.push_back("output type " + Describe(*type));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInputCurrentType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOutputCurrentType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInputStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOutputStatus(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOutputBounds(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ProcessEvent(DWORD, IMFMediaEvent*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR) override {
        // Only the two messages that the tests look for get a name; others are still logged, so an
        // unexpected one would break an exact comparison of the calls.
        calls.push_back(message == MFT_MESSAGE_COMMAND_DRAIN            ? "drain"
                        : message == MFT_MESSAGE_NOTIFY_START_OF_STREAM ? "start"
                                                                        : "message");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ProcessInput(DWORD, IMFSample* sample, DWORD) override {
        // The check comes before anything is recorded, so inputSizes lists accepted samples only
        // and a sample offered again after a refusal is counted once.
        if (held_.size() >= capacity) {
            ++refusals;
            return MF_E_NOTACCEPTING;
        }
        LONGLONG time = 0;
        sample->GetSampleTime(&time);
        DWORD size = 0;
        sample->GetTotalLength(&size);
        inputSizes.push_back(size);
        held_.push_back(time);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD, DWORD, MFT_OUTPUT_DATA_BUFFER* output, DWORD*) override {
        // An empty transform asks for more input whether or not it was told to drain, which is
        // what ends a caller's loop over the output.
        if (held_.empty()) return MF_E_TRANSFORM_NEED_MORE_INPUT;
        ComPtr<IMFMediaBuffer> buffer;
        output->pSample->GetBufferByIndex(0, buffer.put());
        BYTE* data = nullptr;
        buffer->Lock(&data, nullptr, nullptr);
        // The payload is the packet's running number, and only number 0 is marked as a clean
        // point. Later packets are therefore not key frames.
        const uint32_t number = produced_++;
        std::memcpy(data, &number, 4);
        buffer->Unlock();
        buffer->SetCurrentLength(4);
        // The oldest input's time goes out first and is then dropped, so packets leave in input
        // order and each one frees a place for another input.
        output->pSample->SetSampleTime(held_.front());
        output->pSample->SetUINT32(MFSampleExtension_CleanPoint, number == 0);
        held_.erase(held_.begin());
        return S_OK;
    }

    // Creates a real media type through the loaded library, so it can be called only where the
    // library is available.
    ComPtr<IMFMediaType> NewType(const GUID& major, const GUID& subtype) {
        ComPtr<IMFMediaType> type;
        EXPECT_TRUE(SUCCEEDED(library_.createMediaType(type.put())));
        type->SetGUID(MF_MT_MAJOR_TYPE, major);
        type->SetGUID(MF_MT_SUBTYPE, subtype);
        return type;
    }

private:
    // Walks a list as the transform's type enumeration does: the index past the end gives
    // MF_E_NO_MORE_TYPES, which also covers an empty list. The caller gets a pointer to the very
    // object in the list, so a test can later read what an encoder wrote into it.
    static HRESULT Offer(const std::vector<ComPtr<IMFMediaType>>& types, DWORD index, IMFMediaType** type) {
        if (index >= types.size()) return MF_E_NO_MORE_TYPES;
        *type = ComPtr<IMFMediaType>(types[index]).release();
        return S_OK;
    }
    // Gives the first field of the subtype and, if there is one, the sample rate, as in "354
    // 44100". Video types carry no sample rate and show the number alone.
    static std::string Describe(IMFMediaType& type) {
        GUID subtype{};
        type.GetGUID(MF_MT_SUBTYPE, &subtype);
        UINT32 rate = 0;
        type.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate);
        return std::to_string(subtype.Data1) + (rate ? " " + std::to_string(rate) : "");
    }

    const MediaFoundationLibrary& library_;
    ULONG references_ = 1;
    // Times of the inputs accepted but not yet given out, oldest first; its size is compared with
    // capacity.
    std::vector<LONGLONG> held_;
    uint32_t produced_ = 0;
};

class MediaFoundation : public testing::Test {
protected:
    // Declared before the transform, which keeps a reference to it, so that it is built first and
    // destroyed last.
    const MediaFoundationLibrary library_ = MediaFoundationLibrary::Load(true);
    FakeTransform transform_{library_};
    // Counts the calls of the factory, so a test can tell that no transform was even asked for.
    int made_ = 0;
    TransformFactory factory_ = [this](const GUID&) {
        ++made_;
        return ComPtr<IMFTransform>(&transform_);
    };

    // Block alignment, sample size and configuration bytes are the same for each type made here;
    // the sound test expects the encoder to report exactly these values.
    ComPtr<IMFMediaType> AudioOf(const GUID& subtype, UINT32 rate, UINT32 channels, UINT32 bytesPerSecond) {
        ComPtr<IMFMediaType> type = transform_.NewType(AudioType, subtype);
        type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate);
        type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels);
        type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, bytesPerSecond);
        type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, 2973);
        type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
        const uint8_t config[] = {1, 2, 3};
        type->SetBlob(MF_MT_USER_DATA, config, sizeof config);
        return type;
    }
};

TEST_F(MediaFoundation, IsNotUsedBeforeWindows8) {
    const MediaFoundationLibrary old = MediaFoundationLibrary::Load(false);
    EXPECT_FALSE(old.loaded);
    // Both constructors must cope with a library that is not loaded: they leave the encoder not
    // working and never reach the factory.
    WmaAudioEncoder wma(Wma9, 44100, 2, 128000, old, factory_);
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Yuv420, 64, 48);
    MfWmvEncoder wmv(format, Wmv3, 500000, 80, old, factory_);
    EXPECT_FALSE(wma.IsWorking());
    EXPECT_FALSE(wmv.IsWorking());
    EXPECT_EQ(made_, 0);
}

TEST_F(MediaFoundation, EncodesSoundThroughATransformThatFillsUp) {
    ASSERT_TRUE(library_.loaded);
    // 128000 bits a second are 16000 bytes, so only the third offer has both the asked sample rate
    // and the asked bit rate.
    transform_.outputTypes = {AudioOf(Wma9, 44100, 2, 8000), AudioOf(Wma9, 48000, 2, 16000),
                              AudioOf(Wma9, 44100, 2, 16000)};
    // The encoder takes floats, so it should pass over the 16-bit PCM offer (1) for the float one
    // (3): 44100 * 2 channels * 4 bytes = 352800 a second.
    transform_.inputTypes = {AudioOf(MediaSubtype(1), 44100, 2, 176400), AudioOf(MediaSubtype(3), 44100, 2, 352800)};
    WmaAudioEncoder encoder(Wma9, 44100, 2, 128000, library_, factory_);
    ASSERT_TRUE(encoder.IsWorking());
    // The order counts as well: output type, then input type, then the start message.
    EXPECT_EQ(transform_.calls, (std::vector<std::string>{"output type 354 44100", "input type 3 44100", "start"}));
    EXPECT_EQ(encoder.BlockAlign(), 2973u);
    EXPECT_EQ(encoder.BitsPerSample(), 16u);
    EXPECT_EQ(encoder.CodecConfig(), (ByteBuffer{1, 2, 3}));

    // Five blocks without taking packets: the transform holds two, so it is emptied in between.
    const std::vector<float> block(2 * 441, 0.25f);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(encoder.Encode(block, 441)) << i;
    EXPECT_GT(transform_.refusals, 0);
    ASSERT_EQ(transform_.inputSizes.size(), 5u);
    // 441 samples for each of 2 channels at 4 bytes make 3528 bytes.
    EXPECT_EQ(transform_.inputSizes[0], 441u * 2 * 4);
    ASSERT_TRUE(encoder.Flush());
    EXPECT_EQ(transform_.calls.back(), "drain");
    // A block of 441 samples lasts exactly 10 ms, a whole number of 100 ns units, so its position
    // survives the change of units without rounding.
    std::vector<int64_t> times;
    EncodedPacket packet;
    while (encoder.GetPacket(packet)) times.push_back(packet.pts);
    // Every block came out once, in order, at its place in samples.
    EXPECT_EQ(times, (std::vector<int64_t>{0, 441, 882, 1323, 1764}));
}

TEST_F(MediaFoundation, FailsOnATransformThatNeitherTakesNorGives) {
    ASSERT_TRUE(library_.loaded);
    transform_.outputTypes = {AudioOf(Wma9, 44100, 2, 16000)};
    transform_.inputTypes = {AudioOf(MediaSubtype(3), 44100, 2, 352800)};
    transform_.capacity = 0;
    WmaAudioEncoder encoder(Wma9, 44100, 2, 128000, library_, factory_);
    ASSERT_TRUE(encoder.IsWorking());
    const std::vector<float> block(2 * 441, 0.25f);
    // The transform refuses the block and has no packet to give, so emptying it cannot help.
    // Encode has to give up instead of trying forever, and the sound encoder then counts as
    // failed.
    EXPECT_FALSE(encoder.Encode(block, 441));
    EXPECT_FALSE(encoder.IsWorking());
    // An offer that matches no type is refused as well.
    WmaAudioEncoder other(Wma9, 22050, 1, 32000, library_, factory_);
    EXPECT_FALSE(other.IsWorking());
}

TEST_F(MediaFoundation, EncodesPicturesOfFormat8) {
    ASSERT_TRUE(library_.loaded);
    ComPtr<IMFMediaType> wmv2 = transform_.NewType(VideoType, MediaSubtype(MakeFourCc('W', 'M', 'V', '2')));
    ComPtr<IMFMediaType> wmv3 = transform_.NewType(VideoType, Wmv3);
    const uint8_t config[] = {9, 8};
    wmv3->SetBlob(MF_MT_USER_DATA, config, sizeof config);
    // The wanted subtype is second in the list, so taking the first offer would fail the test.
    transform_.outputTypes = {wmv2, wmv3};
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Yuv420, 64, 48);
    MfWmvEncoder encoder(format, Wmv3, 500000, 80, library_, factory_);
    ASSERT_TRUE(encoder.IsWorking());
    EXPECT_EQ(encoder.FourCc(), MakeFourCc('W', 'M', 'V', '3'));
    // Variable rate in one pass at the asked quality, a key frame at least every 5 s.
    EXPECT_EQ(transform_.properties.set, (std::vector<std::string>{"20 = true", "21 = 1", "19 = 80", "10 = 5000"}));
    EXPECT_EQ(encoder.CodecPrivateData(), (ByteBuffer{9, 8}));
    UINT32 bitRate = 0;
    // The bit rate can be read here because the transform offers this same object and the encoder
    // writes its setting into it.
    wmv3->GetUINT32(MF_MT_AVG_BITRATE, &bitRate);
    EXPECT_EQ(bitRate, 500000u);

    VideoFrame frame;
    frame.image = RasterImage(PixelFormat::Bgra32, 64, 48);
    // A picture in another pixel format is turned down before it reaches the transform: after
    // three good frames, inputSizes holds just three entries.
    EXPECT_FALSE(encoder.EncodeFrame(frame));
    frame.image = RasterImage(PixelFormat::Yuv420, 64, 48);
    // Frames 0 and 40 fill the transform. Frame 80 is refused at first, the packets of 0 and 40
    // are taken out to make room, and then it goes in.
    for (int i = 0; i < 3; ++i) {
        frame.timeMs = 40 * i;
        ASSERT_TRUE(encoder.EncodeFrame(frame));
    }
    ASSERT_EQ(transform_.inputSizes.size(), 3u);
    // The three planes without the padding of their rows.
    EXPECT_EQ(transform_.inputSizes[0], 64u * 48 * 3 / 2);
    // The third frame made the transform give out two packets; no frame goes in before they are taken.
    frame.timeMs = 120;
    // This refusal means only that packets are waiting. The caller takes them and offers the same
    // frame again, so it must not be treated as a failure.
    EXPECT_FALSE(encoder.EncodeFrame(frame));
    EXPECT_TRUE(encoder.IsWorking());
    EncodedPacket packet;
    ASSERT_TRUE(encoder.GetPacket(packet));
    EXPECT_TRUE(packet.key);
    ASSERT_TRUE(encoder.GetPacket(packet));
    EXPECT_FALSE(packet.key);
    // Times come back in milliseconds, so the second packet carries the 40 of its frame.
    EXPECT_EQ(packet.pts, 40);
    EXPECT_EQ(packet.timeBase, (Rational{1, 1000}));
    ASSERT_TRUE(encoder.EncodeFrame(frame));
    // Frames 80 and 120 are still inside the transform; the flush brings them out.
    ASSERT_TRUE(encoder.Flush());
    std::vector<int64_t> times;
    while (encoder.GetPacket(packet)) times.push_back(packet.pts);
    EXPECT_EQ(times, (std::vector<int64_t>{80, 120}));
    // A frame that the transform neither takes nor makes room for is refused; the encoder stays usable.
    transform_.capacity = 0;
    // The flush left the transform empty, so there is nothing to take out. Unlike the sound
    // encoder in the same position, this one drops the frame and keeps working.
    EXPECT_FALSE(encoder.EncodeFrame(frame));
    EXPECT_TRUE(encoder.IsWorking());
    transform_.capacity = 4;
    EXPECT_TRUE(encoder.EncodeFrame(frame));
}

TEST_F(MediaFoundation, AVideoTransformThatRefusesItsSettingsFailsTheEncoder) {
    ASSERT_TRUE(library_.loaded);
    transform_.outputTypes = {transform_.NewType(VideoType, Wmv3)};
    transform_.properties.refuse = true;
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Yuv420, 64, 48);
    MfWmvEncoder encoder(format, Wmv3, 500000, 80, library_, factory_);
    EXPECT_FALSE(encoder.IsWorking());
    // No type was set and no message sent, so the refused settings stopped the encoder before it
    // configured the streams.
    EXPECT_TRUE(transform_.calls.empty());
}

}  // namespace
}  // namespace vesk
