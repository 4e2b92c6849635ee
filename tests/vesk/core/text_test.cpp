/*
 * Checks the text helpers: formatting, number parsing, scanning, decoding, web encodings, ordered
 * insertion, dates and command line options. Most tests compare a short input with a literal
 * result, chosen at the edge where a simple solution goes wrong. Two rules return throughout:
 * lenient functions take what they can and fall back to a plain value, while strict ones return no
 * value for input that does not fit entirely. Text may be wide or UTF-8, and both forms must
 * agree.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "vesk/core/command_line.h"
#include "vesk/core/date_time.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/core/number_text.h"
#include "vesk/core/ordered_insert.h"
#include "vesk/core/scope.h"
#include "vesk/core/web_encoding.h"

namespace vesk {
namespace {

TEST(Format, FollowsPrintf) {
    EXPECT_EQ(Format(L"%d|%5d|%-5d|%05d|%.3d|%+d", -7, 42, 42, -42, 5, 1), L"-7|   42|42   |-0042|005|+1");
    EXPECT_EQ(Format("%x|%04X|%u|%c|100%%", -1, 0xAB, -1, 'z'), "ffffffff|00AB|4294967295|z|100%");
    EXPECT_EQ(Format("%I64d %llu %Iu %ld", INT64_MIN, UINT64_MAX, size_t{3}, 4L),
              "-9223372036854775808 18446744073709551615 3 4");
    // -0.125 lies exactly halfway and rounds to the even digit, -0.12. The last argument is an
    // int, converted to suit %f, which plain printf would not do.
    EXPECT_EQ(Format("%f %.2f %g %e %6.1f", 1.5, -0.125f, 0.5, 1234.5, 2), "1.500000 -0.12 0.5 1.234500e+03    2.0");
}

TEST(Format, TakesTextOfEitherWidthAndSurvivesMissingArguments) {
    const wchar_t* const none = nullptr;
    // A null pointer and a missing argument both print as nothing. The width of %-5H counts the
    // escaped text: "&lt;" has four characters and gets one blank.
    EXPECT_EQ(Format(L"%s %s [%s] %.2s|%5s|%-5H %s", WideString(L"é"), "\xC3\xA9", none, L"abc", L"de", L"<"),
              L"é é [] abc|de|&lt; ");
    EXPECT_EQ(Format("%s", L"é"), "\xC3\xA9");
    WideString text(20, L'a');
    // The arguments are the very text being extended, so it must not change before they are read:
    // 20 + 2 * 20 = 60.
    AppendFormat(text, L"%s%s", text, text);
    EXPECT_EQ(text, WideString(60, L'a'));
}

TEST(Strings, ABuiltTextDropsWhatDoesNotFitAndStaysWhole) {
    WideString text = L"abc";
    // The source is a view into the text itself, and growing may move the buffer under it.
    EXPECT_TRUE(AppendBounded(text, std::wstring_view(text)));
    EXPECT_TRUE(AppendBounded(text, std::wstring_view(text).substr(1, 2)));
    EXPECT_EQ(text, L"abcabcbc");
    {
        // More memory cannot be had: what went in is what fitted into the room there was.
        const ScopedAvailableMemory scarce({1'000'000});
        text.reserve(100);
        const size_t room = text.capacity();
        // The text is filled up to its capacity and the rest is dropped. False tells the caller
        // so, and the terminator stays in place.
        EXPECT_FALSE(AppendBounded(text, WideString(800'000, L'x')));
        EXPECT_EQ(text.size(), room);
        AppendFormat(text, L"%s", WideString(800'000, L'y'));
        EXPECT_EQ(text.size(), room);
        EXPECT_EQ(text.c_str()[text.size()], L'\0');
    }
    // Past the cap nothing grows any more.
    ByteString huge;
    // Reserves past the cap in advance, so the refusal comes from the cap and not from a lack of
    // memory.
    huge.reserve(MaxBuiltTextLength + 1);
    huge.resize(huge.capacity(), 'z');
    const size_t size = huge.size();
    EXPECT_FALSE(AppendBounded(huge, "more"));
    AppendFormat(huge, "%d", 5);
    EXPECT_EQ(huge.size(), size);
    EXPECT_EQ(huge.back(), 'z');
}

TEST(Format, Escapes) {
    EXPECT_EQ(Format(L"%H", L"&<>\"'é"), L"&amp;&lt;&gt;&quot;&#39;é");
    // One break of any kind is "<br>"; only equal break characters in a row make a paragraph.
    struct Case {
        const char* text;
        const char* html;
    };
    for (const Case& c :
         {Case{"a\r\nb", "a<br>b"}, Case{"a\nb\rc", "a<br>b<br>c"}, Case{"a\n\nb", "a<p>b"},
          Case{"a\n\n\nb", "a<p><br>b"}, Case{"a\r\r\r\rb", "a<p><br><br>b"}, Case{"a\n\rb", "a<br><br>b"},
          Case{"a\r\n\r\nb", "a<br><br>b"}, Case{"\r\r\n", "<p><br>"}, Case{"d\n", "d<br>"}}) {
        // For example, "\r\r\n" starts with two equal breaks, giving <p>, and the \n left over
        // gives <br>. In "\r\n\r\n" no two neighbours are equal, so each pair gives one <br>.
        EXPECT_EQ(Format("%H", c.text), c.html) << c.text;
    }
    EXPECT_EQ(Format(L"%J", L"\t\"\x01/\\"), L"\\t\\\"\\u0001/\\\\");
    // Characters outside a small plain set become their UTF-8 bytes, so the clef, two units in
    // UTF-16, gives four escapes.
    EXPECT_EQ(Format(L"%U", L"é ~\U0001D11E"), L"%C3%A9%20~%F0%9D%84%9E");
}

TEST(NumberText, IgnoresADutchLocale) {
    ASSERT_TRUE(std::setlocale(LC_ALL, "Dutch"));
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    const ScopeExit restore([] { std::setlocale(LC_ALL, "C"); });
    EXPECT_EQ(Format(L"%.1f", 1.5), L"1.5");
    EXPECT_EQ(ParseDouble(L" 2.25mm"), 2.25);
    EXPECT_EQ(TryParseDouble(L"2,25"), std::nullopt);
}

TEST(NumberText, LenientParsersSaturateAndStrictOnesRefuse) {
    EXPECT_EQ(ParseInt64("9999999999999999999"), INT64_MAX);
    // The magnitude is limited before the sign is applied, so the lower end is -INT64_MAX and not
    // INT64_MIN.
    EXPECT_EQ(ParseInt64(L"-9999999999999999999"), -INT64_MAX);
    EXPECT_EQ(ParseInt(L"  +42x"), 42);
    EXPECT_EQ(ParseInt("-"), 0);
    EXPECT_EQ(ParseInt("5000000000"), INT_MAX);
    EXPECT_EQ(ParseDouble("nan"), 0);
    EXPECT_EQ(ParseHex(L"fFg1"), 255u);
    for (const wchar_t* text : {L"", L"1x", L"+-1", L"5000000000", L"1.5"}) {
        EXPECT_EQ(TryParseInt(text), std::nullopt) << text;
    }
    EXPECT_EQ(TryParseDouble(L"inf"), std::nullopt);
    EXPECT_EQ(TryParseDouble(L"1e999"), std::nullopt);
    // Trailing zeros and a bare point are dropped: 1.504 becomes 1.50 and then 1.5. What rounds to
    // zero loses its minus sign.
    EXPECT_EQ(FormatDecimal(100, 2) + " " + FormatDecimal(1.504, 2) + " " + FormatDecimal(-0.001, 2), "100 1.5 0");
    // The digits run from 0 to 9 and A to Z, so 36 is the largest base: 35 is Z and 36 is 10.
    for (const auto& [value, base, text] : {std::tuple{uint64_t{0}, 10, "0"},
                                            {1234567890, 10, "1234567890"},
                                            {UINT64_MAX, 16, "FFFFFFFFFFFFFFFF"},
                                            {5, 2, "101"},
                                            {35, 36, "Z"},
                                            {36, 36, "10"},
                                            {7, 1, ""},
                                            {7, 37, ""}}) {
        EXPECT_EQ(FormatUnsigned(value, base), text) << value << " " << base;
    }
    // Only the shape counts: one minus in front and one point at most. A lone sign or point
    // passes, so true does not promise a number.
    for (const wchar_t* text : {L"12", L"-3.5", L"0.", L"1.5", L"-", L".", L"-."})
        EXPECT_TRUE(IsDecimalText(text)) << text;
    for (const wchar_t* text : {L"", L"1-2", L"1.2.3", L"+4", L"1e3", L"1..", L"1-", L"--1", L" 1"})
        EXPECT_FALSE(IsDecimalText(text)) << text;
}

TEST(Strings, ScanAndMatch) {
    EXPECT_EQ(Trim(L" \t a b\r\n"), L"a b");
    // Bytes above 0x7F belong to UTF-8 characters and must not be taken for blanks.
    EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9");
    EXPECT_EQ(Split(L"a,,b,", L','), (StringList{L"a", L"", L"b", L""}));
    EXPECT_EQ(StripMenuAmpersands(L"&Knip && plak"), L"Knip & plak");
    // The clef takes a surrogate pair, so two characters are 2 + 1 units.
    EXPECT_EQ(UnitsForCharacters(L"\U0001D11Eab", 2), 3u);
    EXPECT_TRUE(EqualsNoCase(L"Één", L"éÉN"));
    EXPECT_TRUE(WildcardMatch("*.t?p", "a.b.tmp") && WildcardMatch("*", ""));
    EXPECT_FALSE(WildcardMatch("*.tmp", "a.TMP"));
    // With this many stars, trying every split would take practically for ever, so the matcher has
    // to avoid deep backtracking.
    EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*a*b", ByteString(500, 'a')));
}

TEST(Strings, DecodesTextByItsMark) {
    using namespace std::string_view_literals;
    // The same letter as marked UTF-16 in both byte orders, as UTF-8 with and without a mark, and
    // as a single byte that is not valid UTF-8. The views keep their length, since some contain a
    // NUL.
    for (const auto bytes :
         {"\xFF\xFE\xE9\0"sv, "\xFE\xFF\0\xE9"sv, "\xEF\xBB\xBF\xC3\xA9"sv, "\xC3\xA9"sv, "\xE9"sv}) {
        EXPECT_EQ(DecodeText(AsBytes(bytes)), L"é");
    }
    EXPECT_EQ(DecodeText({}), L"");
}

TEST(WebEncoding, Base64BreaksFullLinesAndComesBack) {
    EXPECT_EQ(Base64EncodeLines(AsBytes("foob")), "Zm9vYg==");
    EXPECT_EQ(Base64EncodeLines(AsBytes("fo"), Base64Options::NoPadding), "Zm8");
    // 57 bytes fill a line of 76 characters exactly, and a full line gets its break even when
    // nothing follows.
    EXPECT_EQ(Base64EncodeLines(ByteBuffer(57)), ByteString(76, 'A') + "\r\n");
    const ByteBuffer bytes(58, 0xFF);
    EXPECT_EQ(Base64EncodeLines(bytes), ByteString(76, '/') + "\r\n/w==");
    EXPECT_EQ(Base64EncodeLines(bytes, Base64Options::NoLineBreaks).size(), 80u);
    // Decoding passes over line breaks, but another foreign character makes it refuse the whole
    // text.
    EXPECT_EQ(Base64Decode(Base64EncodeLines(bytes)), bytes);
    EXPECT_EQ(Base64Decode("Zm*v"), std::nullopt);
}

TEST(OrderedInsert, KeepsKeysAscendingAndEqualKeysInArrivalOrder) {
    struct Entry {
        int key;
        char name;
    };
    std::vector<Entry> entries;
    for (const Entry entry : {Entry{3, 'a'}, Entry{1, 'b'}, Entry{2, 'c'}, Entry{2, 'd'}, Entry{-5, 'e'}}) {
        InsertByKey(entries, entry, &Entry::key);
    }
    ByteString order;
    for (const Entry& entry : entries) {
        order += entry.name;
    }
    // The second 2, named d, goes behind c, so an insert lands after the equal keys already there.
    EXPECT_EQ(order, "ebcda");
}

TEST(WebEncoding, DecodesPercentEscapes) {
    // A plus stays a plus here, while PercentDecodeToWide and ParseFormQuery turn it into a blank.
    EXPECT_EQ(PercentDecoded("code=4%2F0A%2b%C3%A9+x"), "code=4/0A+\xC3\xA9+x");
    // A bad second digit counts as 0, so %4g gives 0x40. The percent sign at the end, without
    // digits, is dropped.
    EXPECT_EQ(PercentDecoded("%4g%"), ByteString("\x40", 1));
    EXPECT_EQ(PercentDecoded("%00"), ByteString(1, '\0'));
    EXPECT_EQ(PercentDecodeToWide("a%20%20b+c%C3%A9%00"), L"a  b cé");
}

TEST(WebEncoding, ParsesForms) {
    // Repeated names are kept in order and a field without a name is dropped. A field splits at
    // its first equals sign, so the second one belongs to the value, and NULs are left out.
    EXPECT_EQ(ParseFormQuery("a=1&a=2&=x&q=%41+%00%C3%A9=%4&bare"),
              (FormFields{{L"a", L"1"}, {L"a", L"2"}, {L"q", L"A é="}, {L"bare", L""}}));
}

TEST(DateTime, AddsMonthsWithinTheMonthReached) {
    const TimeValue start = ParseDateTimeText(L"24-1-31", L"13:05").value();
    // The 31st does not exist in February, so the day is cut to the last one, the 29th in 2024.
    // Going back 13 months reaches December 2022, where the 31st fits.
    EXPECT_EQ(FormatDateText(AddMonths(start, 1).value()), L"2024-02-29");
    EXPECT_EQ(FormatDateText(AddMonths(start, -13).value()), L"2022-12-31");
    EXPECT_EQ(FormatTimeText(AddMonths(start, 6).value()), L"13:05:00");
    // Lies past January 2038, where a signed 32-bit count of seconds since 1970 ends.
    EXPECT_EQ(FormatDateText(ParseDateTimeText(L"2040-03-05").value()), L"2040-03-05");
    EXPECT_EQ(ParseDateTimeText(L"gisteren"), std::nullopt);
    EXPECT_EQ(FormatDateText(0), L"");
    EXPECT_GT(GetBuildTime(), start);
}

TEST(DateTime, FormatsDurations) {
    EXPECT_EQ(FormatMilliseconds(3'723'456), L"1:02:03.456");
    EXPECT_EQ(FormatMilliseconds(-1500), L"-0:00:01.500");
    // 1,234.995 seconds round up to two decimals, and the carry must reach the seconds: 34.995
    // becomes 35.00.
    EXPECT_EQ(FormatCentiseconds(1'234'995), L"0:20:35.00");
}

TEST(CommandLine, FindsOptionsAfterTheProgram) {
    const ScopedCommandLine line({{L"-a", L"-b", L"value", L"-c"}});
    // The first entry takes the place of the program and is no option. Case matters, so -B is not
    // -b.
    EXPECT_FALSE(HasCommandLineOption(L"-a") || HasCommandLineOption(L"-B"));
    EXPECT_EQ(GetCommandLineValue(L"-b"), L"value");
    // An option at the very end has no value after it.
    EXPECT_EQ(GetCommandLineValue(L"-c"), std::nullopt);
}

}  // namespace
}  // namespace vesk
