#pragma once

#include <optional>
#include <type_traits>
#include <vector>

#include "score/format/elements/element_ids.h"
#include "score/format/elements/field_limits.h"
#include "vesk/core/structured_container.h"

// A stored record is described once, by a function that names its fields in the order they are written:
//
//     constexpr auto DescribePart = [](auto& io, auto& part) {
//         io.Field(PartId::Name, part.name);
//         io.Field(PartId::ShortName, part.shortName);
//     };
//
// Given a FieldWriter, the function writes them all. A FieldReader stands for one element and stores it in the field
// with that id, if there is one; so reading runs the function once for each child, in whatever order they come.

namespace varnelo {

class FieldWriter {
public:
    explicit FieldWriter(StructuredWriter& writer) : writer_(writer) {}

    /// An optional is written only when it has a value.
    template <class T, class Limits = UsualLimits>
    void Field(ElementId id, const T& value, Limits = {}) {
        Write(id, value);
    }
    template <class T, class Limits = UsualLimits>
    void FieldIf(bool written, ElementId id, const T& value, Limits = {}) {
        if (written) Write(id, value);
    }
    /// Left out while it has the value that a reader starts from.
    template <class T, class Limits = UsualLimits>
    void FieldUnless(const std::type_identity_t<T>& usual, ElementId id, const T& value, Limits = {}) {
        if (value != usual) Write(id, value);
    }
    /// A distance that is left out when it is too small to matter.
    void Offset(ElementId id, float value) { FieldIf(!IsNearZero(value), id, value); }
    /// A flag that is stored as the integer 0 or 1.
    void IntFlag(ElementId id, bool value, bool alsoWhenClear) { FieldIf(value || alsoWhenClear, id, int{value}); }
    /// A text that a reader cuts to MaxShortTextLength.
    void ShortText(ElementId id, const WideString& text, bool alsoWhenEmpty = true) {
        FieldIf(alsoWhenEmpty || !text.empty(), id, text);
    }
    void ShortText(ElementId id, const std::optional<WideString>& text) { Write(id, text); }
    void Bytes(ElementId id, const std::optional<ByteBuffer>& bytes) {
        if (bytes) writer_.WriteBlob(id, *bytes);
    }

    template <class Record, class Describe>
    void Group(ElementId id, const Record& record, Describe describe) {
        const auto group = writer_.Nest(id);
        describe(*this, record);
    }
    template <class Record, class Describe>
    void Group(ElementId id, const std::optional<Record>& record, Describe describe) {
        if (record) Group(id, *record, describe);
    }
    template <class Record, class Describe>
    void GroupIf(bool written, ElementId id, const Record& record, Describe describe) {
        if (written) Group(id, record, describe);
    }
    /// One group for each record.
    template <class Record, class Describe>
    void Repeated(ElementId id, const std::vector<Record>& records, Describe describe) {
        for (const Record& record : records) Group(id, record, describe);
    }
    /// The same inside an element of their own, where a reader passes over children with another id and starts
    /// each record from the last argument.
    template <class Record, class Describe>
    void ListOfOnly(ElementId id, ElementId itemId, const std::vector<Record>& records, Describe describe,
                    const Record& = {}) {
        const auto list = writer_.Nest(id);
        Repeated(itemId, records, describe);
    }
    /// The same, but a reader takes every child for a record, whatever its id.
    template <class Record, class Describe>
    void List(ElementId id, ElementId itemId, const std::vector<Record>& records, Describe describe) {
        ListOfOnly(id, itemId, records, describe);
    }
    /// A list whose records keep their own id in `element`.
    template <class Record, class Describe>
    void MixedList(ElementId id, const std::vector<Record>& records, Describe describe) {
        const auto list = writer_.Nest(id);
        for (const Record& record : records) Group(record.element, record, describe);
    }

private:
    void Write(ElementId id, bool value) { writer_.WriteBool(id, value); }
    void Write(ElementId id, int value) { writer_.WriteInt(id, value); }
    void Write(ElementId id, float value) { writer_.WriteFloat(id, value); }
    void Write(ElementId id, Color color) { writer_.WriteColor(id, color.WithAlpha(Color::Opaque)); }
    void Write(ElementId id, const WideString& text) { writer_.WriteWideString(id, text); }
    template <class Enum, class = std::enable_if_t<std::is_enum_v<Enum>>>
    void Write(ElementId id, Enum value) {
        writer_.WriteInt(id, value);
    }
    template <class T>
    void Write(ElementId id, const std::optional<T>& value) {
        if (value) Write(id, *value);
    }

    StructuredWriter& writer_;
};

/// The operations of FieldWriter, for one element that is being read.
class FieldReader {
public:
    explicit FieldReader(const Element& element) : element_(element) {}

