/*
 * Sends SCSI and MMC commands to optical drives over the Windows pass-through interface and turns
 * the sense data that comes back into results. A DriveHandle carries one command at a time: Issue
 * fills the block and starts it, and Complete or CancelCommand ends it. ExecuteCommand joins those
 * steps with a cancellable wait, and the query functions are built on it, whereas StartReadCd
 * leaves the waiting and finishing to its caller. The drives and their time limits come from the
 * current scope when it provides them, and from the system or the defaults otherwise.
 */
#include "vesk/audio/optical_drive.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "vesk/core/worker_thread.h"

namespace vesk {
namespace {

constexpr DWORD OpenStepMs = 1000;
constexpr DWORD IdleWaitMs = 60'000;
constexpr DWORD ReadyPollMs = 200;
constexpr DWORD MechanismPollMs = 100;
constexpr ULONG ReadCdPassThroughSeconds = 10;
constexpr uint8_t MaxSectorsPerCommand = 255;

/// Commands that move no data still say "in", as drives expect; only SYNCHRONIZE CACHE goes out.
constexpr UCHAR DataIn = SCSI_IOCTL_DATA_IN;
constexpr UCHAR DataOut = SCSI_IOCTL_DATA_OUT;

class SystemOpticalDevice final : public OpticalDevice {
public:
    explicit SystemOpticalDevice(HANDLE device) : device_(device) {}

    // True means the request has already ended. False with ERROR_IO_PENDING means it is under way,
    // which is the usual outcome on an overlapped handle and no failure. The block serves as both
    // input and output, so status and sense come back in it, and it must stay in place until the
    // request ends.
    bool Start(PassThroughBlock& block, OVERLAPPED& overlapped, DWORD& error) override {
        DWORD returned = 0;
        if (DeviceIoControl(device_.get(), IOCTL_SCSI_PASS_THROUGH_DIRECT, &block, sizeof block, &block, sizeof block,
                            &returned, &overlapped)) {
            return true;
        }
        error = GetLastError();
        return false;
    }

    bool Finish(OVERLAPPED& overlapped, bool wait, DWORD& error) override {
        DWORD transferred = 0;
        if (GetOverlappedResult(device_.get(), &overlapped, &transferred, wait ? TRUE : FALSE)) return true;
        error = GetLastError();
        return false;
    }

    // CancelIo reaches just the requests issued by the calling thread, so this must run on the
    // thread that called Start. It returns before the request has ended; CancelCommand waits for
    // that.
    void Cancel() override { CancelIo(device_.get()); }

private:
    UniqueKernelHandle device_;
};

class SystemOpticalDrives final : public OpticalDrives {
public:
    StringList Roots() override {
        std::array<wchar_t, 512> buffer{};
        const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size() - 1), buffer.data());
        StringList roots;
        if (length == 0 || length >= buffer.size() - 1) return roots;
        // The roots stand one after another, each closed by a zero, with an empty string as the
        // end: "D:\" takes four characters, so the next root starts four further on.
        for (const wchar_t* root = buffer.data(); *root != 0; root += wcslen(root) + 1) {
            if (GetDriveTypeW(root) == DRIVE_CDROM) roots.push_back(ToUpper(root));
        }
        return roots;
    }

