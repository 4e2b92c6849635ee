#include "vesk/core/structured_container.h"

#include <cstring>
#include <utility>

namespace vesk {
namespace {

constexpr uint32_t Magic = std::bit_cast<uint32_t>(std::array{'v', 's', 'g', 'f'});
constexpr uint16_t ContainerVersion = 1;
constexpr uint16_t RootId = 0;

// A colour's payload is its four bytes in this order.
static_assert(std::bit_cast<uint32_t>(Color{1, 2, 3, 4}) == 0x04030201);

}  // namespace

StructuredWriter::StructuredWriter(ByteSink& sink, ContainerKind kind, uint16_t formatVersion) : sink_(sink) {
    sink_.WriteLittleEndian<uint32_t>(Magic);
    sink_.WriteLittleEndian<uint16_t>(ContainerVersion);
    sink_.WriteLittleEndian<ContainerKind>(kind);
    sink_.WriteLittleEndian<uint16_t>(formatVersion);
    flushed_ = sink_.Tell();
    BeginElement(RootId);
}

void StructuredWriter::Flush() {
    sink_.Write(staged_.data(), stagedSize_);
    flushed_ += std::exchange(stagedSize_, 0);
}

/// A run that fits the buffer is never split, so a size is patched either there or in the sink.
inline void StructuredWriter::Put(const void* bytes, size_t count) {
    if (count > staged_.size() - stagedSize_) Flush();
    if (count > staged_.size()) {
        sink_.Write(bytes, count);
        flushed_ += count;
    } else if (count > 0) {
        std::memcpy(staged_.data() + stagedSize_, bytes, count);
        stagedSize_ += count;
    }
}

void StructuredWriter::EndFlushedElement() {
    if (openPayloads_.empty()) {
        sink_.Fail();
        return;
    }
    const uint64_t size = flushed_ + stagedSize_ - openPayloads_.back();
    const uint64_t sizeField = openPayloads_.back() - sizeof size;
    openPayloads_.pop_back();
    sink_.SeekTo(sizeField);
    sink_.WriteLittleEndian<uint64_t>(size);
    sink_.SeekTo(flushed_);
}

void StructuredWriter::WriteEncodedElements(ByteSpan elements) {
    Put(elements.data(), elements.size());
}

void StructuredWriter::WriteString(ElementId id, std::string_view utf8) {
    StageHeader(id, ElementType::Text, utf8.size() + 1, 0);
    Put(utf8.data(), utf8.size());
    Put("", 1);
}

void StructuredWriter::WriteWideString(ElementId id, std::wstring_view text) {
    WriteString(id, WideToUtf8(text));
}

void StructuredWriter::WriteBlob(ElementId id, ByteSpan bytes) {
    StageHeader(id, ElementType::Blob, bytes.size(), 0);
    Put(bytes.data(), bytes.size());
}

bool StructuredWriter::Close() {
    EndElement();
    Flush();
    if (!openPayloads_.empty()) {
        sink_.Fail();
    }
    return sink_.WriteLittleEndian<uint32_t>(Magic);
}

template <class T>
std::optional<T> Element::ReadFixed() const {
    T value;
    ByteSource& source = reader_->source_;
    return size_ >= sizeof value && source.SeekTo(offset_) && source.ReadExact(&value, sizeof value)
               ? std::optional(value)
               : std::nullopt;
}

std::optional<bool> Element::ReadBool() const {
    const auto byte = ReadFixed<uint8_t>();
    return byte ? std::optional(*byte != 0) : std::nullopt;
}

std::optional<int32_t> Element::ReadInt() const {
    return ReadFixed<int32_t>();
}

std::optional<int64_t> Element::ReadInt64() const {
    return ReadFixed<int64_t>();
}

std::optional<float> Element::ReadFloat() const {
    return ReadFixed<float>();
}

std::optional<Color> Element::ReadColor() const {
    return ReadFixed<Color>();
}

std::optional<WideString> Element::ReadString() const {
    const auto text = size_ == 0 ? WideString() : ReadWideString();
    return text ? std::optional(text->substr(0, MaxShortTextLength)) : std::nullopt;
}

std::optional<WideString> Element::ReadWideString() const {
    const auto bytes = ReadBlob();
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    std::string_view utf8 = AsText(*bytes);
    return Utf8ToWide(NextToken(utf8, '\0'));
}

std::optional<ByteBuffer> Element::ReadBlob() const {
    ByteSource& source = reader_->source_;
    auto bytes = source.SeekTo(offset_) ? source.ReadBytes(size_) : std::nullopt;
    reader_->ok_ = reader_->ok_ && bytes;
    return bytes;
}

ElementIterator Element::begin() const {
    return ElementIterator(*this);
}

ElementIterator::ElementIterator(const Element& parent) : parentEnd_(parent.offset_ + parent.size_) {
    // Starts as an empty element just before the first child.
    current_.reader_ = parent.reader_;
    current_.offset_ = parent.offset_;
    if (parent.reader_ && parent.type_ == ElementType::Container) {
        ++*this;
    }
}

ElementIterator& ElementIterator::operator++() {
    const uint64_t next = current_.offset_ + current_.size_;
    valid_ = next < parentEnd_ && current_.reader_->ReadElementHeader(next, parentEnd_, current_);
    ++current_.index_;
    return *this;
}

StructuredReader::StructuredReader(ByteSource& source, ContainerKind kind) : source_(source) {
    root_.reader_ = this;
    ok_ = source_.ReadLittleEndian<uint32_t>() == Magic && source_.ReadLittleEndian<uint16_t>() == ContainerVersion &&
          source_.ReadLittleEndian<ContainerKind>() == kind &&
          source_.ReadExact(&formatVersion_, sizeof formatVersion_);
    ok_ = ReadElementHeader(source_.Tell(), UINT64_MAX, root_) && root_.Is(RootId) &&
          root_.type_ == ElementType::Container;
}

bool StructuredReader::ReadElementHeader(uint64_t position, uint64_t parentEnd, Element& element) {
    ok_ = ok_ && parentEnd - position >= ElementHeaderSize && source_.SeekTo(position) &&
          source_.ReadExact(&element.id_, sizeof element.id_) &&
          source_.ReadExact(&element.type_, sizeof element.type_) &&
          source_.ReadExact(&element.size_, sizeof element.size_);
    element.offset_ = position + ElementHeaderSize;
    // A container that is cut off is still entered, for the sake of the children that are whole.
    const bool isPresent = element.type_ == ElementType::Container || element.size_ <= source_.Remaining();
    ok_ = ok_ && element.size_ <= parentEnd - element.offset_ && isPresent;
    return ok_;
}

bool StructuredReader::Close() {
    ok_ = ok_ && source_.SeekTo(root_.offset_ + root_.size_) && source_.ReadLittleEndian<uint32_t>() == Magic;
    return ok_;
}

}  // namespace vesk
