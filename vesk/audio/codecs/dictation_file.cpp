/*
 * Reads DCT dictation files, a header followed by embedded WAV recordings, and opens their sound
 * as one stream. DctReader walks the header front to back and notes where each channel's bytes
 * lie, without loading them. Opening then goes over the file a second time, copies each noted
 * block to a temporary file, opens that as WAV and, for several channels, interleaves them through
 * ChannelJoin. Header errors reach the user through the task, while the opener answers its own
 * callers with a status stream. Reading fills the first half of the progress bar and opening the
 * channels the second.
 */
#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/dictation_file.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

constexpr uint16_t NewestVersion = 3;
// Limits both the channel count in the header and the channels inside a sole embedded WAV.
constexpr int MostChannels = 32;
constexpr DWORD OpenRetryBudget = 3000;
// A channel of 150,000 bytes is copied as 65,536, 65,536 and 18,928.
constexpr size_t CopyChunkBytes = 1 << 16;

// Bits that may be combined. HeaderOnly is tested first and ends the reading whatever else is set.
enum DctFlag : uint32_t { HeaderOnly = 1, Encrypted = 2, HasAttachments = 4 };

/// Every line break, CR, LF, CR LF or LF CR, as CR LF.
WideString WithCrLf(std::wstring_view text) {
    WideString lines;
    for (size_t index = 0; index < text.size(); ++index) {
        const wchar_t character = text[index];
        if (character != L'\r' && character != L'\n') {
            lines += character;
            continue;
        }
        lines += L"\r\n";
        const wchar_t partner = character == L'\r' ? L'\n' : L'\r';
        // Only the opposite character completes a pair, so LF LF stays two breaks, while LF CR LF
        // is one pair and a lone LF, also two.
        if (index + 1 < text.size() && text[index + 1] == partner) ++index;
    }
    return lines;
}

/// Reads the header into the record and finds the channels; a message for the user when the file cannot be read.
class DctReader {
public:
    DctReader(BufferedFile& file, TaskContext& task) : file_(file), task_(task) {}

    // Returns no value on success and the message otherwise; a failure leaves the record filled up
    // to the field that failed. Fields must be read in exactly this order, as each read moves the
    // file on to the next. There are three good endings: header only, encrypted, and plain, and
    // only the last fills the notes and the channels.
    std::optional<WideString> Read(DctInfo& info, std::vector<DctChannelBlock>& channels) {
        // Each field is judged as it is read.
        const auto version = file_.ReadLittleEndian<uint16_t>();
        if (!version) return ShortFile;
        info.version = *version;
        if (*version > NewestVersion) return L"Niet-ondersteunde versie DCT-bestandsformaat";
        const auto length = file_.ReadLittleEndian<uint32_t>();
        if (!length) return ShortFile;
        info.fileLength = *length;
        // A truncated or overlong file stops here, before a size inside it is used.
        if (*length != file_.Size()) return WrongLength;
        const auto flags = file_.ReadLittleEndian<uint32_t>();
        if (!flags) return ShortFile;
        info.flags = *flags;
        for (uint32_t& value : info.values) {
            const auto read = Word();
            if (!read) return ShortFile;
            value = *read;
        }
        // The mode keeps its default here and the channel list stays empty.
        if (*flags & HeaderOnly) return std::nullopt;
        // Before version 2 the flag meant nothing.
        const bool encrypted = (*flags & Encrypted) && *version >= 2;
        if (encrypted) {
            // The test is for a byte being there, not for its value, so a zero passes. It has to
            // be consumed even though it goes unused, or the time after it would be read one byte
            // early.
            if (!file_.ReadByte()) return ShortFile;  // The check of a key that this reader does not have.
            info.mode = DctMode::Encrypted;
        }
        const auto time = Word();
        if (!time) return ShortFile;
        info.time = *time;
        for (WideString& text : info.texts) {
            if (!ReadText(text)) return ShortFile;
        }
        const auto level = file_.ReadByte();
        if (!level) return ShortFile;
        info.level = *level;
        // The time, texts and level can be read without a key, so the record of an encrypted file
        // still carries them.
        if (encrypted) return std::nullopt;
        info.mode = DctMode::Plain;
        const auto notesLength = Word();
        // A missing length yields no notes, so the one test below covers both reads.
        const auto notes = notesLength ? file_.ReadBytes(*notesLength) : std::nullopt;
        if (!notes) return ShortFile;
        info.notes = WithCrLf(Utf8ToWide(ToText(*notes)));
        Progress();
        // Attachments lie between the notes and the channels and carry their own sizes, so they
        // must be read through to find where the channels begin.
        if ((*flags & HasAttachments) && !ReadAttachments(*version, info)) return ShortFile;
        if (const std::optional<WideString> error = ReadChannels(*version, channels)) return error;
        return std::nullopt;
    }

