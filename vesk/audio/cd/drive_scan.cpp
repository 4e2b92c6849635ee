#include <algorithm>
#include <array>

#include "vesk/audio/cd_audio.h"

namespace vesk {
namespace {

constexpr DWORD SettleBudgetMs = 60'000;
constexpr DWORD SettleStepMs = 50;
constexpr uint32_t AtapiInterface = 2;
constexpr size_t DiscInformationBytes = 34;
/// The largest profile list the scan reads: far more profiles than any drive has.
constexpr size_t MaxProfileBytes = 1024;

constexpr std::array<std::wstring_view, 20> DiscTypeNames = {
    L"CD-R",         L"CD-RW",       L"CD-ROM of gebrande CD-R",
    L"DVD-R",        L"DVD-RW",      L"DVD_R DL",
    L"DVD+R",        L"DVD+R DL",    L"DVD+RW",
    L"DVD_RW DL",    L"DVD-RAM",     L"DVD-ROM",
    L"HD-DVD-ROM",   L"HD-DVD-R",    L"HD-DVD-RAM",
    L"BD-ROM",       L"BD-R",        L"BD-RE",
    L"Imagebestand", L"Geen Schijf",
};

DWORD Group1Ms(const DriveHandle& drive) {
    return drive.group1TimeoutSeconds * 1000u;
}

/// Until the drive stops saying that it is becoming ready, for at most a minute.
DriveStatus WaitForDisc(TaskContext& task, DriveHandle& drive, DiscType& discType) {
    for (DWORD budget = SettleBudgetMs; budget > 0; budget -= std::min(budget, SettleStepMs)) {
        const TaskResult result = TestUnitReady(drive, task, Group1Ms(drive));
        if (result == TaskResult::Cancelled) return DriveStatus(DriveCode::Cancelled);
        if (result == TaskResult::Done) break;
        if (!SenseIs(drive, sense::NotReady, sense::LogicalUnitNotReady)) {
            discType = DiscType::NoDisc;
            return DriveStatus(DriveCode::NoMedium, {}, &drive);
        }
        if (task.Sleep(SettleStepMs) == WaitResult::Cancelled) return DriveStatus(DriveCode::Cancelled);
    }
    return DriveStatus();
}

WideString InquiryText(const std::array<uint8_t, 96>& answer, size_t from, size_t count) {
    const auto begin = reinterpret_cast<const char*>(answer.data() + from);
    const std::string_view text(begin, std::find(begin, begin + count, '\0'));
    return WideString(Trim(AnsiToWide(text)));
}

}  // namespace

WideString DiscTypeName(DiscType type) {
    const auto index = static_cast<size_t>(type);
    return index < DiscTypeNames.size() ? WideString(DiscTypeNames[index]) : WideString();
}

DiscType DiscTypeOfProfile(uint16_t profile) {
    switch (profile) {
        case 0x0008:
            return DiscType::CdRom;
        case 0x0009:
            return DiscType::CdR;
        case 0x000A:
            return DiscType::CdRw;
        case 0x0010:
        case 0x0040:
            return DiscType::DvdRom;  // BD-ROM discs are listed as DVD-ROM.
        case 0x0011:
            return DiscType::DvdMinusR;
        case 0x0012:
            return DiscType::DvdRam;
        case 0x0013:
        case 0x0014:
            return DiscType::DvdMinusRw;
        case 0x0015:
        case 0x0016:
            return DiscType::DvdMinusRDualLayer;
        case 0x001A:
            return DiscType::DvdPlusRw;
        case 0x001B:
            return DiscType::DvdPlusR;
        case 0x002A:
            return DiscType::DvdPlusRwDualLayer;
        case 0x002B:
            return DiscType::DvdPlusRDualLayer;
        case 0x0041:
        case 0x0042:
            return DiscType::BdR;
        case 0x0043:
            return DiscType::BdRe;
        case 0x0050:
            return DiscType::HdDvdRom;
        case 0x0051:
            return DiscType::HdDvdR;
        case 0x0052:
            return DiscType::HdDvdRam;
        default:
            return DiscType::NoDisc;
    }
}

DriveStatus ReadDiscInformation(DriveHandle& drive, TaskContext& task, DiscInformation& info) {
    info = {};
    AlignedBuffer answer(DiscInformationBytes);
    uint8_t cdb[10] = {static_cast<uint8_t>(MmcCommand::ReadDiscInformation)};
    WriteBig16(cdb + 7, 4);
    const auto failed = [&](TaskResult result) {
        return result == TaskResult::Cancelled
                   ? DriveStatus(DriveCode::Cancelled)
                   : DriveStatus(DriveCode::CommandFailed, L"lezen van schijfinformatie mislukt", &drive);
    };
    TaskResult result = ExecuteCommand(drive, task, cdb, answer.data(), 4, Group1Ms(drive));
    if (result != TaskResult::Done) return failed(result);
    const uint16_t length = ReadBig16(answer.data());
    if (length == 0) {
        info.erasable = true;
        return DriveStatus();
    }
    AlignedBuffer full(static_cast<size_t>(length) + 2);
    WriteBig16(cdb + 7, static_cast<uint16_t>(full.size()));
    result = ExecuteCommand(drive, task, cdb, full.data(), static_cast<ULONG>(full.size()), Group1Ms(drive));
    if (result != TaskResult::Done) return failed(result);
    const uint8_t status = full.size() > 2 ? full.data()[2] : 0;
    info.discStatus = status & 0x03;
    info.lastSessionState = (status >> 2) & 0x03;
    info.erasable = (status & 0x10) != 0;
    info.backgroundFormat = full.size() > 7 ? full.data()[7] & 0x03 : 0;
    return DriveStatus();
}

DriveStatus ReadDiscProfile(DriveHandle& drive, TaskContext& task, DiscType& discType) {
    FeatureHeader header;
    uint8_t first[8] = {};
    if (QueryFeature(drive, task, feature::ProfileList, header, first, sizeof first) != TaskResult::Done) {
        DiscInformation info;
        DriveStatus status = ReadDiscInformation(drive, task, info);
        if (status.IsDone()) discType = info.erasable ? DiscType::CdRw : DiscType::CdR;
        return status;
    }
    if (header.dataLength == 0) return DriveStatus();
    // The list is read whole, but never beyond what this buffer holds.
    const size_t length = std::min<size_t>(header.dataLength + 4u, MaxProfileBytes);
    std::vector<uint8_t> features(length);
    const TaskResult result = QueryFeature(drive, task, feature::ProfileList, header, features.data(), length);
    if (result != TaskResult::Done) return DriveStatus(DriveCode::CommandFailed, {}, &drive);
    if (header.dataLength < 12) {
        return DriveStatus(DriveCode::CommandFailed, L"Fout bij het ophalen van stationcapaciteiten.", &drive);
    }
    // The feature header (4 bytes) and then 4-byte profile descriptors, as far as the answer and the buffer reach.
    const size_t end = std::min<size_t>(length, header.dataLength - 4u);
    const size_t listEnd = std::min<size_t>(end, 4u + features[3]);
    int current = -1;
    for (size_t at = 4; at + 4 <= listEnd; at += 4) {
        if ((features[at + 2] & 0x01) != 0) current = std::max<int>(current, ReadBig16(&features[at]));
    }
    discType = DiscTypeOfProfile(current >= 0 ? static_cast<uint16_t>(current) : header.currentProfile);
    return DriveStatus();
}

DriveStatus ProbeDrive(TaskContext& task, DriveHandle& drive, int index, DiscType& discType) {
    const TaskResult opened = OpenOpticalDrive(drive, task, index);
    if (opened == TaskResult::Cancelled) return DriveStatus(DriveCode::Cancelled);
    if (opened != TaskResult::Done) return DriveStatus(DriveCode::CannotOpen);
    (void)ReadTimeoutPage(drive, task);
    FeatureHeader header;
    uint8_t core[8] = {};
    if (QueryFeature(drive, task, feature::Core, header, core, sizeof core) == TaskResult::Done &&
        ReadBig32(core + 4) == AtapiInterface) {
        drive.forceTwelveByteCdb = true;
    }
    (void)TestUnitReady(drive, task, Group1Ms(drive));
    (void)TestUnitReady(drive, task, Group1Ms(drive));
    if (WaitForMechanism(drive, task).code == DriveCode::Cancelled) return DriveStatus(DriveCode::Cancelled);
    DriveStatus settled = WaitForDisc(task, drive, discType);
    if (!settled.IsDone()) return settled;

    discType = DiscType::NoDisc;
    uint8_t writeParameters[56] = {};
    const bool hasWriteParameters = ModeSense(drive, task, writeParameters, sizeof writeParameters, 0x05) > 0;
    // A drive that only reads has no write parameters page, and its disc is still worth naming.
    DriveStatus profile = ReadDiscProfile(drive, task, discType);
    if (profile.code == DriveCode::Cancelled) return profile;
    if (!profile.IsDone()) return DriveStatus(DriveCode::NoMedium);
    return hasWriteParameters ? DriveStatus() : DriveStatus(DriveCode::NoWriteParameters);
}

TaskResult ScanOpticalDrives(TaskContext& task, DriveScanResult& result) {
    task.SetStatusText(L"Beschikbare Stationnen Scannen", 0);
    task.SetStatusText(L"Een ogenblik geduld......", 1);
    result.driveCount = static_cast<uint8_t>(std::min<size_t>(CountOpticalDrives(), MaxScannedDrives));
    for (size_t index = 0; index < result.driveCount; ++index) result.drives[index] = DriveInfo();
    for (size_t index = 0; index < result.driveCount; ++index) {
        DriveInfo& info = result.drives[index];
        DriveHandle drive;
        const DriveStatus probed = ProbeDrive(task, drive, static_cast<int>(index), info.discType);
        if (probed.code == DriveCode::Cancelled) return TaskResult::Cancelled;
        if (probed.code == DriveCode::NoMedium) info.discType = DiscType::NoDisc;
        if (!drive.IsOpen() || ReadTimeoutPage(drive, task).code == DriveCode::CommandFailed) continue;
        if (HasFeature(drive, task, feature::IncrementalStreamingWritable)) {
            std::array<uint8_t, 96> answer{};
            if (Inquiry(drive, task, answer) == TaskResult::Done) {
                info.vendor = InquiryText(answer, 8, 8);
                info.product = InquiryText(answer, 16, 40);
            }
        }
    }
    return TaskResult::Done;
}

}  // namespace vesk