    std::unique_ptr<OpticalDevice> Open(const WideString& devicePath, TaskContext& /*thread*/) override {
        HANDLE device =
            CreateFileW(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (device == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<SystemOpticalDevice>(device);
    }
};

bool PassesSense(uint8_t key) {
    const uint8_t low = key & 0x0F;
    return low == sense::NoSense || low == sense::RecoveredError;
}

/// Leaves the drive idle after a command that was given up.
void SynchronizeCache(DriveHandle& drive, TaskContext& task) {
    const uint8_t cdb[10] = {static_cast<uint8_t>(MmcCommand::SynchronizeCache), 0x02};
    // Issued directly and not through ExecuteCommand, which itself calls this function after a
    // failed wait and could otherwise recurse.
    if (drive.Issue(cdb, nullptr, 0, true, drive.group1TimeoutSeconds) != TaskResult::Done) return;
    if (task.WaitForHandle(drive.Event(), IdleWaitMs) == WaitResult::Done) {
        (void)drive.Complete();
    } else {
        drive.CancelCommand();
    }
}

/// A passing state is one worth polling again.
bool IsPassingState(const DriveHandle& drive) {
    return SenseIs(drive, sense::UnitAttention, sense::MediumMayHaveChanged) ||
           SenseIs(drive, sense::NotReady, sense::LogicalUnitNotReady) ||
           SenseIs(drive, sense::NotReady, sense::MediumNotPresent) || SenseIs(drive, sense::NotReady, 0x00);
}

}  // namespace

// Builds fixed-format sense data, so that a condition found on this side reads like one the drive
// reported. Byte 7 counts the bytes after it: 10 of them, 18 in all.
void PassThroughBlock::SetSense(uint8_t key, uint8_t asc, uint8_t ascq) {
    header.ScsiStatus = 2;  // CHECK CONDITION
    sense.fill(0);
    sense[0] = 0x70;
    sense[2] = key;
    sense[7] = 10;
    sense[12] = asc;
    sense[13] = ascq;
}

OpticalDrives& CurrentOpticalDrives() {
    static SystemOpticalDrives system;
    OpticalDrives* provider = ScopedService<OpticalDrives>::Current();
    return provider ? *provider : system;
}

const OpticalDriveLimits& CurrentOpticalDriveLimits() {
    static const OpticalDriveLimits defaults;
    const OpticalDriveLimits* current = ScopedOpticalDriveLimits::Current();
    return current ? *current : defaults;
}

// The sense values are copied out of the block, because the next command on the drive clears it.
// Without a drive or a check condition they are left as initialized.
DriveStatus::DriveStatus(DriveCode code, std::wstring_view text, const DriveHandle* drive)
    : code(code), message(text.substr(0, MaxMessage)) {
    if (drive && drive->HasCheckCondition()) {
        senseKey = drive->Block().SenseKey();
        asc = drive->Block().Asc();
        ascq = drive->Block().Ascq();
    }
}

DriveStatus::DriveStatus(const DriveStatus& other)
    : code(other.code),
      message(other.message),
      senseKey(other.senseKey),
      asc(other.asc),
      ascq(other.ascq),
      next(other.next ? std::make_unique<DriveStatus>(*other.next) : nullptr) {}

DriveStatus& DriveStatus::operator=(const DriveStatus& other) {
    // The copy is complete before anything here changes, so an exception while copying leaves this
    // status whole. The temporary must reach a move assignment; with a copy assignment alone this
    // line would call itself without end.
    if (this != &other) *this = DriveStatus(other);
    return *this;
}

// The 15 spare bytes let the data start at the next multiple of 16. An address with remainder 5
// moves up by 11, and one with remainder 0 stays, thanks to the outer modulo. The size kept is the
// one asked for.
AlignedBuffer::AlignedBuffer(size_t size) : storage_(std::make_unique<uint8_t[]>(size + 15)), size_(size) {
    const auto address = reinterpret_cast<uintptr_t>(storage_.get());
    data_ = storage_.get() + ((16 - address % 16) % 16);
    Clear();
}

void AlignedBuffer::Clear() {
    std::fill_n(data_, size_, uint8_t{0});
}

DriveHandle::DriveHandle() : event_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
    overlapped_.hEvent = event_.get();
}

DriveHandle::~DriveHandle() {
    Close();
}

void DriveHandle::Close() {
    if (pending_) CancelCommand();
    device_.reset();
    pending_ = false;
    stuck_ = false;
}

void DriveHandle::Adopt(std::unique_ptr<OpticalDevice> device) {
    Close();
    device_ = std::move(device);
}

