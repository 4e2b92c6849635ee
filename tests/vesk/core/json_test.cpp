/*
 * Checks the JSON reader and writer against literal texts. ParseJson is used in two forms: one
 * returns a result to unwrap, the other takes a task, fills a node that the caller passes in, and
 * sends its error text to the task. RecordingTask keeps those messages, so the tests compare them
 * word for word.
 */
#include "vesk/core/json.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/recording_task.h"

namespace vesk {
namespace {

TEST(Json, ReadsValuesAndPaths) {
    const JsonNode root = ParseJson(R"( {"n": 1, "big": 9007199254740993, "real": -2.5e1, "n": null,
        "items": ["x", {"name": "\u00e9\n\"", "on": true}}, "empty": {}} )")
                              .value();
    // The repeated n counts once and keeps its last value, which leaves five members. The value of
    // big is 2^53 + 1, which a double cannot hold, so whole numbers must not pass through one.
    EXPECT_EQ(root.members.size(), 5u);
    EXPECT_EQ(root.FindMember(L"n")->type, JsonType::Null);
    EXPECT_EQ(root.FindMember(L"big")->GetInt64(), 9007199254740993);
    EXPECT_EQ(root.FindMember(L"real")->GetInt64(), -25);
    EXPECT_EQ(root.GetString(L"real"), L"");
    EXPECT_EQ(root.GetText(L"items[1]/name"), L"é\n\"");
    EXPECT_TRUE(root.FindPath(L"items[1]/on")->GetBool());
    EXPECT_EQ(root.FindPath(L"items[2]/on"), nullptr);
}

TEST(Json, ForgivesWhatStrictJsonWouldRefuse) {
    const JsonNode number = ParseJson("42").value();
    EXPECT_EQ(number.type, JsonType::Number);
    EXPECT_EQ(number.GetInt64(), 42);
    EXPECT_EQ(ParseJson("-42").value().GetDouble(), -42.0);

    // Either bracket closes either kind, and a token that begins with a word is that word.
    const JsonNode array = ParseJson("[truex, falsey, nullish}").value();
    ASSERT_EQ(array.type, JsonType::Array);
    ASSERT_EQ(array.elements.size(), 3u);
    EXPECT_TRUE(array.elements[0].GetBool());
    EXPECT_EQ(array.elements[1].type, JsonType::Boolean);
    EXPECT_FALSE(array.elements[1].GetBool());
    EXPECT_EQ(array.elements[2].type, JsonType::Null);

    const JsonNode repeated = ParseJson(R"({"a": 1, "a": 2})").value();
    ASSERT_EQ(repeated.members.size(), 1u);
    EXPECT_EQ(repeated.FindMember(L"a")->GetInt64(), 2);

    // A string at the top is taken as the name of a member.
    RecordingTask task;
    JsonNode document;
    EXPECT_EQ(ParseJson(task, "\"alone\"", document), TaskResult::Failed);
    EXPECT_EQ(task.errors, StringList{L"Error near(1:7): Moet precies één root waarde zijn."});
}

TEST(Json, AnErrorIsReportedAndChangesNothing) {
    const std::pair<ByteString, const wchar_t*> cases[] = {
        {"1,2", L"Error near(1:3): Moet precies één root waarde zijn."},
        {"[\r\n oops]", L"Error near(2:1): Kon waarde niet parseren."},
        {"[\"a", L"Error near(1:3): Tekenreeks is niet begrensd door dubbele aanhalingstekens."},
        {"[\"\\u00g0\"]", L"Error near(1:4): Teken is niet in bereik [0; F]"},
        {ByteString(100000, '['), L"Error near(1:257): Waarden zijn te diep genest."},
    };
    // The column matches the count of characters already passed on the line: the one blank before
    // oops gives 2:1. The nesting limit stops the 100000 brackets at 257, long before the end of
    // the input.
    for (const auto& [text, error] : cases) {
        RecordingTask task;
        JsonNode document{.text = L"before"};
        EXPECT_EQ(ParseJson(task, text, document), TaskResult::Failed);
        EXPECT_EQ(task.errors, StringList{error});
        EXPECT_EQ(document.text, L"before");
    }
}

TEST(Json, WritesCommasOnlyBetweenItems) {
    JsonWriter writer;
    writer.BeginObject();
    // The value ends in an open brace, yet a comma must follow it. The comma therefore depends on
    // the structure written so far and not on the last character of the content.
    writer.WriteString(L"a", L"\"{");
    writer.BeginArray(L"b");
    writer.WriteInt(L"", -1);
    writer.WriteBool(L"", true);
    writer.EndArray();
    writer.EndObject();
    EXPECT_EQ(writer.Text(), R"({"a":"\"{","b":[-1,true]})");
}

}  // namespace
}  // namespace vesk
