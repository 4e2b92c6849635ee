/*
 * Answers the pass-through commands of an optical drive from a description of a disc instead of
 * hardware. Parse turns a text into a SimulatedCdDisc, and SimulatedCdDrives hands it to each
 * device it opens, together with a shared record that counts what is done to it. A device works
 * out its answer inside Start, reports the command as pending and signals the event, so callers go
 * through the same steps as with a real drive; a command set to hang stays open until Cancel.
 * Tables of contents, capacity and read limits come from one layout of the tracks.
 */
#include "vesk/audio/simulated_cd_drive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vesk/audio/sound_conversion.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/folder.h"
#include "vesk/core/number_text.h"

namespace vesk {
namespace {

/// Between the lead-out of one session and the first track of the next: lead-out, lead-in and pre-gap.
constexpr uint32_t SessionGapSectors = 11'400;
constexpr uint8_t IllegalRequest = 5;
constexpr uint8_t InvalidOpcode = 0x20;
constexpr uint8_t AddressOutOfRange = 0x21;
constexpr uint8_t InvalidField = 0x24;
constexpr uint16_t CdRomProfile = 0x0008;
constexpr uint16_t CdRProfile = 0x0009;
constexpr uint16_t TrackAtOnce = 0x002D;

// Sector addresses counted from zero. Each lead-out is the first sector past its session, and
// without a data track both data fields stay zero.
struct Layout {
    std::vector<uint32_t> starts;  // Every track's, the data track last.
    uint32_t audioLeadOut = 0;
    uint32_t dataStart = 0;
    uint32_t dataLeadOut = 0;
};

// Audio tracks follow each other without a gap. Tracks of 300 and 450 sectors with a data track of
// 1,000 give starts 0, 300 and 12,150 and lead-outs 750 and 13,150.
Layout LayOut(const SimulatedCdDisc& disc) {
    Layout layout;
    uint32_t at = 0;
    for (const uint32_t sectors : disc.audioTracks) {
        layout.starts.push_back(at);
        at += sectors;
    }
    layout.audioLeadOut = at;
    if (disc.dataTrackSectors > 0) {
        layout.dataStart = at + SessionGapSectors;
        layout.dataLeadOut = layout.dataStart + disc.dataTrackSectors;
        layout.starts.push_back(layout.dataStart);
    }
    return layout;
}

// Writes minutes, seconds and sectors as plain binary numbers. An address of 4,650, with the
// lead-in already added, gives 1, 2 and 0, since 4,500 sectors make a minute.
void PutMsf(uint8_t* bytes, uint32_t lba) {
    const uint32_t address = lba + LeadInSectors;
    bytes[0] = static_cast<uint8_t>(address / 4500);
    bytes[1] = static_cast<uint8_t>(address / SectorsPerSecond % 60);
    bytes[2] = static_cast<uint8_t>(address % SectorsPerSecond);
}

// Holds one command at a time, known by the address of its OVERLAPPED. The disc is read-only here,
// and the record is shared with the drives object, so its counts can outlast the device.
class SimulatedCdDevice final : public OpticalDevice {
public:
    SimulatedCdDevice(std::shared_ptr<const SimulatedCdDisc> disc, std::shared_ptr<SimulatedCdRecord> record)
        : disc_(std::move(disc)), record_(std::move(record)), layout_(LayOut(*disc_)) {}

    bool Start(PassThroughBlock& block, OVERLAPPED& overlapped, DWORD& error) override {
        // A second command before the first is finished, or a block whose sense area overlaps the
        // header or runs past the end, counts as misuse and starts nothing.
        if (running_ || block.header.Length != sizeof(SCSI_PASS_THROUGH_DIRECT) ||
            block.header.SenseInfoOffset < sizeof(SCSI_PASS_THROUGH_DIRECT) ||
            block.header.SenseInfoOffset + block.header.SenseInfoLength > sizeof(PassThroughBlock)) {
            ++record_->misuses;
            error = ERROR_INVALID_PARAMETER;
            return false;
        }
        running_ = &overlapped;
        cancelled_ = false;
        block.header.ScsiStatus = 0;
        // The block is complete before the event is set, so a waiting caller finds the whole
        // answer. A command that hangs leaves the event unsignalled.
        hung_ = !Execute(block);
        if (!hung_) SetEvent(overlapped.hEvent);
        error = ERROR_IO_PENDING;
        return false;
    }

