#include <cstring>

#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

constexpr size_t BufferSize = 8192;
constexpr size_t MaxSingleRead = size_t{1} << 24;
constexpr uint64_t MaxWholeFileSize = 1'000'000'000;

WideString DecodeUtf16(std::string_view bytes, bool bigEndian) {
    WideString text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    if (bigEndian) {
        std::ranges::transform(text, text.begin(), ByteSwapped<wchar_t>);
    }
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
    const auto bytes = ReadWholeFile(path);
    return bytes ? std::optional(DecodeText(*bytes)) : std::nullopt;
}

WideString DecodeText(ByteSpan bytes) {
    constexpr std::string_view LittleEndianMark = "\xFF\xFE";
    constexpr std::string_view BigEndianMark = "\xFE\xFF";
    constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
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
