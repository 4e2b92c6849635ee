#pragma once

#include <windows.h>

#include <winioctl.h>

#include <ntddscsi.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/core/unique_handle.h"

// CD, DVD and BD drives, spoken to with MMC command blocks through the system's SCSI pass-through. The drives and
// their devices sit behind OpticalDrives, so that a simulated drive can take the place of the machine's.

namespace vesk {

inline constexpr size_t SenseBytes = 32;

/// The pass-through header and the sense bytes that the driver fills, in one block that goes both ways. The header is
/// 44 bytes on 32 bits and 56 on 64; the sense starts at the next 16-byte boundary (48 on 32 bits, in a block of 80),
/// so the sense offset is the member's, never a fixed number.
struct alignas(16) PassThroughBlock {
    SCSI_PASS_THROUGH_DIRECT header;
    alignas(16) std::array<uint8_t, SenseBytes> sense;

    /// The low four bits of byte 2: the filemark, end-of-medium and length bits beside it are not the key.
    uint8_t SenseKey() const { return sense[2] & 0x0F; }
    /// Byte 2 whole: the sense key with the filemark, end-of-medium and length bits.
    uint8_t SenseByte2() const { return sense[2]; }
    uint8_t Asc() const { return sense[12]; }
    uint8_t Ascq() const { return sense[13]; }
    /// CHECK CONDITION with that sense.
    void SetSense(uint8_t key, uint8_t asc, uint8_t ascq);
};
static_assert(sizeof(void*) != 4 || (offsetof(PassThroughBlock, sense) == 48 && sizeof(PassThroughBlock) == 80));

/// One opened drive, used from one thread, with at most one command outstanding.
class OpticalDevice {
public:
    virtual ~OpticalDevice() = default;

    /// Starts the command in the block, as DeviceIoControl does on an overlapped handle: true when it ended at once;
    /// else the error, of which ERROR_IO_PENDING means that it runs and signals the event when it ends.
    [[nodiscard]] virtual bool Start(PassThroughBlock& block, OVERLAPPED& overlapped, DWORD& error) = 0;
    /// As GetOverlappedResult: whether the command that ended succeeded, waiting for its end when asked to.
    [[nodiscard]] virtual bool Finish(OVERLAPPED& overlapped, bool wait, DWORD& error) = 0;
    /// Asks the running command to end early.
    virtual void Cancel() = 0;
};

/// The optical drives of the machine, or a stand-in for them.
class OpticalDrives {
public:
    virtual ~OpticalDrives() = default;

    /// "D:\", upper-case, in the order of the drive letters.
    virtual StringList Roots() = 0;
    /// "\\.\D:". It may block for as long as the drive takes to spin up, so it is called on a thread of its own,
    /// whose stop request the context reports. Null when the device cannot be opened.
    virtual std::unique_ptr<OpticalDevice> Open(const WideString& devicePath, TaskContext& thread) = 0;
};

/// The machine's, unless a ScopedService names another.
OpticalDrives& CurrentOpticalDrives();

/// How long the slow steps may take; tests shorten them.
struct OpticalDriveLimits {
    DWORD openMs = 60'000;
    /// One READ CD while ripping.
    DWORD ripReadMs = 40'000;
    /// The driver's end of a command that was cancelled.
    DWORD cancelMs = 10'000;
};
const OpticalDriveLimits& CurrentOpticalDriveLimits();
using ScopedOpticalDriveLimits = ScopedOverride<OpticalDriveLimits>;

/// The answer of the multi-step operations.
enum class DriveCode : int32_t {
    Done = 0,
    Cancelled = 1,
    NoConfiguration = 12,
    NoMedium = 14,
    CannotOpen = 15,
    NotFormatted = 36,
    NoWriteParameters = 43,
    CommandFailed = 46,
};

class DriveHandle;

/// A multi-step operation's outcome, with the drive's sense when its last command ended in CHECK CONDITION.
struct DriveStatus {
    static constexpr size_t MaxMessage = 519;