    // Does not block, even when asked to wait: a hanging command gives ERROR_IO_INCOMPLETE.
    // Clearing running_ makes room for the next command, after an aborted one as well.
    bool Finish(OVERLAPPED& overlapped, bool /*wait*/, DWORD& error) override {
        if (running_ != &overlapped || hung_) {
            error = ERROR_IO_INCOMPLETE;
            return false;
        }
        running_ = nullptr;
        if (cancelled_) {
            error = ERROR_OPERATION_ABORTED;
            return false;
        }
        return true;
    }

    // Affects a hanging command alone; one that has ended keeps its result. Setting the event
    // releases the wait in CancelCommand, whose Finish then reports the abort.
    void Cancel() override {
        if (!running_ || !hung_) return;
        hung_ = false;
        cancelled_ = true;
        SetEvent(running_->hEvent);
    }

private:
    /// False when the command hangs.
    bool Execute(PassThroughBlock& block) {
        const uint8_t* cdb = block.header.Cdb;
        const auto data = static_cast<uint8_t*>(block.header.DataBuffer);
        const size_t length = block.header.DataTransferLength;
        if (length > 0 && !data) {
            block.SetSense(IllegalRequest, InvalidField, 0);
            return true;
        }
        const bool noDisc = disc_->fault == SimulatedCdFault::NoDisc;
        switch (static_cast<MmcCommand>(cdb[0])) {
            case MmcCommand::TestUnitReady:
                if (noDisc) block.SetSense(sense::NotReady, sense::MediumNotPresent, 0);
                return true;
            case MmcCommand::Inquiry:
                return Answer(block, InquiryData());
            case MmcCommand::GetConfiguration:
                if (disc_->profiles == SimulatedCdProfiles::Refused) {
                    block.SetSense(IllegalRequest, InvalidOpcode, 0);
                    return true;
                }
                return Answer(block, Configuration(ReadBig16(cdb + 2), noDisc));
            case MmcCommand::GetPerformance:
                return Performance(block, cdb[10]);
            case MmcCommand::ModeSense10:
                return ModePage(block, cdb[2] & 0x3F);
            case MmcCommand::ReadToc:
                if (noDisc) return NotPresent(block);
                return Answer(block, (cdb[2] & 0x0F) == 2 ? RawToc() : FormattedToc());
            case MmcCommand::ReadDiscInformation: {
                if (noDisc) return NotPresent(block);
                std::vector<uint8_t> info(34);
                WriteBig16(info.data(), 32);
                info[2] = disc_->blank ? 0x00 : 0x0E;  // Empty, or complete with its last session closed.
                if (disc_->erasable) info[2] |= 0x10;
                return Answer(block, info);
            }
            case MmcCommand::MechanismStatus:
                return Answer(block, std::vector<uint8_t>(8));
            case MmcCommand::SynchronizeCache:
                return true;
            case MmcCommand::ReadCapacity: {
                std::vector<uint8_t> capacity(8);
                // Capacity is given as the last address: a lead-out of 13,150 yields 13,149. The
                // larger value is taken because dataLeadOut is zero without a data track.
                WriteBig32(capacity.data(), std::max(layout_.dataLeadOut, layout_.audioLeadOut) - 1);
                WriteBig32(capacity.data() + 4, DataSectorBytes);
                return Answer(block, capacity);
            }
            case MmcCommand::Read10:
                std::fill_n(data, length, uint8_t{0});
                return true;
            case MmcCommand::ReadCd:
                return ReadCd(block, data, length);
            default:
                block.SetSense(IllegalRequest, InvalidOpcode, 0);
                return true;
        }
    }

