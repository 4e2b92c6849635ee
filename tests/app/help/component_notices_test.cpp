/*
 * Checks how the notices of the program and its components are joined into one text, first with
 * made-up entries and then with the registered ones. The member pointer given to
 * JoinComponentNotices picks the field to join, here either the notice or the credit.
 */
#include <gtest/gtest.h>

#include "app/help/component_notices.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/components.h"

namespace varnelo {
namespace {

const WideString Rule = L"\r\n\r\n===================\r\n\r\n";

TEST(ComponentNotices, TheNewestComesFirstWithOneRuleBetweenAndEmptyTextsAreLeftOut) {
    EXPECT_EQ(JoinComponentNotices({}, {}, &ComponentNotice::notice), L"");
    const ComponentNotice registered[] = {{L"Tweede"}, {L"Eerste", L"Met dank"}};
    EXPECT_EQ(JoinComponentNotices({}, registered, &ComponentNotice::notice), WideString(L"Tweede") + Rule + L"Eerste");
    // The first entry has no credit, so the result begins with the second one's and has no rule
    // before it.
    EXPECT_EQ(JoinComponentNotices({}, registered, &ComponentNotice::credit), L"Met dank");
    EXPECT_EQ(JoinComponentNotices(L"Voorwaarden", registered, &ComponentNotice::credit),
              WideString(L"Voorwaarden") + Rule + L"Met dank");
}

TEST(ComponentNotices, OnlyTheComponentsThatCameAlongAreNamed) {
    const TempFolder folder;
    // With this one file in the provider's folder, LAME is named while x264 and FFmpeg are not.
    folder.Write(L"mp3el.exe", "MZ");
    ComponentFolder components(folder.Path(), L".exe");
    const ScopedService<ComponentProvider> provider(components);
    RegisterProgramNotices();
    const WideString notices = JoinComponentNotices({}, ComponentNotices(), &ComponentNotice::notice);
    EXPECT_NE(notices.find(L"LAME"), WideString::npos);
    EXPECT_EQ(notices.find(L"x264"), WideString::npos);
    EXPECT_EQ(notices.find(L"FFmpeg"), WideString::npos);
    // The program's own parts come first, in their order.
    EXPECT_TRUE(notices.starts_with(L"De muzieksymbolen")) << WideToUtf8(notices.substr(0, 40));
}

}  // namespace
}  // namespace varnelo
