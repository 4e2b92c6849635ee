#include "vesk/core/zip.h"

#include <zlib.h>

#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/unique_handle.h"

namespace vesk {
namespace {

constexpr uint32_t LocalSignature = 0x04034B50;
constexpr uint32_t DirectorySignature = 0x02014B50;
constexpr std::string_view EndSignature = "PK\x05\x06";
constexpr uint16_t EncryptedFlag = 1;
constexpr uint16_t Stored = 0;
constexpr uint16_t Deflated = 8;
constexpr uint16_t Zip64ExtraId = 1;
constexpr uint32_t InZip64Extra = UINT32_MAX;
constexpr unsigned OemCodePage = 437;
constexpr size_t ChunkSize = 65536;

#pragma pack(push, 1)
/// What the local header and the directory both say of a member.
struct MemberFields {
    uint16_t versionNeeded;
    uint16_t flags;
    uint16_t method;
    uint32_t modified;
    uint32_t crc;
    uint32_t compressedSize;
    uint32_t size;
    uint16_t nameLength;
    uint16_t extraLength;
};

struct LocalHeader {
    uint32_t signature;
    MemberFields member;
};

struct DirectoryRecord {
    uint32_t signature;
    uint16_t versionMadeBy;
    MemberFields member;
    uint16_t commentLength;
    uint16_t disk;
    uint16_t internalAttributes;
    uint32_t externalAttributes;
    uint32_t headerOffset;
};

struct EndRecord {
    uint32_t signature;
    uint16_t disk;
    uint16_t directoryDisk;
    uint16_t entriesOnDisk;
    uint16_t entries;
    uint32_t directorySize;
    uint32_t directoryOffset;
    uint16_t commentLength;
};
#pragma pack(pop)

static_assert(sizeof(LocalHeader) == 30 && sizeof(DirectoryRecord) == 46 && sizeof(EndRecord) == 22);

/// It is the last thing in the archive but for a comment. Leaves the archive standing just after it.
std::optional<EndRecord> ReadEndRecord(ByteSource& archive) {
    const uint64_t tailSize = std::min<uint64_t>(archive.Size(), sizeof(EndRecord) + UINT16_MAX);
    archive.SeekTo(archive.Size() - tailSize);
    const auto tail = archive.ReadBytes(tailSize);
    if (!tail || tail->size() < sizeof(EndRecord)) {
        return std::nullopt;
    }
    MemoryReader reader(*tail);
    EndRecord record;
    const bool found = reader.SeekTo(AsText(*tail).rfind(EndSignature, tail->size() - sizeof record)) &&
                       reader.ReadExact(&record, sizeof record);
    archive.SeekTo(archive.Size() - reader.Remaining());
    return found ? std::optional(record) : std::nullopt;
}

/// With the archive standing just after its end record. A 64-bit end record, when there is one, holds the offset.
std::optional<uint64_t> ReadDirectoryOffset(ByteSource& archive, const EndRecord& end) {
    constexpr int64_t LocatorFieldFromEnd = 12 + sizeof(EndRecord);
    constexpr int64_t OffsetFieldInRecord = 48;
    if (end.directoryOffset != InZip64Extra) {
        return uint64_t{end.directoryOffset};
    }
    const auto record = archive.Skip(-LocatorFieldFromEnd) ? archive.ReadLittleEndian<uint64_t>() : std::nullopt;
    const bool found = record && archive.SeekTo(*record) && archive.Skip(OffsetFieldInRecord);
    return found ? archive.ReadLittleEndian<uint64_t>() : std::nullopt;
}

/// Some writers use the 64-bit fields for small members too. False for a member that really needs them.
bool ApplyZip64Sizes(ByteSpan extra, ZipEntry& entry) {
    MemoryReader fields(extra);
    while (fields.ReadLittleEndian<uint16_t>().value_or(Zip64ExtraId) != Zip64ExtraId) {
        fields.Skip(fields.ReadLittleEndian<uint16_t>().value_or(0));
    }
    fields.Skip(sizeof(uint16_t));
    for (uint32_t* value : {&entry.size, &entry.compressedSize, &entry.headerOffset}) {
        const uint64_t wide =
            *value == InZip64Extra ? fields.ReadLittleEndian<uint64_t>().value_or(InZip64Extra) : *value;
        if (wide >= InZip64Extra) {
            return false;
        }
        *value = static_cast<uint32_t>(wide);
    }
    return true;
}

std::optional<ZipEntry> ReadDirectoryEntry(ByteSource& archive) {
    DirectoryRecord record;
    if (!archive.ReadExact(&record, sizeof record) || record.signature != DirectorySignature) {
        return std::nullopt;
    }
    const MemberFields member = record.member;
    const auto name = archive.ReadBytes(member.nameLength);
    const auto extra = archive.ReadBytes(member.extraLength);
    if (!name || !extra || !archive.Skip(record.commentLength)) {
        return std::nullopt;
    }
    // Many writers store UTF-8 without setting the flag that says so.
    const WideString decoded = CodePageToWide(AsText(*name), IsValidUtf8(AsText(*name)) ? CP_UTF8 : OemCodePage);
    ZipEntry entry{ReplaceAll(decoded, L"\\", L"/"),
                   member.size,
                   member.compressedSize,
                   member.crc,
                   record.headerOffset,
                   member.method,
                   (member.flags & EncryptedFlag) != 0};
    return ApplyZip64Sizes(*extra, entry) ? std::optional(entry) : std::nullopt;
}

/// Passes a member's bytes on, and refuses more of them than the directory announced.
class VerifiedOutput {
public:
    VerifiedOutput(const ZipEntry& entry, ByteSink& sink) : entry_(entry), sink_(sink) {}

