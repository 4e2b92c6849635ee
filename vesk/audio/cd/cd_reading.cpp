#include <algorithm>

#include "vesk/audio/adapting_writers.h"
#include "vesk/audio/cd_audio.h"
#include "vesk/audio/disc_lookup.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

constexpr size_t TocBytes = 2550;
constexpr size_t TocHeaderBytes = 4;
constexpr size_t RawDescriptorBytes = 11;
constexpr size_t FormattedDescriptorBytes = 8;
constexpr DWORD TocWaitMs = 20'000;
constexpr DWORD ReadyCheckMs = 2000;
constexpr DWORD SettleAfterRipMs = 500;
constexpr uint32_t BlockSectors = 27;
constexpr uint32_t FirstBlockSectors = 13;
constexpr int ConversionFrames = 8192;
constexpr uint8_t LeadOutPoint = 0xA2;
constexpr int CdRate = 44'100;
constexpr int CdChannels = 2;
/// 32,769 x 2^-30: about 1/32,767, and exactly undone by a 16-bit writer's rounding.
constexpr float SampleScale = 32'769.0F / 1'073'741'824.0F;

/// ADR 1 (bit 5 of the byte aside) with the control of two-channel audio, with or without pre-emphasis and copy
/// permission, or of a data track, recorded at once or incrementally: a descriptor of a track or of a lead-out.
/// Other controls (four-channel audio among them) are not ours to read.
bool IsPositionDescriptor(uint8_t adrControl) {
    switch (adrControl & 0xDF) {
        case 0x10:
        case 0x11:
        case 0x12:
        case 0x14:
        case 0x16:
            return true;
        default:
            return false;
    }
}
/// Audio is whatever lacks the data bit of the control field, in either form of the table: a data track recorded with
/// copy permission (control 6) is no audio, and would rip as noise.
bool IsAudioControl(uint8_t adrControl) {
    return (adrControl & 0x04) == 0;
}

uint32_t Length(uint32_t from, uint32_t to) {
    return to > from ? to - from : 0;
}

TaskResult ReadFormattedToc(const uint8_t* descriptors, size_t count, uint8_t& trackCount, TocEntries& entries) {
    const size_t tracks = std::min(count > 1 ? count - 1 : count, MaxTocEntries - 1);
    for (size_t at = 0; at <= tracks && at < count; ++at) {
        const uint8_t* descriptor = descriptors + at * FormattedDescriptorBytes;
        entries[at].startSector = ReadBig32(descriptor + 4);
        entries[at].isAudio = IsAudioControl(descriptor[1]);
    }
    for (size_t at = 0; at < tracks; ++at) {
        entries[at].sectorCount = at + 1 < count ? Length(entries[at].startSector, entries[at + 1].startSector) : 0;
    }
    trackCount = static_cast<uint8_t>(tracks);
    return TaskResult::Done;
}

/// Each session's last track ends at that session's lead-out.
TaskResult ReadRawToc(const uint8_t* descriptors, size_t count, uint8_t& trackCount, TocEntries& entries) {
    uint8_t session = 1;
    uint32_t leadOut = 0;
    int tracksInSession = 0;
    int lastTrack = -1;
    bool endedByZero = false;
    for (size_t at = 0; at < count; ++at) {
        const uint8_t* descriptor = descriptors + at * RawDescriptorBytes;
        if (descriptor[0] == 0) {
            endedByZero = true;
            break;
        }
        if (!IsPositionDescriptor(descriptor[1])) continue;
        const auto address = static_cast<uint32_t>(
            std::max(descriptor[8] * 4500 + descriptor[9] * SectorsPerSecond + descriptor[10] - LeadInSectors, 0));
        if (descriptor[0] != session) {
            if (lastTrack >= 0) entries[lastTrack].sectorCount = Length(entries[lastTrack].startSector, leadOut);
            session = descriptor[0];
            tracksInSession = 0;
        }
        const uint8_t point = descriptor[3];
        if (point < 100 && tracksInSession > 0 && lastTrack >= 0) {
            entries[lastTrack].sectorCount = Length(entries[lastTrack].startSector, address);
        }
        if (point == LeadOutPoint) leadOut = address;
        if (point >= 1 && point <= 99) {
            TocEntry& entry = entries[point - 1];
            entry.startSector = address;
            entry.isAudio = IsAudioControl(descriptor[1]);
            if (point > trackCount) {
                trackCount = point;
                ++tracksInSession;
            }
            lastTrack = point - 1;
        }
    }
    if (endedByZero && lastTrack < 0) return TaskResult::Failed;
    if (lastTrack >= 0) entries[lastTrack].sectorCount = Length(entries[lastTrack].startSector, leadOut);
    entries[trackCount].startSector = leadOut;
    return TaskResult::Done;
}

