/*
 * Checks which command lines count as maintenance requests, what is left of the arguments once an
 * address of the program's own scheme comes first, and that the installed-files table keeps its
 * size and order.
 */
#include <gtest/gtest.h>

#include "app/application.h"
#include "app/install/product_installation.h"

namespace varnelo {
namespace {

TEST(MaintenanceOptions, AfterAnAddressOfTheOwnSchemeNothingCountsAsAnOption) {
    const WideString program = L"C:\\Program Files\\Orvik Software\\Varnelo\\varnelo.exe";
    // At index 2, -uninstall counts after partituur.vnl but not after ORVIK.VARNELO:x, so the
    // address alone makes the difference, in capitals too.
    const struct {
        StringList arguments;
        bool maintenance;
    } cases[] = {
        {{program, L"-uninstall2", L"-quiet"}, true},
        {{program, L"partituur.vnl", L"-uninstall"}, true},
        {{program, L"-installer", L"C:\\setup.exe"}, true},
        {{program, L"orvik.varnelo:x\" -uninstall2 -quiet", L"-uninstall2", L"-quiet"}, false},
        {{program, L"ORVIK.VARNELO:x", L"-uninstall"}, false},
        {{program, L"orvik.varnelo:x", L"-installer", L"C:\\setup.exe"}, false},
        {{program, L"partituur.vnl", L"-installer"}, false},  // only as the first argument
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsMaintenanceRequest(c.arguments), c.maintenance) << WideToUtf8(c.arguments[1]);
    }
    // Four arguments become two: the address stays as given, its stray quote included, and both
    // switches after it go.
    EXPECT_EQ(OnlyOwnAddress({program, L"orvik.varnelo:x\"", L"-uninstall2", L"-quiet"}),
              (StringList{program, L"orvik.varnelo:x\""}));
    EXPECT_EQ(OnlyOwnAddress({program, L"a.vnl", L"b.vnl"}), (StringList{program, L"a.vnl", L"b.vnl"}));
}

TEST(InstalledFiles, TheTableHasItsFixedShape) {
    const std::span<const InstallFileEntry> files = InstalledFiles();
    // Stops the test on a wrong size, since the lines below index up to 158, the last of 159
    // entries.
    ASSERT_EQ(files.size(), 159u);
    EXPECT_EQ(files[0].name, L"shellmenu.dll");
    EXPECT_TRUE(files[2].InProgramFolder());
    EXPECT_EQ(files[3].folder, L"paths");
    EXPECT_EQ(files[3].name, L"clef-g.txt");
    EXPECT_EQ(files[158].name, L"orvik_logo_background_transparent.png");
    EXPECT_EQ(std::ranges::count(files, std::wstring_view(L"paths"), &InstallFileEntry::folder), 130);
}

}  // namespace
}  // namespace varnelo