    static bool NotPresent(PassThroughBlock& block) {
        block.SetSense(sense::NotReady, sense::MediumNotPresent, 0);
        return true;
    }

    // Cuts the answer to the room the caller gave, while the length field inside still states the
    // full size. ModeSense depends on that when it asks for eight bytes first. Bytes past a short
    // answer are left as they were.
    static bool Answer(PassThroughBlock& block, const std::vector<uint8_t>& answer) {
        const auto data = static_cast<uint8_t*>(block.header.DataBuffer);
        const size_t count = std::min<size_t>(answer.size(), block.header.DataTransferLength);
        std::copy_n(answer.begin(), count, data);
        return true;
    }

    static std::vector<uint8_t> InquiryData() {
        std::vector<uint8_t> answer(96);
        answer[0] = 0x05;  // A CD/DVD device.
        answer[1] = 0x80;  // Removable.
        answer[4] = 91;
        const char text[] = "VARNELO Simulated CD-ROM        1.00";
        std::copy_n(text, sizeof text - 1, answer.begin() + 8);
        return answer;
    }

    /// Profile list, core (ATAPI), removable medium and CD read, and for a writer incremental streaming and track at
    /// once; any other feature is a header alone.
    std::vector<uint8_t> Configuration(uint16_t code, bool noDisc) const {
        const uint16_t profile = disc_->profile != 0 ? disc_->profile : disc_->blank ? CdRProfile : CdRomProfile;
        // The flag marks the profile in the list as current. In the header-only case the header
        // still names the profile while no list entry is marked.
        const auto current = static_cast<uint8_t>(noDisc || disc_->profiles == SimulatedCdProfiles::HeaderOnly ? 0 : 1);
        std::vector<uint8_t> answer(8);
        if (!noDisc) WriteBig16(answer.data() + 6, profile);
        std::vector<uint8_t> descriptor;
        switch (code) {
            case feature::ProfileList:
                descriptor = {0, 0, 0x03, 4, 0, 0x08, static_cast<uint8_t>(profile == CdRomProfile ? current : 0), 0};
                if (disc_->writer) {
                    descriptor.insert(descriptor.end(),
                                      {0, 0x09, static_cast<uint8_t>(profile == CdRProfile ? current : 0), 0});
                }
                if (profile != CdRomProfile && profile != CdRProfile) {
                    descriptor.insert(descriptor.end(), {static_cast<uint8_t>(profile >> 8),
                                                         static_cast<uint8_t>(profile & 0xFF), current, 0});
                }
                // Set last, because the number of entries varies: 4 for one entry, 8 for two.
                descriptor[3] = static_cast<uint8_t>(descriptor.size() - 4);
                break;
            case feature::Core:
                descriptor = {0, 1, 0x07, 8, 0, 0, 0, 2, 1, 0, 0, 0};
                break;
            case feature::RemovableMedium:
                descriptor = {0, 3, 0x07, 4, 0x29, 0, 0, 0};
                break;
            case feature::CdRead:
                descriptor = {0, 0x1E, 0x0B, 4, 0, 0, 0, 0};
                break;
            case feature::IncrementalStreamingWritable:
            case TrackAtOnce:
                if (disc_->writer) descriptor = {0, static_cast<uint8_t>(code), 0x05, 4, 0, 0, 0, 0};
                break;
            default:
                break;
        }
        answer.insert(answer.end(), descriptor.begin(), descriptor.end());
        // The four length bytes are not counted. A header alone gives 4, which QueryFeature treats
        // as a failure; with an eight-byte descriptor it is 12.
        WriteBig32(answer.data(), static_cast<uint32_t>(answer.size() - 4));
        return answer;
    }