/// Sixteen-bit stereo into floats for the writer, through a fixed buffer.
void WriteSectors(const uint8_t* sectors, uint32_t count, SoundWriter& writer, std::vector<float>& buffer) {
    const int frames = static_cast<int>(count) * FramesPerAudioSector;
    for (int done = 0; done < frames; done += ConversionFrames) {
        const int piece = std::min(ConversionFrames, frames - done);
        const uint8_t* bytes = sectors + static_cast<size_t>(done) * 4;
        for (size_t sample = 0; sample < static_cast<size_t>(piece) * CdChannels; ++sample) {
            const auto value = static_cast<int16_t>(bytes[2 * sample] | bytes[2 * sample + 1] << 8);
            buffer[sample] = static_cast<float>(value) * SampleScale;
        }
        writer.Write(buffer.data(), piece);
    }
}

/// Waits for the READ CD that runs and checks how it ended; the callers tell the user of a failure.
TaskResult AwaitRead(DriveHandle& drive, TaskContext& task) {
    const WaitResult wait = task.WaitForHandle(drive.Event(), CurrentOpticalDriveLimits().ripReadMs);
    if (wait != WaitResult::Done) {
        drive.CancelCommand();
        return wait == WaitResult::Cancelled ? TaskResult::Cancelled : TaskResult::Failed;
    }
    if (drive.Complete() != TaskResult::Done) return TaskResult::Failed;
    const TaskResult ready = TestUnitReady(drive, task, ReadyCheckMs);
    if (ready != TaskResult::Done) return ready;
    // Sense byte 2 taken whole fails the read from 2 on: a key of not ready or worse, and any key with a flag bit set
    // (filemark, end of medium, incorrect length).
    if (drive.HasCheckCondition() && drive.Block().SenseByte2() >= 2) return TaskResult::Failed;
    return TaskResult::Done;
}

}  // namespace

TaskResult ReadToc(TaskContext& task, DriveHandle& drive, uint8_t& trackCount, TocEntries& entries) {
    trackCount = 0;
    entries = {};
    const uint8_t format = HasFeature(drive, task, feature::CdRead) ? 2 : 0;
    AlignedBuffer answer(TocBytes);
    uint8_t cdb[10] = {static_cast<uint8_t>(MmcCommand::ReadToc), 0, format, 0, 0, 0, 1};
    WriteBig16(cdb + 7, TocBytes);
    const TaskResult result = ExecuteCommand(drive, task, cdb, answer.data(), TocBytes, TocWaitMs);
    if (result != TaskResult::Done) return result;
    const int reported = ReadBig16(answer.data()) - 2;
    if (reported < 0) return TaskResult::Failed;
    // A drive may announce more than the buffer holds.
    const size_t length = std::min<size_t>(static_cast<size_t>(reported), TocBytes - TocHeaderBytes);
    const uint8_t* descriptors = answer.data() + TocHeaderBytes;
    return format == 2 ? ReadRawToc(descriptors, length / RawDescriptorBytes, trackCount, entries)
                       : ReadFormattedToc(descriptors, length / FormattedDescriptorBytes, trackCount, entries);
}

TaskResult ReadTrackList(TaskContext& task, CdTrackList& list, TocEntries& entries) {
    DriveHandle drive;
    const TaskResult opened = OpenOpticalDrive(drive, task, list.driveIndex);
    if (opened != TaskResult::Done) return opened;
    return ReadToc(task, drive, list.trackCount, entries);
}

void BuildTrackEntries(CdTrackList& list, const TocEntries& entries) {
    list.tracks.assign(list.trackCount, CdTrackEntry());
    for (size_t at = 0; at < list.trackCount; ++at) {
        const TocEntry& toc = entries[at];
        CdTrackEntry& track = list.tracks[at];
        track.seconds = static_cast<int32_t>(toc.sectorCount / SectorsPerSecond);
        track.number = static_cast<int32_t>(at + 1);
        track.title = Format(L"Nummer %.2d", track.number);
        track.firstSector = static_cast<int32_t>(toc.startSector);
        track.lastSector = static_cast<int32_t>(toc.startSector + toc.sectorCount) - 1;
        track.isAudio = toc.isAudio;
        track.titleIsDefault = true;
    }
}

TaskResult LoadTrackList(TaskContext& task, CdTrackList& list) {
    task.SetStatusText(L"Inhoudsopgave Laden", 0);
    task.SetStatusText(L"Een ogenblik geduld......", 1);
    TocEntries entries;
    const TaskResult read = ReadTrackList(task, list, entries);
    if (read != TaskResult::Done) return read;
    BuildTrackEntries(list, entries);
    if (!list.useLookup) return TaskResult::Done;
    if (LookUpByDiscId(task, list, entries) == TaskResult::Done) return TaskResult::Done;
    // A look-up that failed part of the way has named some tracks, and the second one would add its titles to
    // those: it names from the defaults, and the first one's names come back when it fails as well.
    const std::vector<CdTrackEntry> namedById = list.tracks;
    BuildTrackEntries(list, entries);
    const TaskResult byToc = LookUpByToc(task, list, entries);
    if (byToc != TaskResult::Done) list.tracks = namedById;
    return byToc;
}