    static constexpr wchar_t WrongLength[] = L"Ongeldige bestandslengte";

private:
    static constexpr wchar_t ShortFile[] = L"Bestand lezen mislukt";

    static std::string_view ToText(const ByteBuffer& bytes) {
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }

    std::optional<uint32_t> Word() {
        Progress();
        return file_.ReadLittleEndian<uint32_t>();
    }

    /// A byte count and that many bytes of UTF-8.
    bool ReadText(WideString& text) {
        Progress();
        const auto count = file_.ReadByte();
        const auto bytes = count ? file_.ReadBytes(*count) : std::nullopt;
        if (!bytes) return false;
        // The cut counts characters after the conversion, so it cannot split a UTF-8 sequence, and
        // the file already stands behind the full byte count, ready for the next field.
        text = Utf8ToWide(ToText(*bytes)).substr(0, DctTextLength);
        return true;
    }

    bool ReadAttachments(uint16_t version, DctInfo& info) {
        const auto count = file_.ReadByte();
        if (!count) return false;
        for (int index = 0; index < *count; ++index) {
            DctAttachment attachment;
            // In a version 2 file a third attachment stored as ".pdf" becomes "Attachment2.pdf",
            // as the index counts from zero.
            if (!ReadText(attachment.name)) return false;
            // Older recorders stored only the extension.
            if (version < 3)
                attachment.name = Format(L"Attachment%d%s", index, attachment.name).substr(0, DctTextLength);
            const auto size = Word();
            auto data = size ? file_.ReadBytes(*size) : std::nullopt;
            if (!data) return false;
            attachment.data = std::move(*data);
            info.attachments.push_back(std::move(attachment));
        }
        return true;
    }

    bool Skip(uint64_t count) {
        Progress();
        // Comparing first refuses a block that claims more than the file has left. Callers pass
        // 32-bit sizes, so the cast cannot turn negative.
        return file_.Remaining() >= count && file_.Skip(static_cast<int64_t>(count));
    }

    /// Reading fills the first half of the bar.
    void Progress() {
        // Standing at byte 1,000 of 4,000 shows as 0.125. The test keeps an empty file from
        // dividing by zero.
        if (file_.Size() > 0) task_.SetProgress(0.5 * static_cast<double>(file_.Tell()) / file_.Size());
    }

    std::optional<WideString> ReadChannels(uint16_t version, std::vector<DctChannelBlock>& channels) {
        // Version 0 has no channel table: everything after the header is one recording.
        if (version == 0) {
            channels.push_back({file_.Tell(), file_.Remaining()});
            return std::nullopt;
        }
        const auto count = file_.ReadByte();
        if (!count) return ShortFile;
        if (*count == 0) return L"Bestand bevat geen audiokanalen";
        if (*count > MostChannels) return L"Bestand bevat te veel audiokanalen";
        for (int channel = 0; channel < *count; ++channel) {
            const auto size = Word();
            // Taken after the size has been read, so it points at the data itself. With a size of
            // 100 stored at offset 500, the block starts at 504 and the next size is read at 604.
            const uint64_t start = file_.Tell();
            if (!size || !Skip(*size)) return ShortFile;
            channels.push_back({start, *size});
        }
        return std::nullopt;
    }