    /// Time-outs and capabilities; a read-only drive has no write parameters page.
    bool ModePage(PassThroughBlock& block, uint8_t page) const {
        std::vector<uint8_t> answer(8);
        if (page == 0x1D) {
            const uint8_t timeouts[12] = {0x1D, 10, 0, 0, 0, 0, 0, 12, 0, 20, 0, 0};
            answer.insert(answer.end(), std::begin(timeouts), std::end(timeouts));
        } else if (page == 0x2A) {
            std::vector<uint8_t> capabilities(22);
            capabilities[0] = 0x2A;
            capabilities[1] = 20;
            capabilities[2] = 0x03;  // Reads CD-R and CD-RW.
            capabilities[3] = disc_->writer ? 0x03 : 0x00;
            answer.insert(answer.end(), capabilities.begin(), capabilities.end());
        } else if (page == 0x05 && disc_->writer) {
            std::vector<uint8_t> parameters(56);
            parameters[0] = 0x05;
            parameters[1] = 54;
            parameters[2] = 0x01;  // Track at once.
            answer.insert(answer.end(), parameters.begin(), parameters.end());
        } else {
            block.SetSense(IllegalRequest, InvalidField, 0);
            return true;
        }
        WriteBig16(answer.data(), static_cast<uint16_t>(answer.size() - 2));
        return Answer(block, answer);
    }

    /// Write speeds of 10x, 20x and on, as many as the disc asks for, reading at 40x; a drive that only reads has none.
    bool Performance(PassThroughBlock& block, uint8_t type) const {
        if (!disc_->writer || type != 3) {
            block.SetSense(IllegalRequest, InvalidField, 0);
            return true;
        }
        std::vector<uint8_t> answer(8);
        for (uint32_t speed = 1; speed <= disc_->writeSpeeds; ++speed) {
            uint8_t descriptor[16] = {};
            WriteBig32(descriptor + 8, 7056);
            // Audio at normal speed is 176.4 thousand bytes a second, so 1,764 stands for 10x, and
            // the third step, 5,292, for 30x.
            WriteBig32(descriptor + 12, 1764 * speed);
            answer.insert(answer.end(), std::begin(descriptor), std::end(descriptor));
        }
        WriteBig32(answer.data(), static_cast<uint32_t>(answer.size() - 8));
        return Answer(block, answer);
    }

    // Lists each track and then the lead-out, in eight-byte entries with the address as a sector
    // number. Two tracks make three entries and 28 bytes, announced as 26 because the length
    // leaves out its own two.
    std::vector<uint8_t> FormattedToc() const {
        std::vector<uint8_t> answer(4);
        const size_t tracks = layout_.starts.size();
        answer[2] = 1;
        answer[3] = static_cast<uint8_t>(tracks);
        const auto add = [&](uint8_t control, uint8_t number, uint32_t lba) {
            uint8_t descriptor[8] = {0, static_cast<uint8_t>(0x10 | control), number};
            WriteBig32(descriptor + 4, lba);
            answer.insert(answer.end(), std::begin(descriptor), std::end(descriptor));
        };
        for (size_t track = 0; track < tracks; ++track) {
            add(track < disc_->audioTracks.size() ? 0 : 4, static_cast<uint8_t>(track + 1), layout_.starts[track]);
        }
        add(0, 0xAA, disc_->dataTrackSectors > 0 ? layout_.dataLeadOut : layout_.audioLeadOut);
        WriteBig16(answer.data(), static_cast<uint16_t>(answer.size() - 2));
        return answer;
    }

