#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vesk/audio/optical_drive.h"
#include "vesk/audio/sound_writer.h"

// Audio CDs: the drives in the machine and the discs in them, the table of contents, and ripping a track.

namespace vesk {

inline constexpr size_t MaxTocEntries = 256;

struct TocEntry {
    uint32_t startSector = 0;
    uint32_t sectorCount = 0;
    bool isAudio = false;
};

/// One per track, then the lead-out: entry [count].startSector is the end of the last track.
using TocEntries = std::array<TocEntry, MaxTocEntries>;

struct CdTrackEntry {
    int32_t seconds = 0;
    WideString title;
    /// From 1.
    int32_t number = 0;
    int32_t firstSector = 0;
    int32_t lastSector = 0;
    bool isAudio = false;
    bool titleIsDefault = true;
};

/// A disc as the track dialog knows it; the names come from the look-up.
struct CdTrackList {
    uint8_t driveIndex = 0;
    bool useLookup = true;
    WideString albumTitle;
    WideString releaseArtist;
    WideString artistCredit;
    WideString releaseDate;
    uint8_t trackCount = 0;
    bool titlesAreDefaults = true;
    std::vector<CdTrackEntry> tracks;
};

struct CdTrackRequest {
    uint8_t driveIndex = 0;
    /// From 0, in the TOC.
    uint8_t trackIndex = 0;
    /// At its own rate and channel count.
    SoundWriterRef writer;
    int32_t startOffset = 0;
};

struct CdRipJob {
    uint8_t driveIndex = 0;
    uint32_t firstSector = 0;
    /// Reading stops before this one.
    uint32_t endSector = 0;
    /// Takes 44,100 Hz stereo.
    SoundWriterRef writer;
    WideString name;
};

/// READ TOC of the open drive: the raw TOC when the drive reads CDs, which tells sessions apart.
[[nodiscard]] TaskResult ReadToc(TaskContext& task, DriveHandle& drive, uint8_t& trackCount, TocEntries& entries);
/// Opens the list's drive, reads its TOC and closes it again.
[[nodiscard]] TaskResult ReadTrackList(TaskContext& task, CdTrackList& list, TocEntries& entries);
/// One entry per TOC track, with the default titles.
void BuildTrackEntries(CdTrackList& list, const TocEntries& entries);
/// The track list with its names: the TOC, then the look-up when the list asks for it.
[[nodiscard]] TaskResult LoadTrackList(TaskContext& task, CdTrackList& list);

/// Reads every sector of the track into the request's writer, through the adapters its format needs.
[[nodiscard]] TaskResult RipTrack(TaskContext& task, const CdTrackRequest& request);
[[nodiscard]] TaskResult RipSectors(TaskContext& task, const CdRipJob& job);

// Drives and their discs.

enum class DiscType : int32_t {
    CdR = 0,
    CdRw = 1,
    CdRom = 2,
    DvdMinusR = 3,
    DvdMinusRw = 4,
    DvdMinusRDualLayer = 5,
    DvdPlusR = 6,
    DvdPlusRDualLayer = 7,
    DvdPlusRw = 8,
    DvdPlusRwDualLayer = 9,
    DvdRam = 10,
    DvdRom = 11,
    HdDvdRom = 12,
    HdDvdR = 13,
    HdDvdRam = 14,
    BdRom = 15,
    BdR = 16,
    BdRe = 17,
    ImageFile = 18,
    NoDisc = 19,
};

WideString DiscTypeName(DiscType type);
/// The disc type of a current MMC profile; NoDisc for any other.
DiscType DiscTypeOfProfile(uint16_t profile);

inline constexpr size_t MaxScannedDrives = 16;

inline constexpr size_t MaxWriteSpeeds = 21;

/// What a drive that writes can write, for the features that burn discs; all false and 0 for one that only reads.
struct DriveCapabilities {
    bool writesCd = false;
    bool writesCdMastering = false;
    bool writesDvdMinusR = false;
    bool writesDvdMinusRDualLayer = false;
    bool writesDvdMinusRw = false;
    bool writesDvdPlusR = false;
    bool writesDvdPlusRDualLayer = false;
    bool writesDvdPlusRw = false;
    bool writesDvdPlusRwDualLayer = false;
    bool writesDvdRam = false;
    bool writesBd = false;
    bool writesHdDvd = false;
    bool incrementalStreaming = false;
    /// kB/s.
    int32_t maxWriteSpeed = 0;
    int32_t maxReadSpeed = 0;
    int32_t baseSpeed = 0;
    /// kB/s, 0 for an empty slot.
    std::array<int32_t, MaxWriteSpeeds> rawWriteSpeeds{};
    /// Each raw speed in the scan's unit, times ten.
    std::array<int32_t, MaxWriteSpeeds> writeSpeeds{};
};

struct DriveInfo {
    DriveCapabilities capabilities;
    /// Only writers answer it; empty for a drive that only reads.
    WideString vendor;
    WideString product;
    DiscType discType = DiscType::NoDisc;
    /// Of a writer with a disc.
    bool blank = false;
};

struct DriveScanResult {
    int32_t speedUnit = 1;
    uint8_t driveCount = 0;
    std::array<DriveInfo, MaxScannedDrives> drives;
};

/// Done or Cancelled; a drive that fails shows as having no disc.
[[nodiscard]] TaskResult ScanOpticalDrives(TaskContext& task, DriveScanResult& result);
/// Opens the drive into `drive` and identifies its disc.
DriveStatus ProbeDrive(TaskContext& task, DriveHandle& drive, int index, DiscType& discType);
DriveStatus ReadDiscProfile(DriveHandle& drive, TaskContext& task, DiscType& discType);

/// What READ DISC INFORMATION tells: its first 34 bytes as the drive sent them, and the fields read from them.
struct DiscInformation {
    static constexpr size_t RecordBytes = 34;

    std::array<uint8_t, RecordBytes> record{};
    /// Of what follows the length field itself, as the drive reported it.
    uint16_t length = 0;
    /// 0 for an empty disc.
    uint8_t discStatus = 0;
    uint8_t lastSessionState = 0;
    bool erasable = false;
    uint8_t backgroundFormat = 0;
    uint32_t discIdentification = 0;
    /// Addresses of the last session's lead-in and of the latest lead-out the disc allows, as the drive gives them.
    uint32_t lastSessionLeadIn = 0;
    uint32_t lastPossibleLeadOut = 0;
};
DriveStatus ReadDiscInformation(DriveHandle& drive, TaskContext& task, DiscInformation& info);

/// NoConfiguration when the drive does not tell its features; the flags read by then stay.
DriveStatus ReadDriveCapabilities(DriveHandle& drive, TaskContext& task, DriveCapabilities& capabilities);
[[nodiscard]] TaskResult ReadWriteSpeeds(DriveHandle& drive, TaskContext& task,
                                         std::array<int32_t, MaxWriteSpeeds>& speeds, int32_t& maxRead,
                                         int32_t& maxWrite);
/// READ DVD STRUCTURE of the disc definition; NotFormatted for a medium whose format is unreadable.
DriveStatus ReadDiscStructure(uint8_t* buffer, DriveHandle& drive, TaskContext& task, DiscType discType);
bool IsDiscBlank(DiscType discType, const DiscInformation& info, DriveHandle& drive, TaskContext& task);
/// In 2,048-byte sectors, from the file systems on the disc, else its capacity.
uint32_t UsedDiscSize(DriveHandle& drive, TaskContext& task, DiscType discType);

}  // namespace vesk
