/*
 * Checks how the program sorts its command line: which arguments are files to be made absolute,
 * which ask for maintenance or installation, and which reset the start-up checks. The functions
 * get the whole argument list with the program's path first, so the first real argument is at
 * index 1. All but the last test work on lists alone; that one also writes and reads settings.
 */
#include <gtest/gtest.h>

#include "app/application.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

const WideString Program = L"C:\\Program Files\\Orvik Software\\Varnelo\\varnelo.exe";

TEST(CommandLine, FileArgumentsAreTakenFromTheFolderWhereTheProgramStarted) {
    // Two relative names, one of them going up a folder, and then three that must stay as they
    // are: an absolute path, an option and an address with a scheme. From C:\Users\an\Muziek, the
    // name ..\oud\lied.mid becomes C:\Users\an\oud\lied.mid.
    const StringList given = {Program,      L"partituur.vnl", L"..\\oud\\lied.mid",
                              L"D:\\a.vnl", L"-quiet",        L"orvik.varnelo://x"};
    EXPECT_EQ(WithAbsolutePaths(given, L"C:\\Users\\an\\Muziek"),
              (StringList{Program, L"C:\\Users\\an\\Muziek\\partituur.vnl", L"C:\\Users\\an\\oud\\lied.mid",
                          L"D:\\a.vnl", L"-quiet", L"orvik.varnelo://x"}));
}

TEST(CommandLine, RelatedInstallIsKnownByItsBeginning) {
    EXPECT_TRUE(IsMaintenanceRequest({Program, L"-installrelated", L"3"}));
    // Extra letters after the name are accepted, while one letter too few, as in the next line, is
    // not.
    EXPECT_TRUE(IsMaintenanceRequest({Program, L"-installrelatedx", L"3"}));
    EXPECT_FALSE(IsMaintenanceRequest({Program, L"-installrelate", L"3"}));
    // Too few arguments for the file-type work: the editor starts as usual.
    EXPECT_FALSE(IsMaintenanceRequest({Program, L"-addremfiletyperun", L"a", L"b", L"c", L"d"}));
}

TEST(CommandLine, InstallingAndUninstallingWaitForTheStartUpChecksAndTheOtherOptionsDoNot) {
    struct Case {
        StringList arguments;
        bool beforeChecks;
        bool afterChecks;
    };
    // An uninstall option still counts after a file name, but not after an address with a scheme.
    // No row expects both answers to be true.
    const Case cases[] = {
        {{Program, L"-installsched"}, true, false},
        {{Program, L"-remfiletyperunspecial", L".vnl", L"open"}, true, false},
        {{Program, L"-installrelated3", L"3"}, true, false},
        {{Program, L"-uninstall"}, false, true},
        {{Program, L"partituur.vnl", L"-uninstall2", L"-quiet"}, false, true},
        {{Program, L"-bootstrap"}, false, true},
        {{Program, L"-installer"}, false, true},
        // Only as the first argument.
        {{Program, L"partituur.vnl", L"-bootstrap"}, false, false},
        {{Program, L"partituur.vnl", L"-installer"}, false, false},
        {{Program, L"orvik.varnelo://x", L"-uninstall"}, false, false},
    };
    for (const Case& c : cases) {
        // The count tells apart rows with the same first argument: "partituur.vnl ... (4)" is the
        // row with -uninstall2.
        const std::string shown = WideToUtf8(c.arguments[1]) + " ... (" + std::to_string(c.arguments.size()) + ")";
        EXPECT_EQ(IsStartupOption(c.arguments), c.beforeChecks) << shown;
        EXPECT_EQ(IsInstallationRequest(c.arguments), c.afterChecks) << shown;
    }
}

TEST(CommandLine, InstallerAnywhereStartsTheStartUpChecksOver) {
    const std::wstring_view values[] = {L"VersionCheckAfterCrash", L"LastCrashCheck", L"OSCheck", L"OSCheckWinRelease",
                                        L"NewerVersion"};
    for (const std::wstring_view value : values) ASSERT_TRUE(WriteSettingString(sections::Settings, value, L"1"));
    // Without the option nothing may be touched, which the next line checks on one of the values.
    EXPECT_FALSE(ResetChecksForInstaller({Program, L"partituur.vnl"}));
    EXPECT_EQ(ReadSettingString(sections::Settings, L"OSCheck"), L"1");
    // Here -installer counts as a later argument too, unlike in IsInstallationRequest above.
    EXPECT_TRUE(ResetChecksForInstaller({Program, L"partituur.vnl", L"-installer"}));
    for (const std::wstring_view value : values) {
        // The fallback comes back just when the value is gone; one that was merely emptied or kept
        // its "1" would fail.
        EXPECT_EQ(ReadSettingString(sections::Settings, value, L"weg"), L"weg") << WideToUtf8(value);
    }
}

}  // namespace
}  // namespace varnelo