    // Describes the sessions separately, in 11-byte entries: for each the points 0xA0 with its
    // first track, 0xA1 with its last and 0xA2 with its lead-out, then the tracks themselves. The
    // data track has a second session to itself, so after two audio tracks its first and last
    // number are both 3.
    std::vector<uint8_t> RawToc() const {
        std::vector<uint8_t> answer(4);
        answer[2] = 1;
        answer[3] = disc_->dataTrackSectors > 0 ? 2 : 1;
        const auto add = [&](uint8_t session, uint8_t control, uint8_t point, uint32_t lba, uint8_t pmin = 0) {
            uint8_t descriptor[11] = {session, static_cast<uint8_t>(0x10 | control), 0, point};
            // Tracks and lead-outs carry an address in minutes, seconds and sectors, while 0xA0
            // and 0xA1 carry a track number in the first of those bytes.
            if (point < 100 || point == 0xA2) {
                PutMsf(descriptor + 8, lba);
            } else {
                descriptor[8] = pmin;
            }
            answer.insert(answer.end(), std::begin(descriptor), std::end(descriptor));
        };
        const auto audioCount = static_cast<uint8_t>(disc_->audioTracks.size());
        add(1, 0, 0xA0, 0, 1);
        add(1, 0, 0xA1, 0, audioCount);
        add(1, 0, 0xA2, layout_.audioLeadOut);
        for (uint8_t track = 0; track < audioCount; ++track) add(1, 0, track + 1, layout_.starts[track]);
        if (disc_->dataTrackSectors > 0) {
            const auto number = static_cast<uint8_t>(audioCount + 1);
            add(2, 4, 0xA0, 0, number);
            add(2, 4, 0xA1, 0, number);
            add(2, 4, 0xA2, layout_.dataLeadOut);
            add(2, 4, number, layout_.dataStart);
        }
        WriteBig16(answer.data(), static_cast<uint16_t>(answer.size() - 2));
        return answer;
    }