// Done means that the command has been started, not that it succeeded; the caller waits for the
// event and then calls Complete. The buffer must outlive the command. A second command before that
// is refused, as is one on a handle whose last cancellation did not come through.
TaskResult DriveHandle::Issue(std::span<const uint8_t> cdb, void* buffer, ULONG length, bool dataOut,
                              ULONG timeoutSeconds) {
    if (!device_ || stuck_ || pending_ || cdb.size() > sizeof block_.header.Cdb) return TaskResult::Failed;
    block_ = {};
    SCSI_PASS_THROUGH_DIRECT& header = block_.header;
    header.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    header.CdbLength = static_cast<UCHAR>(forceTwelveByteCdb ? 12 : cdb.size());
    header.SenseInfoLength = SenseBytes;
    header.DataIn = dataOut ? DataOut : DataIn;
    header.DataTransferLength = length;
    header.DataBuffer = buffer;
    header.TimeOutValue = timeoutSeconds != 0 ? timeoutSeconds : DefaultPassThroughSeconds;
    header.SenseInfoOffset = offsetof(PassThroughBlock, sense);
    std::copy(cdb.begin(), cdb.end(), header.Cdb);

    // Has to precede Start: an event still signalled from the last command would end the wait for
    // this one early.
    ResetEvent(event_.get());
    overlapped_ = {};
    overlapped_.hEvent = event_.get();
    DWORD error = 0;
    if (device_->Start(block_, overlapped_, error)) {
        SetEvent(event_.get());
        pending_ = true;
        return TaskResult::Done;
    }
    if (error == ERROR_IO_PENDING) {
        pending_ = true;
        return TaskResult::Done;
    }
    SetEvent(event_.get());
    // Turns this Windows error into sense data that IsPassingState recognizes, so that
    // WaitUntilReady polls again.
    if (error == ERROR_NOT_READY) block_.SetSense(sense::NotReady, sense::LogicalUnitNotReady, 0x01);
    return TaskResult::Failed;
}

// Fails when no command is pending, so a result can be collected once. A check condition with a
// recovered error still ends as Done; a medium error ends as Failed, with its sense left in the
// block.
TaskResult DriveHandle::Complete() {
    if (!pending_) return TaskResult::Failed;
    pending_ = false;
    DWORD error = 0;
    if (!device_->Finish(overlapped_, true, error)) return TaskResult::Failed;
    return HasCheckCondition() && !PassesSense(block_.SenseKey()) ? TaskResult::Failed : TaskResult::Done;
}

// True means the driver no longer uses the block or the buffer. A false result leaves the command
// pending and the handle stuck, and Issue then refuses work until Close.
bool DriveHandle::CancelCommand() {
    if (!pending_) return true;
    device_->Cancel();
    // The driver owns the block and the data buffer until it reports the end.
    if (WaitForSingleObject(event_.get(), CurrentOpticalDriveLimits().cancelMs) != WAIT_OBJECT_0) {
        stuck_ = true;
        return false;
    }
    DWORD error = 0;
    (void)device_->Finish(overlapped_, true, error);
    pending_ = false;
    return true;
}

uint8_t CountOpticalDrives() {
    return static_cast<uint8_t>(std::min<size_t>(CurrentOpticalDrives().Roots().size(), 255));
}

WideString GetOpticalDriveRoot(int index) {
    const StringList roots = CurrentOpticalDrives().Roots();
    return index >= 0 && static_cast<size_t>(index) < roots.size() ? roots[static_cast<size_t>(index)] : WideString();
}

// Compares drive letters alone, ignoring case, so "d:\music" finds the root "D:\". The value 255
// stands for not found, and for that reason the search stops at index 254.
uint8_t FindOpticalDriveIndex(std::wstring_view path) {
    if (path.empty()) return 255;
    const StringList roots = CurrentOpticalDrives().Roots();
    for (size_t index = 0; index < roots.size() && index < 255; ++index) {
        if (!roots[index].empty() && towupper(roots[index][0]) == towupper(path[0])) return static_cast<uint8_t>(index);
    }
    return 255;
}

TaskResult OpenOpticalDrive(DriveHandle& drive, TaskContext& task, int index) {
    const StringList roots = CurrentOpticalDrives().Roots();
    for (size_t at = 0; at < roots.size(); ++at) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        if (static_cast<int>(at) == index) return OpenDevicePath(drive, task, roots[at]);
    }
    return TaskResult::Failed;
}

