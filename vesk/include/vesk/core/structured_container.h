#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "vesk/core/byte_stream.h"
#include "vesk/core/color.h"

// The tagged-chunk container of every structured file and clipboard blob: a tree of elements, each with an id, a
// type and a size, so that a reader can pass over what it does not know.

namespace vesk {

enum class ContainerKind : uint32_t {
    Score = 5,  // Also tuning presets and chord palettes.
    Clipboard = 6,
    Autosave = 22,
    AudioInfo = 43,
    NetworkModel = 45,
    RecentFiles = 0xFFFFFFFF,
};

enum class ElementType : uint16_t {
    Container = 0,
    Bool = 1,
    Int = 2,
    Int64 = 3,
    Float = 4,
    Text = 6,
    Blob = 7,
    Color = 11
};

/// The format version of scores and clipboard blobs.
inline constexpr uint16_t ScoreFormatVersion = 3;
/// The format version of the program's other files.
inline constexpr uint16_t PlainFormatVersion = 1;

/// Of an element: its id, type and payload size.
inline constexpr uint64_t ElementHeaderSize = 12;

/// An element's id, made from an enumerator of the section that owns it.
struct ElementId {
    template <class T>
    requires std::is_enum_v<T> || std::is_integral_v<T>
    constexpr ElementId(T id) : value(static_cast<uint16_t>(id)) {}

    bool operator==(const ElementId&) const = default;

    uint16_t value;
};

/// Writes a container. The first failure sticks, so test only Close; before that the sink holds only part of it.
class StructuredWriter {
public:
    /// Keeps an element open for its children until the scope ends.
    class [[nodiscard]] Scope {
    public:
        Scope(StructuredWriter& writer, ElementId id) : writer_(writer) { writer_.BeginElement(id); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { writer_.EndElement(); }

    private:
        StructuredWriter& writer_;
    };

    StructuredWriter(ByteSink& sink, ContainerKind kind, uint16_t formatVersion);

    /// `const auto part = writer.Nest(PartId::Part);`
    Scope Nest(ElementId id) { return {*this, id}; }
    void BeginElement(ElementId id) {
        StageHeader(id, ElementType::Container, 0, 0);
        openPayloads_.push_back(flushed_ + stagedSize_);
    }
    void EndElement() {
        const bool staged = !openPayloads_.empty() && openPayloads_.back() - sizeof(uint64_t) >= flushed_;
        if (!staged) return EndFlushedElement();
        const uint64_t size = flushed_ + stagedSize_ - openPayloads_.back();
        std::memcpy(staged_.data() + (openPayloads_.back() - sizeof size - flushed_), &size, sizeof size);
        openPayloads_.pop_back();
    }

    void WriteBool(ElementId id, bool value) { WriteLeaf(id, ElementType::Bool, uint8_t{value}); }
    void WriteInt(ElementId id, int32_t value) { WriteLeaf(id, ElementType::Int, value); }
    template <class Enum>
    requires std::is_enum_v<Enum>
    void WriteInt(ElementId id, Enum value) { WriteInt(id, static_cast<int32_t>(value)); }
    void WriteInt64(ElementId id, int64_t value) { WriteLeaf(id, ElementType::Int64, value); }
    void WriteFloat(ElementId id, float value) { WriteLeaf(id, ElementType::Float, value); }
    void WriteString(ElementId id, std::string_view utf8);
    void WriteWideString(ElementId id, std::wstring_view text);
    void WriteColor(ElementId id, Color color) { WriteLeaf(id, ElementType::Color, color); }
    void WriteBlob(ElementId id, ByteSpan bytes);
    /// Whole elements, such as ReadBlob gives for the payload of an element with children.
    void WriteEncodedElements(ByteSpan elements);

    /// True when the sink holds the whole container. Every element must have been ended.
    [[nodiscard]] bool Close();

private:
    /// Stages a header with room for `room` bytes of payload after it, in one piece, and answers where they go. Most
    /// of a file is small elements, so this is the common path and stays inline.
    uint8_t* StageHeader(ElementId id, ElementType type, uint64_t size, size_t room) {
        if (ElementHeaderSize + room > staged_.size() - stagedSize_) Flush();
        uint8_t* const at = staged_.data() + stagedSize_;
        std::memcpy(at, &id.value, sizeof id.value);
        std::memcpy(at + 2, &type, sizeof type);
        std::memcpy(at + 4, &size, sizeof size);
        stagedSize_ += ElementHeaderSize + room;
        return at + ElementHeaderSize;
    }
    template <class Value>
    void WriteLeaf(ElementId id, ElementType type, Value value) {
        std::memcpy(StageHeader(id, type, sizeof value, sizeof value), &value, sizeof value);
    }
    /// Ends an element whose size field has gone to the sink already, or fails the sink when none is open.
    void EndFlushedElement();
    void Put(const void* bytes, size_t count);
    void Flush();

