#include "vesk/window/elements/element_property.h"

#include <algorithm>
#include <bit>

namespace vesk {
namespace {

constexpr uint32_t White = 0xFFFFFF;

/// Copies at most what the buffer holds less its NUL.
void CopyCut(std::wstring_view text, std::span<wchar_t, PropertyTextLength> buffer) {
    const size_t length = std::min(text.size(), buffer.size() - 1);
    std::copy_n(text.data(), length, buffer.data());
    buffer[length] = L'\0';
}

}  // namespace

bool ElementProperty::Expect(PropertyType type, bool set) {
    const bool fits = Type() == type && IsSet() == set;
    if (!fits) status = TypeMismatch;
    return fits;
}

WideString ElementProperty::GetText() {
    if (!Expect(PropertyType::Text, true) || !payload) return {};
    return Target<const wchar_t>();
}

void ElementProperty::GetTextCopy(std::span<wchar_t, PropertyTextLength> buffer) {
    const bool fits = Expect(PropertyType::Text, true);
    CopyCut(fits && payload ? std::wstring_view(Target<const wchar_t>()) : std::wstring_view(), buffer);
}

void ElementProperty::AnswerText(std::wstring_view text) {
    if (Expect(PropertyType::Text, false) && payload)
        CopyCut(text, std::span<wchar_t, PropertyTextLength>(Target<wchar_t>(), PropertyTextLength));
}

int32_t ElementProperty::GetInt() {
    Expect(PropertyType::Integer, true);
    return static_cast<int32_t>(payload);
}

void ElementProperty::SetInt(int32_t value) {
    if (Expect(PropertyType::Integer, false) && payload) *Target<int32_t>() = value;
}

uint32_t ElementProperty::GetColour() {
    if (!Expect(PropertyType::Colour, true) || !payload) return White;
    return *Target<const uint32_t>();
}

bool ElementProperty::GetBool() {
    Expect(PropertyType::Boolean, true);
    return payload != 0;
}

void ElementProperty::SetBool(bool value) {
    if (Expect(PropertyType::Boolean, false) && payload) *Target<uint8_t>() = value ? 1 : 0;
}

float ElementProperty::GetFloat() {
    if (!Expect(PropertyType::Real, true) || !payload) return 0;
    return *Target<const float>();
}

void ElementProperty::AnswerFloat(float value) {
    if (Expect(PropertyType::Real, false) && payload) *Target<float>() = value;
}

float ElementProperty::GetFloatImmediate() {
    Expect(PropertyType::RealImmediate, true);
    return std::bit_cast<float>(static_cast<uint32_t>(payload));
}

void ElementProperty::GetString(WideString& object) {
    if (!Expect(PropertyType::String, true)) return;
    object = payload ? *Target<const WideString>() : WideString();
}

void ElementProperty::AnswerString(const WideString& object) {
    if (Expect(PropertyType::String, false) && payload) *Target<WideString>() = object;
}

TextPropertyValue::TextPropertyValue(std::wstring_view value) {
    CopyCut(value, text);
}

}  // namespace vesk
