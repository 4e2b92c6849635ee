#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vesk/core/strings.h"

// One typed property request to a painted element: the code names the property, its value type and whether the
// request hands the element a value (set) or asks it for one (get).

namespace vesk {

/// The top six bits of a property code.
enum class PropertyType : uint32_t {
    Text = 0x08000000,           // Set: a NUL-terminated string; get: a buffer of PropertyTextLength characters.
    Integer = 0x0C000000,        // Set: the value itself; get: an int32_t to answer in.
    Colour = 0x14000000,         // Set: a COLORREF it points to.
    Boolean = 0x18000000,        // Set: the value itself, non-zero is true; get: a byte to answer in.
    Real = 0x1C000000,           // Set and get: a float it points to.
    RealImmediate = 0x20000000,  // Set: the float's bits.
    String = 0x24000000,         // Set and get: a WideString it points to.
};

inline constexpr uint32_t PropertyTypeMask = 0xFC000000;
inline constexpr uint32_t PropertySetFlag = 0x02000000;
inline constexpr uint32_t PropertyIdMask = 0x01FFFFFF;
/// Characters of a text buffer, the terminating NUL among them.
inline constexpr size_t PropertyTextLength = 260;

/// General property ids; those from 0x401 belong to one class of element.
enum class PropertyId : uint32_t { Caption = 0x101, General2 = 0x102, General3 = 0x103, FirstOfClass = 0x401 };

constexpr uint32_t PropertyCode(PropertyType type, uint32_t id, bool set) {
    return static_cast<uint32_t>(type) | (set ? PropertySetFlag : 0) | (id & PropertyIdMask);
}

/// Read and answered by the element through the accessors, which check the code's type and direction: on a mismatch
/// they mark the status and touch nothing that the payload points to.
struct ElementProperty {
    static constexpr int32_t Fine = 0;
    static constexpr int32_t TypeMismatch = 3;

    uint32_t code = 0;
    /// An immediate value or a pointer, as the type and direction decide.
    uintptr_t payload = 0;
    int32_t status = Fine;

    PropertyType Type() const { return static_cast<PropertyType>(code & PropertyTypeMask); }
    uint32_t Id() const { return code & PropertyIdMask; }
    bool IsSet() const { return (code & PropertySetFlag) != 0; }

    /// Empty for a null text.
    WideString GetText();
    /// At most PropertyTextLength - 1 characters; an empty text on a mismatch.
    void GetTextCopy(std::span<wchar_t, PropertyTextLength> buffer);
    void AnswerText(std::wstring_view text);
    void AnswerTextFromString(const WideString& text) { AnswerText(text); }
    /// The payload as it stands, even on a mismatch.
    int32_t GetInt();
    void SetInt(int32_t value);
    /// White when there is no colour.
    uint32_t GetColour();
    bool GetBool();
    void SetBool(bool value);
    float GetFloat();
    void AnswerFloat(float value);
    float GetFloatImmediate();
    /// Empties `object` for a null string.
    void GetString(WideString& object);
    void AnswerString(const WideString& object);

private:
    bool Expect(PropertyType type, bool set);
    template <typename T>
    T* Target() const {
        return reinterpret_cast<T*>(payload);
    }
};

/// A text handed along with a property: a zero id, the text cut to fit and a zero count.
struct TextPropertyValue {
    explicit TextPropertyValue(std::wstring_view value);

    int32_t id = 0;
    wchar_t text[PropertyTextLength] = {};
    int32_t count = 0;
};

}  // namespace vesk
