#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "vesk/audio/optical_drive.h"

namespace vesk {

/// What goes wrong with a simulated drive.
enum class SimulatedCdFault {
    None,
    /// READ CD of the fault sector ends in CHECK CONDITION with an unrecovered read error.
    ReadFails,
    /// READ CD of the fault sector never ends until it is cancelled.
    ReadHangs,
    OpenFails,
    /// Opening the device blocks until the opening thread is asked to stop.
    OpenHangs,
    NoDisc,
};

/// How a simulated drive names the kind of its disc.
enum class SimulatedCdProfiles {
    /// As a current entry of its profile list.
    Listed,
    /// Only as the current profile of the configuration header; no entry of the list is current.
    HeaderOnly,
    /// Not at all: GET CONFIGURATION fails, and only the disc information tells an erasable disc.
    Refused,
};

struct SimulatedCdDisc {
    /// Lengths in sectors of the audio tracks, which follow each other from LBA 0.
    std::vector<uint32_t> audioTracks;
    /// A data track in a second session (an enhanced CD); 0 for none.
    uint32_t dataTrackSectors = 0;
    SimulatedCdFault fault = SimulatedCdFault::None;
    uint32_t faultSector = 0;
    /// 16-bit stereo frames from LBA 0 on, interleaved; where it ends, SimulatedCdSample gives the samples.
    std::vector<int16_t> pcm;
    WideString root = L"V:\\";
    /// A drive that also writes CDs, which tells its name and speeds.
    bool writer = false;
    /// A CD-R with nothing on it, in place of the audio CD; for a writer.
    bool blank = false;
    SimulatedCdProfiles profiles = SimulatedCdProfiles::Listed;
    /// The current MMC profile; 0 for a CD-ROM, or a CD-R when blank.
    uint16_t profile = 0;
    /// The disc information calls the disc erasable.
    bool erasable = false;
    /// How many write speeds a writer lists.
    uint32_t writeSpeeds = 2;
};

/// The pattern that the simulated disc holds: every 16-bit value turns up on both channels.
int16_t SimulatedCdSample(uint32_t frame, int channel);

/// What a test learns of the commands the drive was given.
struct SimulatedCdRecord {
    std::atomic<int> opens = 0;
    std::atomic<int> readCdCommands = 0;
    std::atomic<uint32_t> sectorsRead = 0;
    /// Commands started while another was still running, or with a header the driver would refuse.
    std::atomic<int> misuses = 0;
};

/// An MMC drive, by default of a read-only kind (no write parameters page), with a CD-DA disc in it, answering over
/// the seam as a driver would. Its events are signalled from the calling thread, after the command's work is done.
class SimulatedCdDrives final : public OpticalDrives {
public:
    explicit SimulatedCdDrives(SimulatedCdDisc disc);

    StringList Roots() override { return {disc_->root}; }
    std::unique_ptr<OpticalDevice> Open(const WideString& devicePath, TaskContext& thread) override;

    const SimulatedCdDisc& Disc() const { return *disc_; }
    SimulatedCdRecord& Record() { return *record_; }

    /// "12.5,30,8" gives audio tracks of those many seconds of the pattern, "wav=FOLDER" one track for each WAV file in
    /// the folder, in the order of their names; after a ";" come "data=SECONDS", "fail=SECTOR",
    /// "hang=SECTOR", "open=fail", "open=hang", "empty", "writer" and "blank". Nothing for a text that says none of
    /// that.
    static std::optional<SimulatedCdDisc> Parse(std::wstring_view description);

private:
    std::shared_ptr<const SimulatedCdDisc> disc_;
    std::shared_ptr<SimulatedCdRecord> record_;
};

/// The simulated drive that the environment variable VARNELO_SIMULATED_CD describes, or nothing; for trying the CD
/// features on a machine without a drive.
std::unique_ptr<SimulatedCdDrives> SimulatedCdDrivesFromEnvironment();

}  // namespace vesk