    DriveCode code = DriveCode::Done;
    WideString message;
    uint8_t senseKey = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    /// Further records; copies copy the whole chain.
    std::unique_ptr<DriveStatus> next;

    DriveStatus() = default;
    explicit DriveStatus(DriveCode code, std::wstring_view message = {}, const DriveHandle* drive = nullptr);
    DriveStatus(const DriveStatus& other);
    DriveStatus& operator=(const DriveStatus& other);
    DriveStatus(DriveStatus&&) noexcept = default;
    DriveStatus& operator=(DriveStatus&&) noexcept = default;
    ~DriveStatus() = default;

    bool IsDone() const { return code == DriveCode::Done; }
};

/// 16-byte aligned bytes for a command's data.
class AlignedBuffer {
public:
    explicit AlignedBuffer(size_t size);
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    std::span<uint8_t> Span() { return {data_, size_}; }
    void Clear();

private:
    std::unique_ptr<uint8_t[]> storage_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

/// One opened drive. Commands share the block, the event and the sense, so the sense read after a command is that
/// command's.
class DriveHandle {
public:
    static constexpr ULONG DefaultPassThroughSeconds = 1800;

    DriveHandle();
    DriveHandle(const DriveHandle&) = delete;
    DriveHandle& operator=(const DriveHandle&) = delete;
    ~DriveHandle();

    bool IsOpen() const { return device_ != nullptr; }
    void Close();
    void Adopt(std::unique_ptr<OpticalDevice> device);

    HANDLE Event() const { return event_.get(); }
    const PassThroughBlock& Block() const { return block_; }
    PassThroughBlock& Block() { return block_; }
    /// The last command ended in CHECK CONDITION.
    bool HasCheckCondition() const { return block_.header.ScsiStatus != 0; }

    /// Starts a command: Done when it runs or has ended, Failed otherwise (with not-ready sense when the driver says
    /// that the drive is not ready).
    [[nodiscard]] TaskResult Issue(std::span<const uint8_t> cdb, void* buffer, ULONG length, bool dataOut,
                                   ULONG timeoutSeconds);
    /// After the event of a started command was signalled: Failed when the driver reports a failure, or the drive a
    /// sense other than NO SENSE and RECOVERED ERROR.
    [[nodiscard]] TaskResult Complete();
    /// Ends the running command and waits for the driver to let go of the block. Answers false when it would not,
    /// after which the drive takes no more commands.
    bool CancelCommand();

