#include <algorithm>
#include <array>
#include <optional>

#include "vesk/audio/cd_audio.h"

namespace vesk {
namespace {

constexpr DWORD SettleBudgetMs = 60'000;
constexpr DWORD SettleStepMs = 50;
constexpr uint32_t AtapiInterface = 2;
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

bool FeatureByte4(DriveHandle& drive, TaskContext& task, uint16_t code, uint8_t mask) {
    FeatureHeader header;
    uint8_t descriptor[8] = {};
    return QueryFeature(drive, task, code, header, descriptor, sizeof descriptor) == TaskResult::Done &&
           header.dataLength > 4 && (descriptor[4] & mask) != 0;
}

bool IsBd(DiscType type) {
    return type == DiscType::BdR || type == DiscType::BdRe;
}

/// A sector of a data disc, or nothing when it cannot be read.
std::optional<AlignedBuffer> ReadSector(DriveHandle& drive, TaskContext& task, uint32_t lba) {
    AlignedBuffer sector(DataSectorBytes);
    if (ReadSectors(lba, drive, task, sector.data(), 1) != TaskResult::Done) return std::nullopt;
    return sector;
}

uint32_t RoundUpTo32(uint32_t sectors) {
    return (sectors + 31) / 32 * 32;
}

WideString InquiryText(const std::array<uint8_t, 96>& answer, size_t from, size_t count) {
    const auto begin = reinterpret_cast<const char*>(answer.data() + from);
    const std::string_view text(begin, std::find(begin, begin + count, '\0'));
    return AnsiToWide(text);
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
    constexpr uint8_t ErasableBit = 0x10;
    info = {};
    AlignedBuffer answer(DiscInformation::RecordBytes);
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
        info.record[2] = ErasableBit;
        info.erasable = true;
        return DriveStatus();
    }
    // Asked again for as many bytes as the drive reported; the record keeps what of its first 34 that brings.
    AlignedBuffer full(length);
    WriteBig16(cdb + 7, length);
    result = ExecuteCommand(drive, task, cdb, full.data(), static_cast<ULONG>(full.size()), Group1Ms(drive));
    if (result != TaskResult::Done) return failed(result);
    std::copy_n(full.data(), std::min(full.size(), info.record.size()), info.record.begin());
    const uint8_t* const record = info.record.data();
    info.length = ReadBig16(record);
    info.discStatus = record[2] & 0x03;
    info.lastSessionState = (record[2] >> 2) & 0x03;
    info.erasable = (record[2] & ErasableBit) != 0;
    info.backgroundFormat = record[7] & 0x03;
    info.discIdentification = ReadBig32(record + 12);
    info.lastSessionLeadIn = ReadBig32(record + 16);
    info.lastPossibleLeadOut = ReadBig32(record + 20);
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
    // Only a drive with a write parameters page has its disc named.
    uint8_t writeParameters[56] = {};
    if (ModeSense(drive, task, writeParameters, sizeof writeParameters, 0x05) <= 0) {
        return DriveStatus(DriveCode::NoWriteParameters);
    }
    if (!ReadDiscProfile(drive, task, discType).IsDone()) return DriveStatus(DriveCode::NoMedium);
    return DriveStatus();
}

DriveStatus ReadDriveCapabilities(DriveHandle& drive, TaskContext& task, DriveCapabilities& capabilities) {
    capabilities = {};
    uint8_t page[22] = {};
    (void)ModeSense(drive, task, page, sizeof page, 0x2A);
    const bool trackAtOnce = HasFeature(drive, task, 0x002D);
    const bool cdRwCav = HasFeature(drive, task, 0x0027);
    const bool mastering = HasFeature(drive, task, 0x002E);
    capabilities.writesCd = trackAtOnce || cdRwCav || mastering;
    capabilities.writesCdMastering = mastering;
    if (!capabilities.writesCd && (page[3] & 0x03) != 0) capabilities.writesCd = capabilities.writesCdMastering = true;
    {
        FeatureHeader header;
        uint8_t descriptor[8] = {};
        capabilities.writesDvdMinusR =
            QueryFeature(drive, task, 0x002F, header, descriptor, sizeof descriptor) == TaskResult::Done;
        capabilities.writesDvdMinusRDualLayer = capabilities.writesDvdMinusR && (descriptor[4] & 0x08) != 0;
        capabilities.writesDvdMinusRw = capabilities.writesDvdMinusR && (descriptor[4] & 0x02) != 0;
    }
    capabilities.writesDvdPlusR = FeatureByte4(drive, task, 0x002B, 0x01);
    capabilities.writesDvdPlusRDualLayer = FeatureByte4(drive, task, 0x003B, 0x01);
    capabilities.writesDvdPlusRw = FeatureByte4(drive, task, 0x002A, 0x01);
    capabilities.writesDvdPlusRwDualLayer = FeatureByte4(drive, task, 0x003A, 0x01);
    capabilities.writesDvdRam = (page[3] & 0x20) != 0;
    FeatureHeader header;
    uint8_t removable[8] = {};
    if (QueryFeature(drive, task, feature::RemovableMedium, header, removable, sizeof removable) != TaskResult::Done) {
        return DriveStatus(DriveCode::NoConfiguration, {}, &drive);
    }
    capabilities.writesHdDvd = HasFeature(drive, task, 0x0051);
    capabilities.writesBd = HasFeature(drive, task, 0x0041);
    capabilities.incrementalStreaming = HasFeature(drive, task, feature::IncrementalStreamingWritable);
    (void)ReadWriteSpeeds(drive, task, capabilities.rawWriteSpeeds, capabilities.maxReadSpeed,
                          capabilities.maxWriteSpeed);
    capabilities.baseSpeed = HasFeature(drive, task, feature::BdRead)    ? 4495
                             : HasFeature(drive, task, feature::DvdRead) ? 1385
                                                                         : 177;
    return DriveStatus();
}

TaskResult ReadWriteSpeeds(DriveHandle& drive, TaskContext& task, std::array<int32_t, MaxWriteSpeeds>& speeds,
                           int32_t& maxRead, int32_t& maxWrite) {
    constexpr size_t AnswerBytes = 328;
    constexpr size_t DescriptorBytes = 16;
    constexpr uint32_t MostDescriptors = 20;
    speeds.fill(0);
    maxRead = maxWrite = 0;
    AlignedBuffer answer(AnswerBytes);
    uint8_t cdb[12] = {static_cast<uint8_t>(MmcCommand::GetPerformance)};
    cdb[9] = MostDescriptors;
    cdb[10] = 3;  // Write speed descriptors.
    const DWORD waitMs = Group1Ms(drive);
    TaskResult result = ExecuteCommand(drive, task, cdb, answer.data(), AnswerBytes, waitMs);
    if (result == TaskResult::Cancelled) return result;
    if (result == TaskResult::Done) {
        const uint32_t count = ReadBig32(answer.data()) / DescriptorBytes;
        if (count < 1 || count > MostDescriptors) return TaskResult::Failed;
        for (uint32_t at = 0; at < count; ++at) {
            const uint8_t* descriptor = answer.data() + 8 + at * DescriptorBytes;
            const auto read = static_cast<int32_t>(ReadBig32(descriptor + 8));
            const auto write = static_cast<int32_t>(ReadBig32(descriptor + 12));
            maxRead = std::max(maxRead, read);
            maxWrite = std::max(maxWrite, write);
            speeds[at] = write;
        }
        return TaskResult::Done;
    }
    // Nominal performance: one speed.
    answer.Clear();
    cdb[1] = 0x14;
    cdb[10] = 0;
    result = ExecuteCommand(drive, task, cdb, answer.data(), AnswerBytes, waitMs);
    if (result != TaskResult::Done) return result;
    if (ReadBig32(answer.data()) != 0) {
        speeds[0] = maxRead = maxWrite = static_cast<int32_t>(ReadBig32(answer.data() + 8 + 4));
    }
    return TaskResult::Done;
}

DriveStatus ReadDiscStructure(uint8_t* buffer, DriveHandle& drive, TaskContext& task, DiscType discType) {
    constexpr uint16_t StructureBytes = 2052;
    uint8_t cdb[12] = {static_cast<uint8_t>(MmcCommand::ReadDvdStructure), static_cast<uint8_t>(IsBd(discType))};
    cdb[7] = 0x08;  // The disc definition structure.
    WriteBig16(cdb + 8, StructureBytes);
    const TaskResult result = ExecuteCommand(drive, task, cdb, buffer, StructureBytes, Group1Ms(drive));
    if (result == TaskResult::Cancelled) return DriveStatus(DriveCode::Cancelled);
    if (result == TaskResult::Done) return DriveStatus();
    if (drive.HasCheckCondition() && (drive.Block().SenseKey() & 0x0F) == sense::MediumError &&
        drive.Block().Asc() == 0x31 && drive.Block().Ascq() == 0) {
        return DriveStatus(DriveCode::NotFormatted);
    }
    return DriveStatus(DriveCode::CommandFailed, L"DVD-structuur lezen mislukt", &drive);
}

bool IsDiscBlank(DiscType discType, const DiscInformation& info, DriveHandle& drive, TaskContext& task) {
    constexpr uint32_t ProbedSectors = 512;
    constexpr uint8_t SectorsPerRead = 16;
    if (discType == DiscType::DvdPlusRw && info.backgroundFormat != 0) return UsedDiscSize(drive, task, discType) == 0;
    if (discType != DiscType::BdRe) return info.discStatus == 0;
    if (info.backgroundFormat == 0 && info.discStatus == 0 && info.lastSessionState == 0) return true;
    AlignedBuffer structure(2052);
    if (!ReadDiscStructure(structure.data(), drive, task, discType).IsDone()) return true;
    AlignedBuffer sectors(SectorsPerRead * DataSectorBytes);
    for (uint32_t lba = 0; lba < ProbedSectors; lba += SectorsPerRead) {
        if (ReadSectors(lba, drive, task, sectors.data(), SectorsPerRead) != TaskResult::Done) return true;
        if (!std::all_of(sectors.data(), sectors.data() + sectors.size(), [](uint8_t byte) { return byte == 0; })) {
            return false;
        }
    }
    return true;  // Every byte read was 0.
}

uint32_t UsedDiscSize(DriveHandle& drive, TaskContext& task, DiscType discType) {
    constexpr uint32_t MostPartitionSectors = 16;
    uint32_t size = 0;
    if (const std::optional<AlignedBuffer> volume = ReadSector(drive, task, 16)) {
        const uint8_t* bytes = volume->data();
        if (bytes[0] == 1 && std::equal(bytes + 1, bytes + 6, "CD001")) size = ReadBig32(bytes + 84);
    }
    if (const std::optional<AlignedBuffer> anchor = ReadSector(drive, task, 256)) {
        const uint8_t* bytes = anchor->data();
        if ((bytes[0] | bytes[1] << 8) == 2) {
            // Tags and positions of the volume descriptors are little-endian.
            const auto little32 = [](const uint8_t* at) {
                return static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16) | static_cast<uint32_t>(at[3]) << 24;
            };
            const uint32_t sequence = little32(bytes + 20);
            const std::optional<AlignedBuffer> first = ReadSector(drive, task, sequence);
            if (first && (first->data()[0] | first->data()[1] << 8) == 1) {
                // A sector that cannot be read holds no partition; those after it are read all the same.
                for (uint32_t next = 1; next <= MostPartitionSectors && !task.IsCancelled(); ++next) {
                    const std::optional<AlignedBuffer> descriptor = ReadSector(drive, task, sequence + next);
                    if (!descriptor) continue;
                    const uint8_t* part = descriptor->data();
                    if ((part[0] | part[1] << 8) != 5) continue;
                    size = std::max(size, RoundUpTo32(little32(part + 188) + little32(part + 192)));
                }
            }
        }
    }
    if (size != 0) return RoundUpTo32(size);
    const auto type = static_cast<int>(discType);
    if (type == 4 || (type >= 8 && type <= 11)) return 0;
    AlignedBuffer capacity(8);
    const uint8_t cdb[10] = {static_cast<uint8_t>(MmcCommand::ReadCapacity)};
    if (ExecuteCommand(drive, task, cdb, capacity.data(), 8, Group1Ms(drive)) != TaskResult::Done) return 0;
    return ReadBig32(capacity.data());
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
        if (!HasFeature(drive, task, feature::IncrementalStreamingWritable)) continue;
        std::array<uint8_t, 96> answer{};
        if (Inquiry(drive, task, answer) == TaskResult::Done) {
            info.vendor = InquiryText(answer, 8, 8);
            info.product = InquiryText(answer, 16, 40);
        }
        if (!ReadDriveCapabilities(drive, task, info.capabilities).IsDone()) continue;
        DriveCapabilities& capabilities = info.capabilities;
        for (size_t at = 0; at < MaxWriteSpeeds; ++at) {
            const int32_t speed = capabilities.rawWriteSpeeds[at];
            capabilities.writeSpeeds[at] =
                speed != 0 && result.speedUnit > 0 ? (speed + 30) / result.speedUnit * 10 : 0;
        }
        if (info.discType == DiscType::NoDisc) continue;
        DiscInformation disc;
        if (!ReadDiscInformation(drive, task, disc).IsDone()) continue;
        const bool rewritable = info.discType == DiscType::DvdPlusRw || info.discType == DiscType::BdRe;
        info.blank = (rewritable && disc.discStatus == 0 && disc.lastSessionState == 0 && disc.backgroundFormat == 0) ||
                     IsDiscBlank(info.discType, disc, drive, task);
    }
    return TaskResult::Done;
}

}  // namespace vesk
