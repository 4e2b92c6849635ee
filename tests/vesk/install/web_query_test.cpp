#include "vesk/install/web_query.h"

#include <gtest/gtest.h>

#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/gen/usage_summary.h"

namespace vesk {
namespace {

/// The expected query with the program's own width, which is 32 in the release.
WideString WithBits(std::wstring_view expected) {
    WideString text(expected);
    // The expected text must hold the mark: without it find gives npos and replace throws
    // std::out_of_range. The 6 is the length of "{bits}", so a build with 8-byte pointers turns
    // "appbits={bits}" into "appbits=64".
    const size_t place = text.find(L"{bits}");
    return text.replace(place, 6, Format(L"%d", sizeof(void*) * 8));
}

// These come back in the queries as iid=5f1c, help=3 and svar=CFRc1. Ref and InstalledBy are left
// to the tests that need them.
void WriteInstallation() {
    const SettingsKey software = SettingsKey::User(sections::Software);
    software.WriteString(L"IID", L"5f1c");
    software.WriteInt(L"HelpOpens", 3);
    software.WriteString(L"SVar", L"CFRc1");
}

TEST(WebQueryTest, TheWebQueryCarriesTheInstallationAndTheSystemInTheirOrder) {
    WriteInstallation();
    // The antivirus list tells three cases apart: an entry that is not present gives "none", one
    // that is present but poor gives "expired", and no entry at all drops the parameter. The
    // numbers pass through as they are, so major 10 with no minor gives osver=10.0.
    const struct {
        WebQuerySystem system;
        // Written to Ref on every turn, so that "partner" from the first row does not leak into
        // the next. An empty one leaves the ref parameter out altogether.
        const wchar_t* reference;
        const wchar_t* expected;
    } cases[] = {
        {{.virtualMachine = true, .productType = 48, .major = 10, .antivirus = {{.present = false}}},
         L"partner",
         L"?software=Varnelo&lang=nl&appname=Varnelo&version=10.53&vm=1&appbits={bits}&base=viruruzi&domain=orvik"
         L"&ref=partner&antivirus=none&instby=dl&iid=5f1c&help=3&ostype=48&osver=10.0&svar=CFRc1"},
        // Under Wine the variants are not told, and without a security centre nothing is said of antivirus programs.
        {{.wine = true, .major = 6, .minor = 1},
         L"",
         L"?software=Varnelo&lang=nl&appname=Varnelo&version=10.53&wine=1&appbits={bits}&base=viruruzi&domain=orvik"
         L"&instby=dl&iid=5f1c&help=3&ostype=0&osver=6.1"},
        {{.major = 6, .minor = 3, .antivirus = {{.present = true, .poor = true}}},
         L"",
         L"?software=Varnelo&lang=nl&appname=Varnelo&version=10.53&appbits={bits}&base=viruruzi&domain=orvik"
         L"&antivirus=expired&instby=dl&iid=5f1c&help=3&ostype=0&osver=6.3&svar=CFRc1"},
    };
    for (const auto& c : cases) {
        SettingsKey::User(sections::Software).WriteString(L"Ref", c.reference);
        // Has to be in place before the query is built, and ends with the turn so that the next
        // row starts from its own system.
        const ScopedWebQuerySystem system(c.system);
        EXPECT_EQ(BuildWebQuery(), WithBits(c.expected));
    }
}

TEST(WebQueryTest, TheUsageSummarySamplesCommandsCountersAndChoicesButNeverTheLastFailure) {
    // A sample is four hex digits of the first number and two of the second, which stops at 255:
    // {0x123, 300} becomes 0123FF and {0x45, 2} becomes 004502.
    const CommandUseTable::Record commands[] = {{0x123, 300}, {0x45, 2}, {0, 0}, {0x99, 1}};
    const SettingsKey stats = SettingsKey::User(sections::UsageStats);
    // This is a text among counters. The summary below shows the name with (0), and the text
    // "malloc" does not appear.
    stats.WriteString(L"LastFailed", L"malloc");
    stats.WriteInt(L"PdfExports", 4);
    SettingsKey::User(sections::UsageStatsChoice).WriteInt(L"llinad", 1);
    SettingsKey::User(sections::Settings).WriteInt(L"DaysUsedProgram", 5);
    SettingsKey::User(sections::Settings).WriteString(L"UsedKeys", L"ctrl z");

    // Every draw answers the first index: the failure record is passed over until the tries run out.
    size_t draws = 0;
    const auto first = [&](size_t) {
        ++draws;
        return size_t{0};
    };
    EXPECT_EQ(BuildUsageSummary(commands, first),
              L"&usage=0123FF&usagestats=LastFailed%280%29&usechoice=llinad%281%29&daysusedprogram=5"
              L"&usedkeys=ctrl%20z");
    // One draw for the command, five tries at the counters that each hit LastFailed, and one for
    // the choices. The days and the keys are not drawn.
    EXPECT_EQ(draws, 1U + 5U + 1U);

    // Only the records before the first empty one are drawn from.
    const auto last = [](size_t count) { return count - 1; };
    // Two records stand before the empty one, so the last index is 1 and 0x45 is taken; 0x99
    // behind the empty record is out of reach. Among the counters the last is PdfExports, which
    // needs no second try.
    EXPECT_EQ(BuildUsageSummary(commands, last),
              L"&usage=004502&usagestats=PdfExports%284%29&usechoice=llinad%281%29&daysusedprogram=5"
              L"&usedkeys=ctrl%20z");

    // With the three sections gone and no commands, each part drops out with its parameter name,
    // which leaves an empty text.
    stats.DeleteTree();
    SettingsKey::User(sections::UsageStatsChoice).DeleteTree();
    SettingsKey::User(sections::Settings).DeleteTree();
    EXPECT_EQ(BuildUsageSummary({}, first), L"");
}

TEST(WebQueryTest, TheRatingQueryNamesTheRatingTheSystemAndAnEncodedAddress) {
    WriteInstallation();
    SettingsKey::User(sections::Software).WriteString(L"InstalledBy", L"su");
    SettingsKey::User(sections::Software).WriteString(L"Ref", L"partner");
    const ScopedWebQuerySystem wine({.wine = true, .virtualMachine = true});
    // Wine does not hold back svar here, as it does in the web query. The address is escaped, so
    // its "&" becomes %26 and cannot start a parameter of its own.
    EXPECT_EQ(
        BuildRatingQuery(2, L"ik&jij@example.nl"),
        WithBits(L"?software=Varnelo&appname=Varnelo%20Dovevirorazedozerivid&version=10.53&rating=2&os=Win&wine=1&vm=1"
                 L"&lang=nl&appbits={bits}&base=viruruzi&domain=orvik&ref=partner&email=ik%26jij%40example.nl&instby=su"
                 L"&iid=5f1c&svar=CFRc1"));
}

TEST(WebQueryTest, TheNetworkClassNamesTheKindOfWindowsAndTheClassOfTheFirstAddress) {
    // Addresses in network order: the first byte is the lowest.
    const struct {
        uint32_t productType;
        // The rows stand at the edges of the classes: first byte 126 is still A, 127 has none, 128
        // is B, 223 is C and 224 has none. 0x0101000A has 0x0A as its lowest byte, hence 10 and
        // class A.
        uint32_t address;
        const wchar_t* expected;
    } cases[] = {
        {0, 0x0100007F, L"&osclass=0&ipprivclass="},     // unknown; loopback
        {122, 0x0101000A, L"&osclass=0&ipprivclass=A"},  // 10.0.1.1
        {3, 0x010010AC, L"&osclass=1&ipprivclass=B"},    // home premium; 172.16.0.1
        {99, 0x0101A8C0, L"&osclass=1&ipprivclass=C"},   // 192.168.1.1
        {48, 0x0100007E, L"&osclass=2&ipprivclass=A"},   // professional; 126.0.0.1
        {16, 0x010000DF, L"&osclass=3&ipprivclass=C"},   // 223.0.0.1
        {7, 0x010000E0, L"&osclass=2&ipprivclass="},     // a type not named; multicast
        {4, 0x010000E0, L"&osclass=4&ipprivclass="},    {71, 0x01000080, L"&osclass=4&ipprivclass=B"},  // 128.0.0.1
        {133, 0, L"&osclass=4&ipprivclass="},           {101, 0x010000FF, L"&osclass=1&ipprivclass="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildNetworkClass(c.productType, c.address), c.expected) << c.productType;
    }
}

TEST(WebQueryTest, InstallerVariantsTheNewsletterAndTheHelpPageAreBuiltAsTheMakerReadsThem) {
    const SettingsKey software = SettingsKey::User(sections::Software);
    // Removes what may be stored already, so that the first check sees a missing value.
    software.DeleteValue(L"InstallerSVar");
    EXPECT_EQ(BuildInstallerVariants(), L"");
    software.WriteString(L"InstallerSVar", L"VARNELONewbtnon");
    EXPECT_EQ(BuildInstallerVariants(), L"&instsvar=VARNELONewbtnon");

    EXPECT_EQ(BuildNewsletterPath(L""),
              L"/software/nl/newsletter.html?software=Varnelo&appname=Varnelo&version=10.53&lang=nl");
    EXPECT_EQ(BuildNewsletterPath(L"ik&jij@example.nl"),
              L"/software/nl/newsletter.html?software=Varnelo&appname=Varnelo&version=10.53&lang=nl"
              L"&email=ik%26jij%40example.nl");

    WriteInstallation();
    constexpr TimeValue now = 1'800'000'000;
    const SettingsKey settings = SettingsKey::User(sections::Settings);
    settings.WriteInt(L"InstallDateFirst", now - 3 * SecondsPerDay);
    // Runs holds the earlier runs and the path counts the present one too, so 6 becomes runs=7,
    // and a missing value becomes runs=1.
    settings.WriteInt(L"Runs", 6);
    const ScopedWebQuerySystem system({.major = 10});
    const WideString path = BuildHelpPath(L"note name", now);
    // The help path holds the complete web query, so both must be built under the same scoped
    // system and the same settings.
    EXPECT_TRUE(path.starts_with(L"/help/en/varnelo/win/note%20name.html" + BuildWebQuery())) << WideToUtf8(path);
    EXPECT_TRUE(path.ends_with(L"&days=3&runs=7")) << WideToUtf8(path);
    settings.DeleteTree();
    // Without a date of installation the path says days=0, although DaysSinceFirstInstall itself
    // answers that it does not know.
    EXPECT_TRUE(BuildHelpPath(L"index", now).ends_with(L"&days=0&runs=1"));
}

TEST(WebQueryTest, DaysSinceTheFirstInstallationAreRoundedAndUnknownWithoutOne) {
    constexpr TimeValue now = 1'800'000'000;
    // Holds only while InstallDateFirst is not stored, so this comes before the first write.
    EXPECT_EQ(DaysSinceFirstInstall(now), std::nullopt);
    const SettingsKey settings = SettingsKey::User(sections::Settings);
    // Half a day is where the count turns: one second less still gives 0, exactly half gives 1. An
    // hour short of 180 days rounds up to 180.
    const struct {
        TimeValue ago;
        int days;
    } cases[] = {{0, 0}, {SecondsPerDay / 2 - 1, 0}, {SecondsPerDay / 2, 1}, {180 * SecondsPerDay - 3600, 180}};
    for (const auto& c : cases) {
        settings.WriteInt(L"InstallDateFirst", now - c.ago);
        EXPECT_EQ(DaysSinceFirstInstall(now), c.days) << c.ago;
    }
}

}  // namespace
}  // namespace vesk
