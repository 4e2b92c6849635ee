/*
 * Checks the question asked before installing over an old format, and what
 * PrepareEditorAfterInstall does to example scores, settings and file types. The first test
 * answers the question in both kinds of message box. The others let the fixture lay out an
 * installed program with an examples folder, call PrepareEditorAfterInstall and read back files
 * and registry values. The scratch objects are made before the first write, and that order has to
 * stay.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/install/product_installation.h"
#include "pictures/app.h"
#include "tests/fixtures/vesk/install/scratch_install.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/install/file_types.h"

namespace varnelo {
namespace {

const SettingsKey FormerSettings(HKEY_CURRENT_USER, L"Software\\Orvik Tindra\\Varnelo\\Settings");

TEST(EditorPreparation, OnlyAnInstallationOverAFormatBeforeOneAsksAndItsAnswerCounts) {
    const ScratchSettings settings;
    EXPECT_TRUE(ConfirmInstallOverOldFormat(nullptr));  // no settings of the product at all

    FormerSettings.WriteString(L"Other", L"1");
    EXPECT_TRUE(ConfirmInstallOverOldFormat(nullptr));  // no version recorded
    FormerSettings.WriteString(L"CurrentVersion", L"1.0");
    // No dialog is expected up to here: version 1.0 passes without a question, just as missing
    // settings or a missing version do.
    EXPECT_TRUE(ConfirmInstallOverOldFormat(nullptr));

    // Both in a task dialog and in the classic box that stands in where the system has none.
    FormerSettings.WriteString(L"CurrentVersion", L"0.9");
    for (const bool taskDialogs : {true, false}) {
        EnableTaskDialogs(taskDialogs);
        // The return value must follow the button, true for Installeer and false for Annuleer,
        // whichever kind of box is shown.
        for (const bool installs : {true, false}) {
            const gui::ExpectDialog user(L"Installatiewaarschuwing", [installs](DialogItems dialog) {
                EXPECT_TRUE(gui::FindChild(dialog, L"Installeer").Exists());
                EXPECT_TRUE(gui::FindChild(dialog, L"Annuleer").Exists());
                gui::FindChild(dialog, installs ? L"Installeer" : L"Annuleer").Send(BM_CLICK);
            });
            EXPECT_EQ(ConfirmInstallOverOldFormat(nullptr), installs) << taskDialogs;
        }
    }
    // The switch is not scoped to this test, so it is set back on for the ones that follow.
    EnableTaskDialogs(true);
}

class PreparedInstallation : public testing::Test {
protected:
    // The members are built before this body runs, so the scratch places are there when the first
    // folder is asked for. The program is a two-byte file, which is enough because the tests look
    // for it but do not start it.
    PreparedInstallation() {
        const WideString folder = MachineInstallFolder();
        EXPECT_TRUE(CreateFolderPath(folder));
        EXPECT_TRUE(WriteWholeFile(JoinPath(folder, L"varnelo.exe"), AsBytes(std::string_view("MZ"))));
        SettingsKey::User(sections::Settings).WriteString(L"InstallerPath", folder);
        examples_ = JoinPath(CreateSharedDataFolder(), L"examples");
        EXPECT_TRUE(CreateFolderPath(examples_));
    }

    WideString Example(std::wstring_view name) const { return JoinPath(examples_, name); }
    void Put(std::wstring_view name, std::string_view text) const {
        EXPECT_TRUE(WriteWholeFile(Example(name), AsBytes(text)));
    }
    std::string Contents(std::wstring_view name) const {
        const std::optional<ByteBuffer> bytes = ReadWholeFile(Example(name));
        // A missing file gives "(none)", which keeps it apart from an existing empty one.
        return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : "(none)";
    }

    ScratchInstallPlaces places_;
    WideString examples_;
};

TEST_F(PreparedInstallation, TheDutchExamplesTakeThePlainNamesAndAFirstStartOpensMaximised) {
    Put(L"Grooving.nl.vnl", "new grooving");
    Put(L"Dance of the Sugar Plum Fairy.nl.vnl", "new fairy");
    // This file already has the Dutch name, so the fairy example has to replace it: afterwards the
    // name holds "new fairy" and the .nl file is gone.
    Put(L"Dans van de Suikerboonfee.vnl", "old fairy");
    PrepareEditorAfterInstall();

    EXPECT_EQ(Contents(L"Grooving.vnl"), "new grooving");
    EXPECT_EQ(Contents(L"Dans van de Suikerboonfee.vnl"), "new fairy");
    for (const std::wstring_view gone : {L"Grooving.nl.vnl", L"Dance of the Sugar Plum Fairy.nl.vnl",
                                         L"Working on the Railroad.vnl", L"Working on the Railroad.nl.vnl"}) {
        EXPECT_FALSE(FileExists(Example(gone))) << WideToUtf8(gone);
    }
    EXPECT_EQ(SettingsKey::User(sections::MainWindow).ReadString(L"Maximized"), L"1");
}

TEST_F(PreparedInstallation, AProgramThatHasRunKeepsItsPlacementAndAMissingProgramIsLeftAlone) {
    WriteSettingInt(sections::Settings, L"Runs", 1);
    PrepareEditorAfterInstall();
    EXPECT_FALSE(SettingsKey::User(sections::MainWindow).ValueExists(L"Maximized"));

    // With the runs back at 0, the missing program is what must hold the work back: the example
    // keeps its .nl name and Maximized stays unset.
    WriteSettingInt(sections::Settings, L"Runs", 0);
    Put(L"Grooving.nl.vnl", "new grooving");
    EXPECT_TRUE(DeleteFileRetrying(JoinPath(MachineInstallFolder(), L"varnelo.exe")));
    PrepareEditorAfterInstall();
    EXPECT_TRUE(FileExists(Example(L"Grooving.nl.vnl")));
    EXPECT_FALSE(SettingsKey::User(sections::MainWindow).ValueExists(L"Maximized"));
}

TEST_F(PreparedInstallation, ScoreFilesTakeTheDocumentIconOnlyInItsVariantAndTheOldTypeGoes) {
    const WideString program = JoinPath(MachineInstallFolder(), L"varnelo.exe");
    const SettingsKey classes(HKEY_CURRENT_USER, L"Software\\Classes");
    RegisterFileType(L".vnr", L"Oud bestand", program, 0);
    // The variant with the separate icon runs second, so it must also overwrite the value of the
    // first: the program's path followed by ,0 becomes ,1.
    for (const bool separate : {false, true}) {
        const ScopedFeatures features(separate ? FeatureChoices::Only({Feature::Differentdocicn}) : FeatureChoices{});
        PrepareEditorAfterInstall();
        EXPECT_EQ(classes.Child(L"Orvik.Varnelo.vnl\\DefaultIcon").ReadString(L""),
                  Format(L"%s,%d", program, separate ? 1 : 0));
        EXPECT_EQ(classes.Child(L".vnl").ReadString(L""), L"Orvik.Varnelo.vnl");
        EXPECT_FALSE(classes.Child(L"Orvik.Varnelo.vnr").Exists());
    }

    // The shell counts a program's icons in the order of their numbers: the second is the document's.
    std::vector<ULONG_PTR> icons;
    // A null module means the running test program. Numbered resources come with their number in
    // place of a name pointer, so it is kept as an integer and not read as text.
    EnumResourceNamesW(
        nullptr, RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
            reinterpret_cast<std::vector<ULONG_PTR>*>(list)->push_back(reinterpret_cast<ULONG_PTR>(name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&icons));
    ASSERT_GE(icons.size(), 2u);
    // Places 0 and 1 here are the ,0 and ,1 that DefaultIcon holds above.
    EXPECT_EQ(icons[0], static_cast<ULONG_PTR>(picture::ProgramIcon));
    EXPECT_EQ(icons[1], static_cast<ULONG_PTR>(picture::ScoreDocumentIcon));
}

}  // namespace
}  // namespace varnelo