TaskResult OpenDevicePath(DriveHandle& drive, TaskContext& task, const WideString& root) {
    drive.Close();
    WideString path = L"\\\\.\\" + root;
    // "\\.\D:" names the device, while with a closing backslash it would name the root directory
    // of the disc.
    if (path.ends_with(L'\\')) path.pop_back();

    // What the thread opens. The thread object goes first and waits for the thread, however the wait below ends.
    struct Opening {
        std::unique_ptr<OpticalDevice> device;
    };
    auto opening = std::make_shared<Opening>();
    WorkerThread thread("OpenDriveThread", [opening, path](TaskContext& context) {
        opening->device = CurrentOpticalDrives().Open(path, context);
    });
    if (!thread.Start(THREAD_PRIORITY_LOWEST)) return TaskResult::Failed;

    const IndeterminateProgress indeterminate(task);
    bool ended = false;
    // With a limit of 2,500 ms the waits are 1,000, 1,000 and 500; the minimum trims the last.
    for (DWORD waited = 0; waited < CurrentOpticalDriveLimits().openMs && !ended; waited += OpenStepMs) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        const WaitResult wait =
            task.WaitForHandle(thread.Handle(), std::min(OpenStepMs, CurrentOpticalDriveLimits().openMs - waited));
        if (wait == WaitResult::Cancelled) return TaskResult::Cancelled;
        ended = wait == WaitResult::Done;
    }
    if (!ended) return TaskResult::Failed;
    thread.Stop();
    if (!opening->device) return TaskResult::Failed;
    drive.Adopt(std::move(opening->device));
    return TaskResult::Done;
}

// Runs one command that reads data or moves none. Two limits apply: the pass-through time-out
// given to the driver and waitMs here, after which the command is cancelled.
TaskResult ExecuteCommand(DriveHandle& drive, TaskContext& task, std::span<const uint8_t> cdb, void* buffer,
                          ULONG length, DWORD waitMs) {
    if (drive.Issue(cdb, buffer, length, false, DriveHandle::DefaultPassThroughSeconds) != TaskResult::Done) {
        return TaskResult::Failed;
    }
    const WaitResult wait = task.WaitForHandle(drive.Event(), waitMs);
    if (wait == WaitResult::Done) return drive.Complete();
    // The buffer and the block stay the driver's until it has let go of them.
    const bool released = drive.CancelCommand();
    // A timed-out command has no sense of its own to explain it. This one makes WaitUntilReady
    // poll again; it is written after the cancellation, because the driver may still fill the
    // block while it ends the command.
    if (wait == WaitResult::TimedOut) drive.Block().SetSense(sense::NotReady, sense::LogicalUnitNotReady, 0x00);
    if (released) {
        // The cache command goes through Issue, which clears the block, so the sense of the failed
        // command is kept aside and put back.
        const PassThroughBlock kept = drive.Block();
        SynchronizeCache(drive, task);
        drive.Block() = kept;
    }
    return wait == WaitResult::Cancelled ? TaskResult::Cancelled : TaskResult::Failed;
}

bool SenseIs(const DriveHandle& drive, uint8_t key, uint8_t asc) {
    return drive.HasCheckCondition() && drive.Block().SenseKey() == key && drive.Block().Asc() == asc;
}

TaskResult TestUnitReady(DriveHandle& drive, TaskContext& task, DWORD waitMs) {
    const uint8_t cdb[6] = {static_cast<uint8_t>(MmcCommand::TestUnitReady)};
    return ExecuteCommand(drive, task, cdb, nullptr, 0, waitMs);
}

TaskResult Inquiry(DriveHandle& drive, TaskContext& task, std::span<uint8_t, 96> answer) {
    AlignedBuffer buffer(answer.size());
    const uint8_t cdb[6] = {static_cast<uint8_t>(MmcCommand::Inquiry), 0, 0, 0, static_cast<uint8_t>(answer.size())};
    const TaskResult result = ExecuteCommand(drive, task, cdb, buffer.data(), static_cast<ULONG>(buffer.size()),
                                             drive.group1TimeoutSeconds * 1000u);
    std::copy_n(buffer.data(), answer.size(), answer.begin());
    return result;
}