    BufferedFile& file_;
    TaskContext& task_;
};

// On failure a partial target may remain, which the caller deletes. Closing is part of the result,
// as the copy is reopened by name straight afterwards.
bool CopyOut(BufferedFile& file, const DctChannelBlock& embedded, const WideString& target) {
    FileSink sink(target, 0, 0);  // Nobody else opens a channel before it is whole.
    ByteBuffer chunk(CopyChunkBytes);
    if (!file.SeekTo(embedded.start)) return false;
    for (uint64_t left = embedded.size; left > 0;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        if (!file.ReadExact(chunk.data(), count) || !sink.Write(std::span(chunk).first(count))) return false;
        left -= count;
    }
    return sink.Close();
}

/// Several mono streams as the channels of one, with the position and length of the first.
class ChannelJoin final : public SoundStream {
public:
    // Needs at least one channel, all of them mono and at the given rate. The base class is
    // initialised before the members, so the count is taken before the vector is moved from.
    ChannelJoin(std::vector<SoundStreamRef> channels, int sampleRate)
        : SoundStream(sampleRate, static_cast<int>(channels.size())),
          channels_(std::move(channels)),
          block_(MaxBlockFrames) {}

    StreamStatus Status() const override {
        // One bad channel makes the whole stream bad.
        for (const SoundStreamRef& channel : channels_) {
            if (!channel->IsGood()) return StreamStatus::BadInput;
        }
        return SoundStream::Status();
    }
    // The first channel can speak for all because seeking and reading move every channel by the
    // same frames.
    int32_t GetPosition() override { return channels_[0]->GetPosition(); }
    int32_t GetLength() override { return channels_[0]->GetLength(); }
    void Seek(int32_t frame) override {
        for (const SoundStreamRef& channel : channels_) channel->Seek(frame);
    }

    void Read(float* buffer, int frames) override {
        const size_t count = channels_.size();
        for (size_t channel = 0; channel < count; ++channel) {
            // The scratch block holds one channel at a time, so a caller may ask for at most
            // MaxBlockFrames. With two channels, frame 3 of the second lands at buffer index 3 * 2
            // + 1 = 7.
            channels_[channel]->Read(block_.data(), frames);
            for (int frame = 0; frame < frames; ++frame)
                buffer[static_cast<size_t>(frame) * count + channel] = block_[static_cast<size_t>(frame)];
        }
    }

private:
    std::vector<SoundStreamRef> channels_;
    std::vector<float> block_;
};