TaskResult RipTrack(TaskContext& task, const CdTrackRequest& request) {
    task.SetStatusText(Format(L"CD-nummer %d Laden", request.trackIndex + 1), 0);
    task.SetStatusText(L"Nummerinformatie Ophalen...", 1);
    CdRipJob job;
    {
        DriveHandle drive;
        const TaskResult opened = OpenOpticalDrive(drive, task, request.driveIndex);
        if (opened != TaskResult::Done) return opened;
        uint8_t trackCount = 0;
        TocEntries entries;
        const TaskResult toc = ReadToc(task, drive, trackCount, entries);
        if (toc != TaskResult::Done || request.trackIndex >= trackCount) return TaskResult::Failed;
        const TocEntry& entry = entries[request.trackIndex];
        job.firstSector = static_cast<uint32_t>(static_cast<int64_t>(entry.startSector) + request.startOffset);
        // The whole track, its last sector too: the next track starts right after it.
        job.endSector = job.firstSector + entry.sectorCount;
    }
    job.driveIndex = request.driveIndex;
    job.name = Format(L"Track %d", request.trackIndex + 1);
    job.writer = AdaptWriterChannels(CdChannels, AdaptWriterRate(CdRate, request.writer));
    if (job.writer->HasFailed()) {
        task.ReportError(L"Ondersteunt alleen conversie van CD-tracks naar mono of stereo.");
        return TaskResult::Failed;
    }
    return RipSectors(task, job);
}

TaskResult RipSectors(TaskContext& task, const CdRipJob& job) {
    SoundWriter& writer = *job.writer;
    if (writer.HasFailed()) return TaskResult::Failed;
    task.SetStatusText(Format(L"%s Laden", job.name), 0);
    task.SetStatusText(L"Digitale Audio Rippen...", 1);
    // Declared before the drive, whose end waits for a read that still runs into them.
    AlignedBuffer bufferA(BlockSectors * AudioSectorBytes);
    AlignedBuffer bufferB(BlockSectors * AudioSectorBytes);
    std::vector<float> samples(static_cast<size_t>(ConversionFrames) * CdChannels);
    DriveHandle drive;
    const TaskResult opened = OpenOpticalDrive(drive, task, job.driveIndex);
    if (opened != TaskResult::Done) return opened;

    const uint32_t total = Length(job.firstSector, job.endSector);
    const double step = total == 0 ? 0 : 54.0 / total;
    double progress = 0;
    task.SetProgress(0);
    uint32_t sector = job.firstSector;
    const auto nextBlock = [&](uint32_t most) {
        return task.IsCancelled() ? 0 : std::min(Length(sector, job.endSector), most);
    };
    const auto finished = [&] { return task.IsCancelled() ? TaskResult::Cancelled : TaskResult::Done; };
    const auto convert = [&](const AlignedBuffer& buffer, uint32_t count) {
        // A writer that failed (a full disk) keeps nothing more: the rip ends rather than read on for nothing.
        if (count > 0) WriteSectors(buffer.data(), count, writer, samples);
        return !writer.HasFailed();
    };
    // Each read is started before the block read last is converted, so one READ CD is always in flight.
    const auto start = [&](AlignedBuffer& buffer, uint32_t count) {
        const TaskResult result = StartReadCd(drive, sector, static_cast<uint8_t>(count), buffer.data());
        sector += count;
        return result;
    };

    uint32_t blockA = std::min(total, FirstBlockSectors);
    uint32_t blockB = 0;
    const auto readAll = [&] {
        for (;;) {
            if (blockA > 0) {
                const TaskResult started = start(bufferA, blockA);
                if (started != TaskResult::Done) return started;
            }
            if (!convert(bufferB, blockB)) return TaskResult::Failed;
            if (blockA == 0) return finished();
            blockB = nextBlock(BlockSectors);
            const TaskResult readA = AwaitRead(drive, task);
            if (readA != TaskResult::Done) return readA;

            if (blockB > 0) {
                const TaskResult started = start(bufferB, blockB);
                if (started != TaskResult::Done) return started;
            }
            if (!convert(bufferA, blockA)) return TaskResult::Failed;
            if (blockB == 0) return finished();
            progress += step;
            task.SetProgress(std::min(progress, 1.0));
            blockA = nextBlock(BlockSectors);
            const TaskResult readB = AwaitRead(drive, task);
            if (readB != TaskResult::Done) return readB;
            if (task.IsCancelled()) return TaskResult::Cancelled;
        }
    };
    const TaskResult result = readAll();
    // However the rip ended, the drive gets a moment to settle before it is closed.
    static_cast<void>(task.Sleep(SettleAfterRipMs));
    return result;
}

}  // namespace vesk
