/*
 * Checks the XML parser and the file loader: node kinds, decoded text, error messages with their
 * place, and the memory a load takes. Most cases hand text straight to ParseXmlDocument; the
 * loading cases write a file in a temporary folder and call LoadXmlFile. Both give a document,
 * whose root, error text or result is then examined. Error messages are matched by their start or
 * their end, so the rest of the wording is free.
 */
#include "vesk/core/xml.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/main/heap_use.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

// Mixes both line endings, quoted and bare attributes, a comment with a double hyphen and an
// undeclared entity. EndsOnCutAndEndlesslyNestedText cuts this text too, so <a> has to stay the
// last element.
constexpr std::wstring_view Sample =
    L"<?xml version=\"1.0\"?>\r\n<!DOCTYPE a [<!ENTITY x \"y\">]><?tool go?>"
    L"<a title = \"it's &lt;why&gt;?\" n='1' bare=2><!-- x -- y -->"
    L"<b>&#x41;&#65;&amp;&foo;&#x1D11E;</b>\n  <c/>\n<b xml:space=\"default\">\r\n z\n</b><d><![CDATA[<&]]></d></a>";

TEST(Xml, ReadsEveryKindOfNode) {
    const XmlDocument document = ParseXmlDocument(Sample);
    EXPECT_EQ(document.error, L"");
    EXPECT_EQ(document.root.FindChild(L"?xml")->GetAttribute(L"version"), L"1.0");
    EXPECT_EQ(document.root.FindNextChild(L"?xml"), nullptr);
    EXPECT_EQ(document.root.ChildText(L"?tool"), L"go");
    const XmlNode& a = *document.root.FindChild(L"a");
    EXPECT_EQ(a.attributes, (StringMap<WideString>{{L"title", L"it's <why>?"}, {L"n", L"1"}, {L"bare", L"2"}}));
    EXPECT_EQ(a.ChildText(L"!--"), L" x -- y ");
    // Between </b> and <c/> stand a line break and two blanks, of which the two blanks are kept.
    EXPECT_EQ(a.children.at(2).text, L"  ");
    EXPECT_EQ(a.ChildText(L"d"), L"<&");
    StringList texts;
    for (const XmlNode& b : a.Children(L"b")) {
        texts.push_back(b.GetText());
    }
    // The undeclared &foo; leaves a bare ampersand, and CR LF is read as one LF.
    EXPECT_EQ(texts, (StringList{L"AA&&\U0001D11E", L"\n z\n"}));
}

TEST(Xml, ReportsTheFirstErrorWithItsPlace) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"<a>\r\n<b></c></d>", L"Ln 2, Col 8: Element <b> should be terminated with </b>, was with c."},
        {L"</a>", L"Ln 1, Col 5: Misplaced </a>"},
        {L"<a>", L"Ln 1, Col 4: (EOF) Element <a>"},
        {L"<a b=\"", L"Ln 1, Col 7: Tag <a> heeft geen"},
        {L"<a>< </a>", L"Ln 1, Col 6: Misplaatste <"},
        {L"<a>x & y</a>", L"Ln 1, Col 7: Tekenreeksen"},
        {L"<?p x", L"Ln 1, Col 6: (EOF) Geen einde"},
    };
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(ParseXmlDocument(text).error.substr(0, wcslen(error)), error);
    }
}

TEST(Xml, EndsOnCutAndEndlesslyNestedText) {
    // The shortest cut ends just after the < of <a, the longest after the final </, so the element
    // is unfinished in each.
    for (size_t length = Sample.find(L"<a ") + 1; length < Sample.rfind(L'>'); ++length) {
        EXPECT_NE(ParseXmlDocument(Sample.substr(0, length)).error, L"") << length;
    }
    const WideString nested = ReplaceAll(WideString(100000, L'x'), L"x", L"<a>");
    EXPECT_TRUE(ParseXmlDocument(nested).error.ends_with(L"te diep genest."));
}

TEST(Xml, LoadingSaysWhyItFails) {
    const TempFolder folder;
    EXPECT_TRUE(LoadXmlFile(folder.Path(L"missing")).error.starts_with(L"Bestand bestaat niet"));
    // The length is given because the UTF-16 bytes contain zeros, at which a plain literal would
    // end.
    const WideString path = folder.Write(L"a.xml", std::string_view("<\0a\0/\0>\0", 8));
    EXPECT_TRUE(LoadXmlFile(path).root.HasChild(L"a"));
    RecordingTask task;
    task.cancelled = true;
    EXPECT_EQ(LoadXmlFile(path, task).result, TaskResult::Cancelled);
    const ScopedAvailableMemory limit({100});
    EXPECT_EQ(LoadXmlFile(path).result, TaskResult::Failed);
}

TEST(Xml, LoadingHoldsATextOnceAndBlanksOutsideTheElementsNotAtAll) {
    constexpr size_t Length = 16 << 20;
    const TempFolder folder;
    const WideString named = folder.Write(L"named.xml", "<a>" + std::string(Length, 'x') + "</a>");
    const WideString padded = folder.Write(L"padded.xml", "<a/>" + std::string(Length, ' '));
    // What loading needs at most, in texts of the file's length.
    const auto peakOfLoading = [](const WideString& path, size_t expectedText) {
        ResetHeapPeak();
        const size_t before = HeapBytesInUse();
        {
            const XmlDocument document = LoadXmlFile(path);
            EXPECT_EQ(document.root.ChildText(L"a").size(), expectedText);
        }
        // The file has one byte a character but memory holds wchar_t, so the unit is the widened
        // text.
        return static_cast<double>(HeapPeakBytes() - before) / (Length * sizeof(wchar_t));
    };
    // The file's text, and the element's.
    EXPECT_LT(peakOfLoading(named, Length), 2.5);
    EXPECT_LT(peakOfLoading(padded, 0), 1.5);
}

}  // namespace
}  // namespace vesk