// Expects at least one block, with offsets into the file as it is now open. One channel that
// cannot be copied or opened fails the whole recording, whereas a cancel keeps those already
// opened.
SoundStreamRef OpenChannels(BufferedFile& file, const std::vector<DctChannelBlock>& blocks, TaskContext& task) {
    std::vector<SoundStreamRef> channels;
    for (size_t index = 0; index < blocks.size(); ++index) {
        if (task.IsCancelled()) break;
        // A channel is taken whole, as the recorder wrote it: one of over a million bytes only while half of the free
        // physical memory holds it.
        if (!MayAllocatePhysical(blocks[index].size, 1'000'000)) return MakeStatusStream(StreamStatus::BadInput);
        const WideString temporary = MakeTempFileName(L".tmp");
        if (!CopyOut(file, blocks[index], temporary)) {
            std::ignore = DeleteFileRetrying(temporary);  // Temporary, and the stream reports the failure.
            return MakeStatusStream(StreamStatus::BadInput);
        }
        // From here on the temporary file is left to DeleteFileWithStream; only a failed copy is
        // deleted by hand.
        const SoundStreamRef channel = DeleteFileWithStream(temporary, OpenWavFile(temporary));
        if (!channel->IsGood()) return MakeStatusStream(StreamStatus::BadInput);
        channels.push_back(channel);
        // With four blocks the first one done shows as 0.625.
        task.SetProgress(0.5 + 0.5 * static_cast<double>(index + 1) / static_cast<double>(blocks.size()));
    }
    // A cancel before the first channel was opened ends here.
    if (channels.empty()) return MakeStatusStream(StreamStatus::BadFormat);
    // A sole recording keeps its own rate and channels and needs no join. The test is on the
    // blocks, not the opened channels, so a recording of several channels cut short by a cancel
    // does not pass for a single one.
    if (blocks.size() == 1) {
        return channels[0]->Channels() > MostChannels ? MakeStatusStream(StreamStatus::BadFormat) : channels[0];
    }
    // After a cancel the channels not yet opened keep their place, silent.
    const SoundStreamRef& first = channels[0];
    // The added one makes up for the division rounding down: 12,345 frames at 8,000 Hz last
    // 1,543.125 ms and become 1,544. The product is 64-bit because it would overflow 32 bits from
    // 2,147,484 frames on.
    const auto milliseconds = static_cast<int32_t>(int64_t{first->GetLength()} * 1000 / first->SampleRate() + 1);
    while (channels.size() < blocks.size()) channels.push_back(MakeSilenceStream(milliseconds, first->SampleRate()));
    // Channels may differ in rate and in channels of their own: each becomes one channel at the highest rate.
    int rate = 0;
    // Channels at 8,000 and 16,000 Hz are joined at 16,000, so none loses bandwidth.
    for (const SoundStreamRef& channel : channels) rate = std::max(rate, channel->SampleRate());
    if (rate <= 0) return MakeStatusStream(StreamStatus::BadFormat);
    for (SoundStreamRef& channel : channels) ConvertSoundFormat(channel, rate, 1);
    return std::make_shared<ChannelJoin>(std::move(channels), rate);
}

}  // namespace

TaskResult ReadDctFile(const WideString& path, TaskContext& task, DctInfo& info,
                       std::vector<DctChannelBlock>& channels) {
    task.SetStatusText(Format(L"DCT-bestand Laden: %s", GetFileNamePart(path)), 0);
    // Both results are cleared before the file is opened, so a record used again shows nothing of
    // an earlier file even when opening fails.
    info = DctInfo();
    channels.clear();
    BufferedFile file(path, OpenRetryBudget);
    if (!file.IsOpen()) {
        task.ReportError(L"Bestand kon niet worden geopend");
        return TaskResult::Failed;
    }
    std::optional<WideString> error = DctReader(file, task).Read(info, channels);
    // The recorder may still have been writing it.
    if (!error && info.mode != DctMode::Encrypted && FileSizeByName(path) != info.fileLength) {
        // The size is asked for anew by name, since the comparison during the reading saw the file
        // only at that moment.
        error = DctReader::WrongLength;
    }
    if (error) {
        task.ReportError(*error);
        return TaskResult::Failed;
    }
    return TaskResult::Done;
}

SoundStreamRef OpenDctFile(const WideString& path, TaskContext& task) {
    task.SetStatusText(L"DCT-bestand Laden", 0);
    task.SetStatusText({}, 1);
    if (!FileExists(path)) return MakeStatusStream(StreamStatus::CannotRead);
    DctInfo info;
    std::vector<DctChannelBlock> blocks;
    // The reason has already been reported to the task; the stream says only that the format is
    // bad, even if the file could not be opened in there.
    if (ReadDctFile(path, task, info, blocks) != TaskResult::Done) return MakeStatusStream(StreamStatus::BadFormat);
    if (info.mode == DctMode::Encrypted) return MakeStatusStream(StreamStatus::Encrypted);
    // Files that hold only a header have no blocks and end here.
    if (blocks.empty()) return MakeStatusStream(StreamStatus::BadFormat);
    // The reading closed its own handle on return, so the file is opened again for the copying;
    // the block offsets count from its beginning.
    BufferedFile file(path, OpenRetryBudget);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    return OpenChannels(file, blocks, task);
}

}  // namespace vesk
