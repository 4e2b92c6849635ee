#include <array>
#include <climits>
#include <cstring>

#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

constexpr size_t BufferSize = 8192;
constexpr size_t MaxSingleRead = size_t{1} << 24;
constexpr uint64_t MaxWholeFileSize = 1'000'000'000;
constexpr DWORD DefaultRetryMilliseconds = 5000;
constexpr std::string_view LittleEndianMark = "\xFF\xFE";
constexpr std::string_view BigEndianMark = "\xFE\xFF";
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

WideString DecodeUtf16(std::string_view bytes, bool bigEndian) {
    WideString text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    if (bigEndian) {
        std::ranges::transform(text, text.begin(), ByteSwapped<wchar_t>);
    }
    return text;
}

/// The length of the longest start of a piece of UTF-8 that ends between characters. A piece that ends in the middle
/// of one ends before its lead byte; malformed bytes are kept, for the decoder to judge.
size_t WholeCharacters(std::string_view piece) {
    constexpr uint8_t LeadBits = 0xC0;
    constexpr uint8_t ContinuationBit = 0x80;
    for (size_t back = 1; back <= 4 && back <= piece.size(); ++back) {
        const auto byte = static_cast<uint8_t>(piece[piece.size() - back]);
        if (!(byte & ContinuationBit)) return piece.size();
        if ((byte & LeadBits) == LeadBits) return piece.size() - back;
    }
    return piece.size();
}

/// Calls `decode` with each piece of the file from `first` on that ends between characters, and the number of units
/// already decoded. False when a read fails or `decode` answers -1.
template <class Decode>
bool ForEachUtf8Piece(BufferedFile& file, uint64_t first, Decode decode) {
    constexpr size_t PieceSize = size_t{1} << 22;
    ByteString piece;
    size_t carried = 0;
    int64_t units = 0;
    file.SeekTo(first);
    while (true) {
        const auto wanted = static_cast<size_t>(std::min<uint64_t>(PieceSize, file.Size() - file.Tell()));
        piece.resize(carried + wanted);
        if (file.Read(piece.data() + carried, wanted) != wanted) return false;
        const bool isLast = file.Tell() == file.Size();
        const size_t whole = isLast ? piece.size() : WholeCharacters(piece);
        const int decoded = whole == 0 ? 0 : decode(std::string_view(piece).substr(0, whole), units);
        if (decoded < 0) return false;
        units += decoded;
        if (isLast) return true;
        carried = piece.size() - whole;
        piece.erase(0, whole);
    }
}

/// Nothing when the file cannot be read, or without `lenient` when it is not UTF-8.
std::optional<WideString> DecodeUtf8File(BufferedFile& file, uint64_t first, bool lenient) {
    const DWORD flags = lenient ? 0 : MB_ERR_INVALID_CHARS;
    int64_t length = 0;
    const auto count = [&](std::string_view piece, int64_t) {
        const int units = MultiByteToWideChar(CP_UTF8, flags, piece.data(), static_cast<int>(piece.size()), nullptr, 0);
        length += units;
        return units > 0 ? units : -1;
    };
    if (!ForEachUtf8Piece(file, first, count)) return std::nullopt;
    WideString text(static_cast<size_t>(length), L'\0');
    const auto decode = [&](std::string_view piece, int64_t at) {
        const int room = static_cast<int>(std::min<int64_t>(length - at, INT_MAX));
        const int units =
            MultiByteToWideChar(CP_UTF8, flags, piece.data(), static_cast<int>(piece.size()), text.data() + at, room);
        return units > 0 ? units : -1;
    };
    if (!ForEachUtf8Piece(file, first, decode)) return std::nullopt;
    return text;
}

}  // namespace

BufferedFile::BufferedFile(const WideString& path, DWORD retryMilliseconds)
    : file_(CreateFileRetrying(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, retryMilliseconds)) {
    // Nobody can write the file while it is open here, so its size holds.
    if (LARGE_INTEGER size; file_ && GetFileSizeEx(file_.get(), &size)) {
        size_ = size.QuadPart;
    } else {
        file_.reset();
    }
}

bool BufferedFile::Open(const WideString& path, DWORD retryMilliseconds) {
    *this = BufferedFile(path, retryMilliseconds);
    return IsOpen();
}

void BufferedFile::Close() {
    *this = BufferedFile();
}

size_t BufferedFile::Read(void* destination, size_t count) {
    auto* const target = static_cast<uint8_t*>(destination);
    size_t total = 0;
    while (total < count && position_ < size_) {
        size_t taken = 0;
        if (position_ >= bufferStart_ && position_ - bufferStart_ < buffer_.size()) {
            const auto offset = static_cast<size_t>(position_ - bufferStart_);
            taken = std::min(count - total, buffer_.size() - offset);
            std::memcpy(target + total, buffer_.data() + offset, taken);
        } else if (count - total >= BufferSize) {
            taken = ReadFromDisk(target + total, count - total);
        } else {
            bufferStart_ = position_;
            buffer_.resize(BufferSize);
            buffer_.resize(ReadFromDisk(buffer_.data(), BufferSize));
            if (!buffer_.empty()) {
                continue;
            }
        }
        if (taken == 0) {
            break;
        }
        total += taken;
        position_ += taken;
    }
    return total;
}

bool BufferedFile::SeekTo(uint64_t position) {
    position_ = std::min(position, size_);
    return position_ == position;
}

size_t BufferedFile::ReadFromDisk(void* destination, size_t count) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position_);
    at.OffsetHigh = static_cast<DWORD>(position_ >> 32);
    DWORD read = 0;
    return ReadFile(file_.get(), destination, static_cast<DWORD>(std::min(count, MaxSingleRead)), &read, &at) ? read
                                                                                                              : 0;
}

std::optional<ByteBuffer> ReadWholeFile(const WideString& path, DWORD retryMilliseconds) {
    BufferedFile file(path, retryMilliseconds);
    return file.IsOpen() && file.Size() <= MaxWholeFileSize ? file.ReadBytes(file.Size()) : std::nullopt;
}

std::optional<WideString> ReadTextFile(const WideString& path) {
    BufferedFile file(path, DefaultRetryMilliseconds);
    if (!file.IsOpen() || file.Size() > MaxWholeFileSize) return std::nullopt;
    std::array<char, Utf8Mark.size()> start{};
    file.Read(start.data(), start.size());
    const std::string_view head(start.data(), std::min<size_t>(start.size(), file.Size()));
    if (head.starts_with(Utf8Mark) || (!head.starts_with(LittleEndianMark) && !head.starts_with(BigEndianMark))) {
        // Most text is UTF-8; it is decoded piece by piece, so that the file is never held whole beside its text.
        const uint64_t first = head.starts_with(Utf8Mark) ? Utf8Mark.size() : 0;
        if (std::optional<WideString> text = DecodeUtf8File(file, first, first > 0)) return text;
    }
    file.SeekTo(0);
    const std::optional<ByteBuffer> bytes = file.ReadBytes(file.Size());
    return bytes ? std::optional(DecodeText(*bytes)) : std::nullopt;
}

WideString DecodeText(ByteSpan bytes) {
    const std::string_view text = AsText(bytes);
    if (text.starts_with(LittleEndianMark) || text.starts_with(BigEndianMark)) {
        return DecodeUtf16(text.substr(BigEndianMark.size()), text.starts_with(BigEndianMark));
    }
    if (text.starts_with(Utf8Mark)) {
        return Utf8ToWide(text.substr(Utf8Mark.size()));
    }
    return IsValidUtf8(text) ? Utf8ToWide(text) : AnsiToWide(text);
}

}  // namespace vesk