    /// Reads the children of `parent` into the record.
    template <class Record, class Describe>
    static void ReadChildren(const Element& parent, Record& record, Describe describe) {
        for (const Element& child : parent) {
            FieldReader io(child);
            describe(io, record);
        }
    }

    template <class T, class Limits = UsualLimits>
    void Field(ElementId id, T& value, Limits allows = {}) {
        if (element_.Is(id)) Read(value, allows);
    }
    template <class T, class Limits = UsualLimits>
    void FieldIf(bool, ElementId id, T& value, Limits allows = {}) {
        Field(id, value, allows);
    }
    template <class T, class Limits = UsualLimits>
    void FieldUnless(const std::type_identity_t<T>&, ElementId id, T& value, Limits allows = {}) {
        Field(id, value, allows);
    }
    void Offset(ElementId id, float& value) { Field(id, value); }
    void IntFlag(ElementId id, bool& value, bool) {
        Convert<int>(id, [&](int number) { value = number != 0; });
    }
    void ShortText(ElementId id, WideString& text, bool = true) {
        if (element_.Is(id)) text = element_.ReadString().value_or(text);
    }
    void ShortText(ElementId id, std::optional<WideString>& text) {
        if (!element_.Is(id)) return;
        if (std::optional<WideString> read = element_.ReadString()) text = std::move(read);
    }
    void Bytes(ElementId id, std::optional<ByteBuffer>& bytes) {
        if (element_.Is(id)) bytes = element_.ReadBlob();
    }
    /// Hands the value to a function; there is no writing the other way.
    template <class T, class Take>
    void Convert(ElementId id, Take take) {
        std::optional<T> value;
        Field(id, value);
        if (value) take(*value);
    }

    template <class Record, class Describe>
    void Group(ElementId id, Record& record, Describe describe) {
        if (element_.Is(id)) ReadChildren(element_, record, describe);
    }
    template <class Record, class Describe>
    void Group(ElementId id, std::optional<Record>& record, Describe describe) {
        if (element_.Is(id)) ReadChildren(element_, record.emplace(), describe);
    }
    template <class Record, class Describe>
    void GroupIf(bool, ElementId id, Record& record, Describe describe) {
        Group(id, record, describe);
    }
    template <class Record, class Describe>
    void Repeated(ElementId id, std::vector<Record>& records, Describe describe) {
        if (element_.Is(id)) ReadChildren(element_, records.emplace_back(), describe);
    }
    template <class Record, class Describe>
    void ListOfOnly(ElementId id, ElementId itemId, std::vector<Record>& records, Describe describe,
                    const Record& usual = {}) {
        if (!element_.Is(id)) return;
        for (const Element& child : element_) {
            if (child.Is(itemId)) ReadChildren(child, records.emplace_back(usual), describe);
        }
    }
    template <class Record, class Describe>
    void List(ElementId id, ElementId, std::vector<Record>& records, Describe describe) {
        if (!element_.Is(id)) return;
        for (const Element& child : element_) ReadChildren(child, records.emplace_back(), describe);
    }
    template <class Record, class Describe>
    void MixedList(ElementId id, std::vector<Record>& records, Describe describe) {
        if (!element_.Is(id)) return;
        for (const Element& child : element_) {
            Record& record = records.emplace_back();
            record.element = child.Id<decltype(record.element)>();
            ReadChildren(child, record, describe);
        }
    }

private:
    template <class T, class Limits>
    bool Read(T& target, Limits allows) const {
        T value{};
        if (!element_.Read(value) || !allows(value)) return false;
        if constexpr (std::is_same_v<T, Color>) value.alpha = Color::Opaque;
        target = std::move(value);
        return true;
    }
    template <class T, class Limits>
    void Read(std::optional<T>& target, Limits allows) const {
        if (T value{}; Read(value, allows)) target = std::move(value);
    }

    const Element& element_;
};

/// For the elements that only earlier versions wrote.
template <class Io>
inline constexpr bool IsReading = std::is_same_v<std::remove_cvref_t<Io>, FieldReader>;

/// The three parts of a font, under the ids that their owner gives them.
void DescribeFontParts(auto& io, auto& font, ElementId faceId, ElementId sizeId, ElementId styleId) {
    io.ShortText(faceId, font.face);
    io.Field(sizeId, font.size, limits::FontSize);
    io.Field(styleId, font.style);
}

/// The unit of the size is not stored: it is always the drawing unit.
inline constexpr auto DescribeFont = [](auto& io, auto& font) {
    DescribeFontParts(io, font, FontId::Face, FontId::Size, FontId::Style);
};

}  // namespace varnelo