    bool ReadCd(PassThroughBlock& block, uint8_t* data, size_t length) {
        // Counted before any check, so refused, failed and hanging reads are included; sectorsRead
        // grows after a successful one alone.
        ++record_->readCdCommands;
        const uint32_t lba = ReadBig32(block.header.Cdb + 2);
        const uint32_t count = block.header.Cdb[8] | static_cast<uint32_t>(block.header.Cdb[7]) << 8 |
                               static_cast<uint32_t>(block.header.Cdb[6]) << 16;
        // The second byte that StartReadCd sends, 0x04, passes this mask. The buffer must hold
        // every sector asked for, since the loop below fills them all.
        if ((block.header.Cdb[1] & 0x1C) != 0x04 || count * AudioSectorBytes > length) {
            block.SetSense(IllegalRequest, InvalidField, 0);
            return true;
        }
        if (disc_->fault == SimulatedCdFault::NoDisc) return NotPresent(block);
        // Reads may run up to the audio lead-out but not past it: with it at 750, ten sectors from
        // 740 pass and eleven do not. The data track cannot be read this way.
        if (lba + count > layout_.audioLeadOut) {
            block.SetSense(IllegalRequest, AddressOutOfRange, 0);
            return true;
        }
        // A read that merely touches the bad sector fails or hangs as a whole: with the fault at
        // 320, ten sectors from 311 include it and ten from 310 do not.
        const bool reachesFault = disc_->faultSector >= lba && disc_->faultSector < lba + count;
        if (reachesFault && disc_->fault == SimulatedCdFault::ReadHangs) return false;
        if (reachesFault && disc_->fault == SimulatedCdFault::ReadFails) {
            block.SetSense(sense::MediumError, sense::UnrecoveredReadError, 0x05);
            return true;
        }
        const uint32_t firstFrame = lba * FramesPerAudioSector;
        const uint32_t frames = count * FramesPerAudioSector;
        for (uint32_t frame = 0; frame < frames; ++frame) {
            for (int channel = 0; channel < 2; ++channel) {
                // The index counts from the start of the disc, so a sector yields the same samples
                // however the reads are divided. Where pcm ends, the computed pattern takes over.
                const size_t index = 2 * static_cast<size_t>(firstFrame + frame) + static_cast<size_t>(channel);
                const int16_t sample =
                    index < disc_->pcm.size() ? disc_->pcm[index] : SimulatedCdSample(firstFrame + frame, channel);
                const size_t at = 4 * static_cast<size_t>(frame) + 2 * static_cast<size_t>(channel);
                data[at] = static_cast<uint8_t>(sample);
                data[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
            }
        }
        record_->sectorsRead += count;
        return true;
    }

    std::shared_ptr<const SimulatedCdDisc> disc_;
    std::shared_ptr<SimulatedCdRecord> record_;
    Layout layout_;
    OVERLAPPED* running_ = nullptr;
    bool hung_ = false;
    bool cancelled_ = false;
};

/// Each WAV file of the folder, in the order of the names, as a track in 16-bit stereo at 44,100 Hz, padded with
/// silence to whole sectors.
bool LoadWavTracks(const WideString& folder, SimulatedCdDisc& disc) {
    constexpr int ChunkFrames = 4096;
    std::vector<FolderEntry> files = ListFolder(folder, L"*.wav");
    std::ranges::sort(files,
                      [](const FolderEntry& a, const FolderEntry& b) { return CompareNoCase(a.name, b.name) < 0; });
    std::vector<float> chunk(2 * ChunkFrames);
    for (const FolderEntry& file : files) {
        SoundStreamRef stream = OpenWavFile(file.path);
        // One unreadable file rejects the whole folder.
        if (!stream->IsGood()) return false;
        ConvertSoundFormat(stream, 44'100, 2);
        const size_t start = disc.pcm.size();
        // The count reaches zero or drops below it on the last round, which ends the loop: 10,000
        // frames are read as 4,096, 4,096 and 1,808.
        for (int64_t left = stream->FramesLeft(); left > 0; left -= ChunkFrames) {
            const int frames = static_cast<int>(std::min<int64_t>(left, ChunkFrames));
            stream->Read(chunk.data(), frames);
            for (size_t at = 0; at < static_cast<size_t>(frames) * 2; ++at) {
                disc.pcm.push_back(static_cast<int16_t>(std::lround(std::clamp(chunk[at], -1.0F, 1.0F) * 32'767)));
            }
        }
        const size_t sectorSamples = 2 * FramesPerAudioSector;
        // Rounds up to whole sectors, and a file without frames still gets one of silence. At 588
        // frames a sector, 1,000 frames take 2 sectors, the second padded.
        const size_t sectors = std::max<size_t>((disc.pcm.size() - start + sectorSamples - 1) / sectorSamples, 1);
        disc.pcm.resize(start + sectors * sectorSamples, 0);
        disc.audioTracks.push_back(static_cast<uint32_t>(sectors));
    }
    // Leaves room for a data track, since a CD has at most 99 tracks.
    return !disc.audioTracks.empty() && disc.audioTracks.size() <= 98;
}

}  // namespace

// Depends on its arguments alone, so a reader can work out what a sector must hold. Frame 0 gives
// 12,345 on the left and -12,346 on the right; frame 1 gives -12,688 on the left, as 52,848 wraps
// into the signed range.
int16_t SimulatedCdSample(uint32_t frame, int channel) {
    // A step of 40,503 (odd) walks through all 65,536 values; the right channel is the left one turned round.
    const auto value = static_cast<uint16_t>(frame * 40'503u + 12'345u);
    return static_cast<int16_t>(channel == 0 ? value : static_cast<uint16_t>(~value));
}

SimulatedCdDrives::SimulatedCdDrives(SimulatedCdDisc disc)
    : disc_(std::make_shared<SimulatedCdDisc>(std::move(disc))), record_(std::make_shared<SimulatedCdRecord>()) {}

// Counts each attempt, including those that fail. The expected path is formed as in
// OpenDevicePath, so the root "D:\" answers to "\\.\D:".
std::unique_ptr<OpticalDevice> SimulatedCdDrives::Open(const WideString& devicePath, TaskContext& thread) {
    ++record_->opens;
    WideString expected = L"\\\\.\\" + disc_->root;
    if (expected.ends_with(L'\\')) expected.pop_back();
    if (!EqualsNoCase(devicePath, expected) || disc_->fault == SimulatedCdFault::OpenFails) return nullptr;
    // Holds up the opening thread, so that the caller's time limit or cancellation comes into
    // play; no device results either way.
    if (disc_->fault == SimulatedCdFault::OpenHangs) {
        (void)thread.Sleep();
        return nullptr;
    }
    return std::make_unique<SimulatedCdDevice>(disc_, record_);
}

// The first part lists track lengths in seconds, or names a folder after wav=; options follow
// after semicolons. At 75 sectors a second, "4,6;data=10;fail=320" gives tracks of 300 and 450
// sectors, a data track of 750 and a read that fails at sector 320, in the second track. An
// unknown option rejects the whole text. There is one fault, so the last option that sets it
// counts.
std::optional<SimulatedCdDisc> SimulatedCdDrives::Parse(std::wstring_view description) {
    SimulatedCdDisc disc;
    const auto sectorsOf = [](std::wstring_view seconds) -> std::optional<uint32_t> {
        const std::optional<double> value = TryParseDouble(seconds);
        if (!value || *value <= 0 || *value > 80 * 60) return std::nullopt;
        return static_cast<uint32_t>(std::lround(*value * SectorsPerSecond));
    };
    const StringList parts = Split(description, L';');
    if (parts.empty()) return std::nullopt;
    if (parts[0].starts_with(L"wav=")) {
        if (!LoadWavTracks(parts[0].substr(4), disc)) return std::nullopt;
    } else {
        for (const WideString& track : Split(parts[0], L',')) {
            const std::optional<uint32_t> sectors = sectorsOf(Trim(track));
            if (!sectors) return std::nullopt;
            disc.audioTracks.push_back(*sectors);
        }
    }
    if (disc.audioTracks.empty() || disc.audioTracks.size() > 98) return std::nullopt;
    for (size_t at = 1; at < parts.size(); ++at) {
        const std::wstring_view option = Trim(parts[at]);
        const size_t equals = option.find(L'=');
        const std::wstring_view name = option.substr(0, equals);
        // Without an equals sign the whole option is the name and the value is empty.
        const std::wstring_view value =
            equals == std::wstring_view::npos ? std::wstring_view() : option.substr(equals + 1);
        const std::optional<int64_t> number = TryParseInt64(value);
        // A length that does not parse matches no later branch either and ends in the rejection
        // below.
        if (name == L"data" && sectorsOf(value)) {
            disc.dataTrackSectors = *sectorsOf(value);
        } else if ((name == L"fail" || name == L"hang") && number && *number >= 0) {
            disc.fault = name == L"fail" ? SimulatedCdFault::ReadFails : SimulatedCdFault::ReadHangs;
            disc.faultSector = static_cast<uint32_t>(*number);
        } else if (name == L"open" && (value == L"fail" || value == L"hang")) {
            disc.fault = value == L"fail" ? SimulatedCdFault::OpenFails : SimulatedCdFault::OpenHangs;
        } else if (name == L"empty") {
            disc.fault = SimulatedCdFault::NoDisc;
        } else if (name == L"writer") {
            disc.writer = true;
        } else if (name == L"blank") {
            disc.writer = disc.blank = true;
        } else {
            return std::nullopt;
        }
    }
    return disc;
}

std::unique_ptr<SimulatedCdDrives> SimulatedCdDrivesFromEnvironment() {
    std::array<wchar_t, 512> text{};
    const DWORD length = GetEnvironmentVariableW(L"VARNELO_SIMULATED_CD", text.data(), static_cast<DWORD>(text.size()));
    // Zero means that the variable is unset or empty, and a length of at least the buffer's size
    // means that it did not fit. Either way, as with a text that Parse rejects, the caller gets
    // null.
    if (length == 0 || length >= text.size()) return nullptr;
    std::optional<SimulatedCdDisc> disc = SimulatedCdDrives::Parse(std::wstring_view(text.data(), length));
    return disc ? std::make_unique<SimulatedCdDrives>(std::move(*disc)) : nullptr;
}

}  // namespace vesk
