#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>

#include "vesk/window/elements/element_property.h"

namespace vesk {
namespace {

constexpr uint32_t Caption = static_cast<uint32_t>(PropertyId::Caption);

uintptr_t Address(const void* value) {
    return reinterpret_cast<uintptr_t>(value);
}

ElementProperty Request(PropertyType type, bool set, uintptr_t payload) {
    return {PropertyCode(type, Caption, set), payload};
}

TEST(ElementProperty, EachAccessorReadsOrAnswersOnlyItsOwnTypeAndDirection) {
    const wchar_t text[] = L"Sopraan";
    const uint32_t colour = 0x2B579A;
    const float real = 1.25f;
    const WideString name = L"Alt";
    struct Case {
        const char* what;
        ElementProperty request;
        std::function<void(ElementProperty&)> check;
        int32_t status;
    };
    const Case cases[] = {
        {"text of a text set", Request(PropertyType::Text, true, Address(text)),
         [&](ElementProperty& p) { EXPECT_EQ(p.GetText(), text); }, 0},
        {"null text", Request(PropertyType::Text, true, 0), [](ElementProperty& p) { EXPECT_EQ(p.GetText(), L""); }, 0},
        {"text of an integer set", Request(PropertyType::Integer, true, 7),
         [](ElementProperty& p) { EXPECT_EQ(p.GetText(), L""); }, 3},
        {"integer of an integer set", Request(PropertyType::Integer, true, 42),
         [](ElementProperty& p) { EXPECT_EQ(p.GetInt(), 42); }, 0},
        {"integer of a text set, payload unchanged", Request(PropertyType::Text, true, 0x1234),
         [](ElementProperty& p) { EXPECT_EQ(p.GetInt(), 0x1234); }, 3},
        {"colour of a colour set", Request(PropertyType::Colour, true, Address(&colour)),
         [&](ElementProperty& p) { EXPECT_EQ(p.GetColour(), colour); }, 0},
        {"colour set without a colour", Request(PropertyType::Colour, true, 0),
         [](ElementProperty& p) { EXPECT_EQ(p.GetColour(), 0xFFFFFFu); }, 0},
        {"colour of a colour get", Request(PropertyType::Colour, false, Address(&colour)),
         [](ElementProperty& p) { EXPECT_EQ(p.GetColour(), 0xFFFFFFu); }, 3},
        {"boolean of a boolean set", Request(PropertyType::Boolean, true, 5),
         [](ElementProperty& p) { EXPECT_TRUE(p.GetBool()); }, 0},
        {"boolean of an integer set", Request(PropertyType::Integer, true, 0),
         [](ElementProperty& p) { EXPECT_FALSE(p.GetBool()); }, 3},
        {"real of a real set", Request(PropertyType::Real, true, Address(&real)),
         [&](ElementProperty& p) { EXPECT_EQ(p.GetFloat(), real); }, 0},
        {"immediate real", Request(PropertyType::RealImmediate, true, std::bit_cast<uint32_t>(real)),
         [&](ElementProperty& p) { EXPECT_EQ(p.GetFloatImmediate(), real); }, 0},
        {"real of an immediate real set", Request(PropertyType::RealImmediate, true, std::bit_cast<uint32_t>(real)),
         [](ElementProperty& p) { EXPECT_EQ(p.GetFloat(), 0); }, 3},
        {"string object of a set", Request(PropertyType::String, true, Address(&name)),
         [&](ElementProperty& p) {
             WideString object = L"oud";
             p.GetString(object);
             EXPECT_EQ(object, name);
         },
         0},
        {"null string object", Request(PropertyType::String, true, 0),
         [](ElementProperty& p) {
             WideString object = L"oud";
             p.GetString(object);
             EXPECT_EQ(object, L"");
         },
         0},
    };
    for (const Case& c : cases) {
        ElementProperty request = c.request;
        c.check(request);
        EXPECT_EQ(request.status, c.status) << c.what;
    }
}

TEST(ElementProperty, AnswersWriteExactlyTheirOwnWidthAndNothingOnAMismatch) {
    uint8_t bytes[8];
    std::ranges::fill(bytes, 0xAA);
    ElementProperty boolean = Request(PropertyType::Boolean, false, Address(bytes));
    boolean.SetBool(true);
    EXPECT_EQ(boolean.status, 0);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0xAA) << "one byte";

    std::ranges::fill(bytes, 0xAA);
    ElementProperty integer = Request(PropertyType::Integer, false, Address(bytes));
    integer.SetInt(-1);
    EXPECT_EQ(integer.status, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], 0xFF);
    EXPECT_EQ(bytes[4], 0xAA) << "four bytes";

    // A set is no place for an answer: its payload need not point anywhere.
    ElementProperty set = Request(PropertyType::Integer, true, 12);
    set.SetInt(3);
    set.SetBool(true);
    set.AnswerText(L"x");
    set.AnswerFloat(1);
    set.AnswerString(L"x");
    EXPECT_EQ(set.status, 3);
    EXPECT_EQ(set.payload, 12u);

    float real = 0;
    ElementProperty realGet = Request(PropertyType::Real, false, Address(&real));
    realGet.AnswerFloat(2.5f);
    EXPECT_EQ(real, 2.5f);
    WideString object;
    ElementProperty stringGet = Request(PropertyType::String, false, Address(&object));
    stringGet.AnswerString(L"Tenor");
    EXPECT_EQ(object, L"Tenor");
    EXPECT_EQ(realGet.status + stringGet.status, 0);
}

TEST(ElementProperty, TextsAreCutTo259Characters) {
    const WideString longText(300, L'a');
    wchar_t buffer[PropertyTextLength + 1];
    std::ranges::fill(buffer, L'#');

    ElementProperty get = Request(PropertyType::Text, false, Address(buffer));
    get.AnswerTextFromString(longText);
    EXPECT_EQ(std::wstring_view(buffer), longText.substr(0, 259));
    EXPECT_EQ(buffer[PropertyTextLength], L'#') << "nothing past the buffer";
    get.AnswerText(L"Bas");
    EXPECT_STREQ(buffer, L"Bas");

    ElementProperty set = Request(PropertyType::Text, true, Address(longText.c_str()));
    std::span<wchar_t, PropertyTextLength> copy(buffer, PropertyTextLength);
    set.GetTextCopy(copy);
    EXPECT_EQ(std::wstring_view(buffer).size(), 259u);
    ElementProperty wrong = Request(PropertyType::Integer, true, 1);
    wrong.GetTextCopy(copy);
    EXPECT_STREQ(buffer, L"");
    EXPECT_EQ(wrong.status, 3);

    const TextPropertyValue value(longText);
    EXPECT_EQ(value.id, 0);
    EXPECT_EQ(value.count, 0);
    EXPECT_EQ(std::wstring_view(value.text).size(), 259u);
}

}  // namespace
}  // namespace vesk
