/*
 * Checks how the list of plug-in folders is loaded from and saved to the user's settings. Two
 * stores are involved: numbered rows with a path and a tick, and the string of searched folders,
 * which stands in for the rows while there are none. Saving also decides whether the plug-ins
 * found earlier are forgotten. The tests work on the real settings keys, so the fixture clears
 * them before and after each test.
 */
#include "editor/dialogs/options/plugin_folder_list.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/plugin_folders.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

// The settings outlive a test, unlike the temporary folders. The rows are therefore deleted at
// both ends, so that neither an earlier run nor this one decides what another test sees.
class PluginFolderList : public testing::Test {
protected:
    PluginFolderList() {
        for (const wchar_t* name : {L"A", L"B", L"C"}) {
            EXPECT_TRUE(CreateFolderPath(temp.Path(name)));
            paths.push_back(temp.Path(name));
        }
        Rows().DeleteTree();
    }
    ~PluginFolderList() override {
        Rows().DeleteTree();
        WritePluginFolders(L"");
    }

    static SettingsKey Rows() { return SettingsKey::User(L"VSTi Search Paths"); }
    static SettingsKey Found() { return SettingsKey::User(sections::VstiPlugins); }

    /// As when plug-ins were found and the searched folders are as given.
    static void Searched(const WideString& folders) {
        // Writing the folders comes first and the found plug-in second, so that the entry is there
        // when the code under test starts, whatever writing the folders does to it.
        WritePluginFolders(folders);
        Found().Child(L"0").WriteString(L"Path", L"found.dll");
    }

    TempFolder temp;
    StringList paths;
};

TEST_F(PluginFolderList, WithoutRowsTheSearchedFoldersAreListedAndEmptyPiecesSkipped) {
    const WideString missing = temp.Path(L"weg");
    // The string covers an existing folder, an empty piece between two semicolons, a folder that
    // was never made, and a piece of 300 characters. The last comes back as 259, the longest text
    // that fits a MAX_PATH buffer of 260 with its terminating null.
    Searched(paths[0] + L";;" + paths[1] + L";" + missing + L";" + WideString(300, L'x'));
    const std::vector<PluginFolder> listed = LoadPluginFolderList();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], (PluginFolder{paths[0], true}));
    EXPECT_EQ(listed[1], (PluginFolder{paths[1], true}));
    EXPECT_EQ(listed[2], (PluginFolder{missing, false})) << "a folder that is gone comes unchecked";
    EXPECT_EQ(listed[3].path.size(), 259u);

    // Stored rows take over, in the order of their numbers; an empty path is no row.
    Rows().Child(L"1").WriteString(L"Path", paths[0]);
    Rows().Child(L"1").WriteString(L"Enable", L"");
    Rows().Child(L"0").WriteString(L"Path", paths[1]);
    Rows().Child(L"0").WriteString(L"Enable", L"0");
    Rows().Child(L"2").WriteString(L"Path", L"");
    EXPECT_EQ(LoadPluginFolderList(), (std::vector<PluginFolder>{{paths[1], false}, {paths[0], true}}));
}

// Each step saves the rows given and says whether the searched folders changed, and with them the plug-ins found.
TEST_F(PluginFolderList, ForgetsThePluginsFoundOnlyWhenARowChanged) {
    // A row written with its path alone counts as enabled. The rows stay stored from one step to
    // the next, so "changed" compares a step with the one before it: removing an enabled row
    // counts, while adding or removing an unchecked one does not.
    struct Step {
        const char* what;
        std::vector<PluginFolder> rows;
        bool changed;
    };
    const Step steps[] = {
        {"rows stored for the first time", {{paths[0]}, {paths[1]}}, true},
        {"nothing changed", {{paths[0]}, {paths[1]}}, false},
        {"one unchecked", {{paths[0]}, {paths[1], false}}, true},
        {"a third row", {{paths[0]}, {paths[1], false}, {paths[2]}}, true},
        {"the last, enabled row removed", {{paths[0]}, {paths[1], false}}, true},
        {"an unchecked row added", {{paths[0]}, {paths[1], false}, {paths[2], false}}, false},
        {"an unchecked row removed", {{paths[0]}, {paths[1], false}}, false},
        {"rows swapped", {{paths[1], false}, {paths[0]}}, true},
    };
    Searched(paths[0] + L";" + paths[1]);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Before each save the searched folders are set to a marker and a found plug-in is put
        // back. If the marker survives, the save left the folders alone; if it is gone, they were
        // written again.
        Searched(L"before");
        EXPECT_EQ(SavePluginFolderList(step.rows), step.changed);
        WideString searched;
        for (const PluginFolder& row : step.rows) {
            if (!row.enabled) continue;
            if (!searched.empty()) searched += L";";
            searched += row.path;
        }
        EXPECT_EQ(ReadPluginFolders(), step.changed ? searched : L"before");
        EXPECT_EQ(Found().Exists(), !step.changed);
        // The number of subkeys must match exactly, so that a shorter list does not leave the
        // surplus rows of a longer one behind.
        EXPECT_EQ(Rows().SubkeyNames().size(), step.rows.size());
        EXPECT_EQ(LoadPluginFolderList(), step.rows);
    }
}

}  // namespace
}  // namespace varnelo
