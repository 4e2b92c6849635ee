#pragma once

#include <optional>
#include <string_view>

#include "score/model/markings/attached_object.h"
#include "score/model/theory/duration.h"
#include "vesk/core/xml.h"

// The kinds of value that many MusicXML elements share.

namespace varnelo::musicxml {

/// A row of a table that gives the words of the format their meaning.
template <class Value>
struct Keyword {
    std::wstring_view word;
    Value value;
};

template <class Value, size_t Count>
std::optional<Value> LookUp(const Keyword<Value> (&table)[Count], std::wstring_view word) {
    for (const Keyword<Value>& row : table) {
        if (row.word == word) return row.value;
    }
    return std::nullopt;
}

/// The value of the first row that names a child of the element.
template <class Value, size_t Count>
std::optional<Value> LookUpChild(const Keyword<Value> (&table)[Count], const XmlNode& element) {
    for (const Keyword<Value>& row : table) {
        if (element.HasChild(row.word)) return row.value;
    }
    return std::nullopt;
}

/// An empty element when there is no such child, so that look-ups can be chained.
const XmlNode& Child(const XmlNode& parent, std::wstring_view name);
/// Without the blanks around it.
std::wstring_view ChildWord(const XmlNode& parent, std::wstring_view name);
// Nothing without the child; 0 when its text is no number. Both stay within a million either way.
std::optional<int> ChildInt(const XmlNode& parent, std::wstring_view name);
std::optional<double> ChildReal(const XmlNode& parent, std::wstring_view name);
int IntAttribute(const XmlNode& element, std::wstring_view name, int fallback);

enum class TypeCode { Other, Start, Continue, Stop, Change, Single, Discontinue, Down, Up, Crescendo, Diminuendo };
TypeCode ReadTypeAttribute(const XmlNode& element);

/// From "whole" to "64th".
std::optional<DurationCode> ReadNoteType(std::wstring_view word);
/// The element's "duration" in ticks; 0 when either it or the divisions are unusable.
double ReadDurationTicks(const XmlNode& element, double divisions);
/// From 0, folded onto the four voices.
int ReadVoiceSlot(const XmlNode& element);
/// Within the part, from 0; it may name a staff that does not exist.
int ReadStaffNumber(const XmlNode& element);
/// The step of a letter and an octave given by two children; nothing when there is no such step.
std::optional<int> ReadStep(const XmlNode& element, std::wstring_view letterName, std::wstring_view octaveName);
DynamicKind ReadDynamicKind(const XmlNode& dynamics);

// Each takes over what the element's font attributes give; the style is always replaced.
void ApplyFontFace(const XmlNode& element, FontSpec& font);
void ApplyFontSize(const XmlNode& element, FontSpec& font);
void ApplyFontStyle(const XmlNode& element, FontSpec& font);

}  // namespace varnelo::musicxml