    static constexpr size_t StageSize = 256 * 1024;

    ByteSink& sink_;
    // A score is a million tiny elements. They gather here, and most get their size before the sink sees them.
    ByteBuffer staged_ = ByteBuffer(StageSize);
    size_t stagedSize_ = 0;
    uint64_t flushed_ = 0;                // The position in the sink of the first staged byte.
    std::vector<uint64_t> openPayloads_;  // Where the payload of each open element starts, the root first.
};

class StructuredReader;
class ElementIterator;

/// One element of a container being read: a small value, usable for as long as its reader lives.
/// Iterating over it gives its children; whatever is not read is passed over:
///
///     for (const Element& child : element) {
///         switch (child.Id<PartId>()) {
///             case PartId::Name: child.Read(part.name); break;
///
/// A value is read as the type asked for, whatever the element's own type says; too short a payload gives nothing.
class Element {
public:
    template <class Enum = uint16_t>
    Enum Id() const {
        return static_cast<Enum>(id_);
    }
    bool Is(ElementId id) const { return id_ == id.value; }
    ElementType Type() const { return type_; }
    /// Of the payload, in bytes.
    uint64_t Size() const { return size_; }
    /// Its place among its siblings, from 0.
    int Index() const { return index_; }

    std::optional<bool> ReadBool() const;
    std::optional<int32_t> ReadInt() const;
    std::optional<int64_t> ReadInt64() const;
    std::optional<float> ReadFloat() const;
    std::optional<Color> ReadColor() const;
    /// A short text: cut to MaxShortTextLength.
    std::optional<WideString> ReadString() const;
    /// A text of any length.
    std::optional<WideString> ReadWideString() const;
    std::optional<ByteBuffer> ReadBlob() const;

    // Read into a variable, which stays as it is when nothing comes.
    bool Read(bool& target) const { return Assign(target, ReadBool()); }
    bool Read(int32_t& target) const { return Assign(target, ReadInt()); }
    bool Read(int64_t& target) const { return Assign(target, ReadInt64()); }
    bool Read(float& target) const { return Assign(target, ReadFloat()); }
    bool Read(Color& target) const { return Assign(target, ReadColor()); }
    bool Read(WideString& target) const { return Assign(target, ReadWideString()); }
    /// The number is not checked against the enumerators.
    template <class Enum>
    requires std::is_enum_v<Enum>
    bool Read(Enum& target) const { return Assign(target, ReadInt()); }

    ElementIterator begin() const;
    std::default_sentinel_t end() const { return {}; }

private:
    friend class StructuredReader;
    friend class ElementIterator;

    template <class Target, class Value>
    static bool Assign(Target& target, std::optional<Value> value) {
        if (value) {
            target = static_cast<Target>(std::move(*value));
        }
        return value.has_value();
    }
    template <class T>
    std::optional<T> ReadFixed() const;

    StructuredReader* reader_ = nullptr;
    uint16_t id_ = 0;
    ElementType type_ = ElementType::Container;
    int index_ = -1;
    uint64_t offset_ = 0;  // Of the payload in the source.
    uint64_t size_ = 0;
};

class ElementIterator {
public:
    explicit ElementIterator(const Element& parent);

    const Element& operator*() const { return current_; }
    const Element* operator->() const { return &current_; }
    ElementIterator& operator++();
    bool operator==(std::default_sentinel_t) const { return !valid_; }

private:
    Element current_;
    uint64_t parentEnd_;
    bool valid_ = false;
};

/// Reads a container. An element that is cut off or overruns its parent ends all iteration and clears Ok; what came
/// before it has been delivered.
class StructuredReader {
public:
    /// Test Ok afterwards: it is false for anything but a container of that kind.
    StructuredReader(ByteSource& source, ContainerKind kind);
    StructuredReader(const StructuredReader&) = delete;
    StructuredReader& operator=(const StructuredReader&) = delete;

    bool Ok() const { return ok_; }
    uint16_t FormatVersion() const { return formatVersion_; }
    /// Its children are the top-level elements.
    const Element& Root() const { return root_; }
    /// True when no damage was met and the container ends as it should.
    [[nodiscard]] bool Close();

private:
    friend class Element;
    friend class ElementIterator;

    bool ReadElementHeader(uint64_t position, uint64_t parentEnd, Element& element);

    ByteSource& source_;
    Element root_;
    uint16_t formatVersion_ = 0;
    bool ok_ = false;
};

}  // namespace vesk
