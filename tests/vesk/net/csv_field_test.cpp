/*
 * Splits each line into fields by calling ReadCsvField until the line is used up, then compares
 * the list with the expected one.
 */
#include "vesk/net/csv_field.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

std::vector<WideString> Fields(std::wstring_view line) {
    // Each call has to take its field and the comma off the view, or the loop would not end. The
    // line "," is used up after one call, hence one empty field.
    std::vector<WideString> fields;
    while (!line.empty()) fields.push_back(ReadCsvField(line));
    return fields;
}

TEST(CsvField, QuotedFieldsKeepTheirCommasAndDoubledQuotesAndPlainOnesLoseTrailingBlanks) {
    const struct {
        std::wstring_view line;
        std::vector<WideString> fields;
    } cases[] = {
        {L"a,b,c", {L"a", L"b", L"c"}},
        {L"naam  ,  adres \t,x", {L"naam", L"  adres", L"x"}},
        {L"\"Jansen, Piet\",piet@example.nl", {L"Jansen, Piet", L"piet@example.nl"}},
        {L"\"zei \"\"ja\"\"\",2", {L"zei \"ja\"", L"2"}},
        {L"\"\",leeg", {L"", L"leeg"}},
        {L"\"open einde", {L"open einde"}},
        {L"\"x\" rest,y", {L"x", L"y"}},
        {L",", {L""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fields(c.line), c.fields) << WideToUtf8(c.line);
    }
}

}  // namespace
}  // namespace vesk