    bool Write(ByteSpan bytes) {
        size_ += bytes.size();
        crc_ = bytes.empty() ? crc_ : crc32(crc_, bytes.data(), static_cast<uInt>(bytes.size()));
        return size_ <= entry_.size && sink_.Write(bytes);
    }
    bool IsComplete() const { return size_ == entry_.size && crc_ == entry_.crc && sink_.Ok(); }

private:
    const ZipEntry& entry_;
    ByteSink& sink_;
    uint64_t size_ = 0;
    uLong crc_ = 0;
};

class Inflater {
public:
    Inflater() : ready_(inflateInit2(&stream_, -MAX_WBITS) == Z_OK ? &stream_ : nullptr) {}

    bool Feed(ByteBuffer& input, VerifiedOutput& output) {
        stream_.next_in = input.data();
        stream_.avail_in = static_cast<uInt>(input.size());
        do {
            stream_.next_out = buffer_.data();
            stream_.avail_out = static_cast<uInt>(buffer_.size());
            const int status = ready_ ? inflate(&stream_, Z_NO_FLUSH) : Z_MEM_ERROR;
            const bool sound = status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
            if (!sound || !output.Write(ByteSpan(buffer_).first(buffer_.size() - stream_.avail_out))) {
                return false;
            }
        } while (stream_.avail_out == 0);
        return true;
    }

private:
    z_stream stream_{};
    UniqueHandle<z_stream*, inflateEnd> ready_;
    ByteBuffer buffer_ = ByteBuffer(ChunkSize);
};

/// Takes only the lengths from the local header: with a data descriptor its sizes and checksum are zero.
bool SeekToData(ByteSource& archive, const ZipEntry& entry) {
    LocalHeader header;
    return archive.SeekTo(entry.headerOffset) && archive.ReadExact(&header, sizeof header) &&
           header.signature == LocalSignature && archive.Skip(header.member.nameLength + header.member.extraLength);
}

TaskResult ExtractInto(const WideString& folder, ByteSource& archive, const ZipEntry& entry, TaskContext& task) {
    if (!IsContainedRelativePath(entry.name)) {
        return TaskResult::Failed;
    }
    const WideString path = JoinPath(folder, ReplaceAll(entry.name, L"/", L"\\"));
    if (path.size() > MaxShortTextLength || !CreateFolderPath(GetFolderPart(path))) {
        return TaskResult::Failed;
    }
    if (entry.IsFolder()) {
        return TaskResult::Done;
    }
    SafeFileWriter file(path);
    const TaskResult result = ExtractZipEntry(archive, entry, file, task);
    return result == TaskResult::Done && !file.Commit() ? TaskResult::Failed : result;
}

}  // namespace

std::optional<std::vector<ZipEntry>> ListZipEntries(ByteSource& archive) {
    const auto end = ReadEndRecord(archive);
    const auto directory = end ? ReadDirectoryOffset(archive, *end) : std::nullopt;
    if (!directory || !archive.SeekTo(*directory)) {
        return std::nullopt;
    }
    std::vector<ZipEntry> entries;
    while (entries.size() < end->entries) {
        auto entry = ReadDirectoryEntry(archive);
        if (!entry) {
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

TaskResult ExtractZipEntry(ByteSource& archive, const ZipEntry& entry, ByteSink& sink, TaskContext& task) {
    if (entry.encrypted || (entry.method != Stored && entry.method != Deflated) || !SeekToData(archive, entry)) {
        return TaskResult::Failed;
    }
    VerifiedOutput output(entry, sink);
    Inflater inflater;
    for (size_t left = entry.compressedSize; left > 0;) {
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        auto chunk = archive.ReadBytes(std::min(left, ChunkSize));
        if (!chunk || !(entry.method == Stored ? output.Write(*chunk) : inflater.Feed(*chunk, output))) {
            return TaskResult::Failed;
        }
        left -= chunk->size();
    }
    return output.IsComplete() ? TaskResult::Done : TaskResult::Failed;
}

TaskResult ExtractZipToFolder(TaskContext& task, const WideString& archivePath, const WideString& folder) {
    task.SetProgress(0);
    BufferedFile archive(archivePath, DefaultRetryBudget);
    const auto entries = ListZipEntries(archive);
    if (!entries) {
        task.ReportError(Format(L"Zip-bestand kon niet geopend worden: %s", archivePath));
        return TaskResult::Failed;
    }
    double done = 0;
    for (const ZipEntry& entry : *entries) {
        task.SetStatusText(GetFileNamePart(entry.name), 0);
        const TaskResult result =
            task.IsCancelled() ? TaskResult::Cancelled : ExtractInto(folder, archive, entry, task);
        if (result == TaskResult::Failed) {
            task.ReportError(Format(L"Bestand kon niet worden uitgepakt uit Zip-bestand: %s", entry.name));
        }
        if (result != TaskResult::Done) {
            return result;
        }
        task.SetProgress(++done / static_cast<double>(entries->size()));
    }
    return TaskResult::Done;
}

}  // namespace vesk