// The answer is an eight-byte header and up to length bytes of descriptor. The data length does
// not count its own four bytes, so 4 is a header alone and 8 adds a descriptor without data; both
// fail, though the header has been filled in by then. Zero counts as Done and leaves the buffer
// untouched.
TaskResult QueryFeature(DriveHandle& drive, TaskContext& task, uint16_t code, FeatureHeader& header, uint8_t* buffer,
                        size_t length) {
    AlignedBuffer answer(length + 8);
    uint8_t cdb[10] = {static_cast<uint8_t>(MmcCommand::GetConfiguration), 0x02};
    WriteBig16(cdb + 2, code);
    WriteBig16(cdb + 7, static_cast<uint16_t>(length + 8));
    const TaskResult result = ExecuteCommand(drive, task, cdb, answer.data(), static_cast<ULONG>(answer.size()),
                                             drive.group1TimeoutSeconds * 1000u);
    if (result != TaskResult::Done) return result;
    header.dataLength = ReadBig32(answer.data());
    header.currentProfile = ReadBig16(answer.data() + 6);
    if (header.dataLength == 0) return TaskResult::Done;
    if (header.dataLength == 4 || header.dataLength == 8) return TaskResult::Failed;
    if (buffer) std::copy_n(answer.data() + 8, length, buffer);
    return TaskResult::Done;
}

bool HasFeature(DriveHandle& drive, TaskContext& task, uint16_t code) {
    FeatureHeader header;
    uint8_t descriptor[8] = {};
    return QueryFeature(drive, task, code, header, descriptor, sizeof descriptor) == TaskResult::Done &&
           header.dataLength > 4 && ReadBig16(descriptor) == code;
}

// Asks twice: first for the eight-byte header, to learn the length, then for the whole page. Gives
// -1 when the first request fails, 0 when there is no buffer, the second request fails or another
// page comes back, and otherwise the size with the header included. A usable page is thus a result
// above zero.
int ModeSense(DriveHandle& drive, TaskContext& task, uint8_t* buffer, size_t length, uint8_t pageCode) {
    if (!buffer) return 0;
    std::fill_n(buffer, length, uint8_t{0});
    AlignedBuffer answer(length + 8);
    uint8_t cdb[10] = {static_cast<uint8_t>(MmcCommand::ModeSense10), 0x08, pageCode};
    WriteBig16(cdb + 7, 8);
    const DWORD waitMs = drive.group1TimeoutSeconds * 1000u;
    if (ExecuteCommand(drive, task, cdb, answer.data(), 8, waitMs) != TaskResult::Done) return -1;
    const size_t count = std::min<size_t>(ReadBig16(answer.data()) + 2u, length + 8);
    answer.Clear();
    WriteBig16(cdb + 7, static_cast<uint16_t>(count));
    if (ExecuteCommand(drive, task, cdb, answer.data(), static_cast<ULONG>(count), waitMs) != TaskResult::Done) {
        return 0;
    }
    if (count <= 8 || (answer.data()[8] & 0x3F) != pageCode) return 0;
    std::copy_n(answer.data() + 8, length, buffer);
    return static_cast<int>(count);
}

TaskResult ReadSectors(uint32_t lba, DriveHandle& drive, TaskContext& task, uint8_t* buffer, uint8_t count) {
    (void)WaitUntilReady(drive, task);
    uint8_t cdb[10] = {static_cast<uint8_t>(MmcCommand::Read10)};
    WriteBig32(cdb + 2, lba);
    cdb[8] = count;
    return ExecuteCommand(drive, task, cdb, buffer, static_cast<ULONG>(count * DataSectorBytes),
                          drive.group1TimeoutSeconds * 1000u);
}

// Starts the read and returns; the caller waits for the event, then calls Complete or
// CancelCommand, and keeps the buffer until then.
TaskResult StartReadCd(DriveHandle& drive, uint32_t lba, uint8_t count, uint8_t* buffer) {
    count = std::min(count, MaxSectorsPerCommand);
    uint8_t cdb[12] = {static_cast<uint8_t>(MmcCommand::ReadCd), 0x04};
    WriteBig32(cdb + 2, lba);
    cdb[8] = count;
    cdb[9] = 0xF0;
    return drive.Issue(cdb, buffer, static_cast<ULONG>(count * AudioSectorBytes), false, ReadCdPassThroughSeconds);
}