    bool forceTwelveByteCdb = false;
    uint16_t group1TimeoutSeconds = 10;
    uint16_t group2TimeoutSeconds = 480;
    uint16_t group3TimeoutSeconds = 10;

private:
    std::unique_ptr<OpticalDevice> device_;
    UniqueKernelHandle event_;
    OVERLAPPED overlapped_{};
    PassThroughBlock block_{};
    bool pending_ = false;
    bool stuck_ = false;
};

// Enumeration: the n-th optical drive is the n-th root of CurrentOpticalDrives().

uint8_t CountOpticalDrives();
/// Empty when there is no such drive.
WideString GetOpticalDriveRoot(int index);
/// By the first letter of the path, in either case; 255 when no optical drive has it.
uint8_t FindOpticalDriveIndex(std::wstring_view path);
[[nodiscard]] TaskResult OpenOpticalDrive(DriveHandle& drive, TaskContext& task, int index);
/// Opens the device on a thread of its own, for at most a minute, while the task can be cancelled.
[[nodiscard]] TaskResult OpenDevicePath(DriveHandle& drive, TaskContext& task, const WideString& root);

// Commands. The TaskResult ones answer Done, Cancelled or Failed.

[[nodiscard]] TaskResult ExecuteCommand(DriveHandle& drive, TaskContext& task, std::span<const uint8_t> cdb,
                                        void* buffer, ULONG length, DWORD waitMs);
bool SenseIs(const DriveHandle& drive, uint8_t key, uint8_t asc);

/// The 8-byte header of a GET CONFIGURATION answer, in host order.
struct FeatureHeader {
    uint32_t dataLength = 0;
    uint16_t currentProfile = 0;
};
[[nodiscard]] TaskResult QueryFeature(DriveHandle& drive, TaskContext& task, uint16_t feature, FeatureHeader& header,
                                      uint8_t* buffer, size_t length);
bool HasFeature(DriveHandle& drive, TaskContext& task, uint16_t feature);
/// Bytes transferred; 0 when the second command fails or another page came; -1 when the first command fails.
int ModeSense(DriveHandle& drive, TaskContext& task, uint8_t* buffer, size_t length, uint8_t pageCode);
[[nodiscard]] TaskResult ReadSectors(uint32_t lba, DriveHandle& drive, TaskContext& task, uint8_t* buffer,
                                     uint8_t count);
/// Starts READ CD of that many 2,352-byte audio sectors; wait for the drive's event, then Complete.
[[nodiscard]] TaskResult StartReadCd(DriveHandle& drive, uint32_t lba, uint8_t count, uint8_t* buffer);
[[nodiscard]] TaskResult TestUnitReady(DriveHandle& drive, TaskContext& task, DWORD waitMs);
[[nodiscard]] TaskResult Inquiry(DriveHandle& drive, TaskContext& task, std::span<uint8_t, 96> answer);

DriveStatus WaitUntilReady(DriveHandle& drive, TaskContext& task);
DriveStatus WaitForMechanism(DriveHandle& drive, TaskContext& task);
/// Sets the drive's three time-outs from its Time-out and Protect page.
DriveStatus ReadTimeoutPage(DriveHandle& drive, TaskContext& task);

// MMC operation codes and the other numbers of the commands.
enum class MmcCommand : uint8_t {
    TestUnitReady = 0x00,
    Inquiry = 0x12,
    ReadCapacity = 0x25,
    Read10 = 0x28,
    SynchronizeCache = 0x35,
    ReadToc = 0x43,
    GetConfiguration = 0x46,
    ReadDiscInformation = 0x51,
    ModeSense10 = 0x5A,
    GetPerformance = 0xAC,
    ReadDvdStructure = 0xAD,
    MechanismStatus = 0xBD,
    ReadCd = 0xBE,
};

namespace sense {
inline constexpr uint8_t NoSense = 0;
inline constexpr uint8_t RecoveredError = 1;
inline constexpr uint8_t NotReady = 2;
inline constexpr uint8_t MediumError = 3;
inline constexpr uint8_t UnitAttention = 6;
inline constexpr uint8_t LogicalUnitNotReady = 0x04;  // ASC; ASCQ 0x01 is "becoming ready".
inline constexpr uint8_t MediumNotPresent = 0x3A;
inline constexpr uint8_t MediumMayHaveChanged = 0x28;
inline constexpr uint8_t UnrecoveredReadError = 0x11;
}  // namespace sense

namespace feature {
inline constexpr uint16_t ProfileList = 0x0000;
inline constexpr uint16_t Core = 0x0001;
inline constexpr uint16_t RemovableMedium = 0x0003;
inline constexpr uint16_t CdRead = 0x001E;
inline constexpr uint16_t DvdRead = 0x001F;
inline constexpr uint16_t IncrementalStreamingWritable = 0x0021;
inline constexpr uint16_t BdRead = 0x0040;
inline constexpr uint16_t EmbeddedChanger = 0x0102;
}  // namespace feature

inline constexpr size_t AudioSectorBytes = 2352;
inline constexpr size_t DataSectorBytes = 2048;
inline constexpr int FramesPerAudioSector = 588;
inline constexpr int SectorsPerSecond = 75;
/// Sectors before LBA 0: the two seconds of lead-in.
inline constexpr int LeadInSectors = 150;

uint16_t ReadBig16(const uint8_t* bytes);
uint32_t ReadBig32(const uint8_t* bytes);
void WriteBig16(uint8_t* bytes, uint16_t value);
void WriteBig32(uint8_t* bytes, uint32_t value);

}  // namespace vesk