// Polls until the drive answers with something other than a passing state. Done therefore also
// covers a failure that waiting would not cure, which is left to the next command to report.
// Before a cancellation the polling itself has no time limit.
DriveStatus WaitUntilReady(DriveHandle& drive, TaskContext& task) {
    // Once cancelled, the task's waits end at once: the drive is asked without it, so that it is left ready for
    // the next command.
    PlainTaskContext uncancelled;
    bool cancelled = false;
    DWORD pollingSinceCancel = 0;
    const DWORD waitMs = drive.group1TimeoutSeconds * 1000u;
    for (;;) {
        TaskResult result = TestUnitReady(drive, cancelled ? uncancelled : task, waitMs);
        if (!cancelled && (result == TaskResult::Cancelled || task.IsCancelled())) {
            task.SetStatusText(L"Wachten op het voltooien van de bewerking...", 0);
            cancelled = true;
            result = TestUnitReady(drive, uncancelled, waitMs);
        }
        if (result == TaskResult::Failed) {
            if (SenseIs(drive, sense::NotReady, sense::MediumNotPresent)) return DriveStatus(DriveCode::NoMedium);
            if (IsPassingState(drive)) {
                // After a cancellation the drive gets as long as one command may take, and no longer.
                if (cancelled && (pollingSinceCancel += ReadyPollMs) > drive.group1TimeoutSeconds * 1000u) break;
                // This pause is not cut short by a cancellation. With a group 1 limit of 10
                // seconds, fifty pauses of 200 ms are allowed after one; the time the commands
                // take is not counted.
                Sleep(ReadyPollMs);
                continue;
            }
        }
        break;
    }
    return DriveStatus(cancelled ? DriveCode::Cancelled : DriveCode::Done);
}

DriveStatus WaitForMechanism(DriveHandle& drive, TaskContext& task) {
    if (!HasFeature(drive, task, feature::RemovableMedium) && !HasFeature(drive, task, feature::EmbeddedChanger)) {
        return DriveStatus();
    }
    for (;;) {
        AlignedBuffer answer(8);
        uint8_t cdb[12] = {static_cast<uint8_t>(MmcCommand::MechanismStatus)};
        WriteBig16(cdb + 8, 8);
        const TaskResult result =
            ExecuteCommand(drive, task, cdb, answer.data(), 8, drive.group1TimeoutSeconds * 1000u);
        if (result == TaskResult::Cancelled) return DriveStatus(DriveCode::Cancelled);
        if (result == TaskResult::Failed) {
            return DriveStatus(DriveCode::CommandFailed, L"Wachtmechanism klaar mislukt", &drive);
        }
        // Bits 5 and 6 hold the state: 0x20 gives 1 and asks for another poll, while 0x00 and 0x60
        // give 0 and 3 and end the wait.
        const int state = (answer.data()[0] >> 5) & 0x03;
        if (state == 0 || state == 3) return DriveStatus();
        if (task.Sleep(MechanismPollMs) == WaitResult::Cancelled) return DriveStatus(DriveCode::Cancelled);
    }
}

// The limits read here govern commands that follow on this handle; after a failure the old ones
// stay. Group 1 is raised to at least 10. Group 2 becomes 10 when below 5, so 4 turns into 10 but
// 7 stays 7. Group 3 is taken from the page when its flag is set, and is at least 100.
DriveStatus ReadTimeoutPage(DriveHandle& drive, TaskContext& task) {
    uint8_t page[12] = {};
    if (ModeSense(drive, task, page, sizeof page, 0x1D) <= 0) {
        return DriveStatus(DriveCode::CommandFailed, L"Leesmodus pagina 5 mislukt", &drive);
    }
    drive.group1TimeoutSeconds = std::max<uint16_t>(ReadBig16(page + 6), 10);
    const uint16_t group2 = ReadBig16(page + 8);
    drive.group2TimeoutSeconds = group2 < 5 ? 10 : group2;
    drive.group3TimeoutSeconds = (page[4] & 0x08) != 0 ? std::max<uint16_t>(ReadBig16(page + 10), 100) : 100;
    return DriveStatus();
}

uint16_t ReadBig16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t ReadBig32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

void WriteBig16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}

void WriteBig32(uint8_t* bytes, uint32_t value) {
    WriteBig16(bytes, static_cast<uint16_t>(value >> 16));
    WriteBig16(bytes + 2, static_cast<uint16_t>(value));
}

}  // namespace vesk
