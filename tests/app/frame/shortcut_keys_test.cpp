#include <map>

#include "app/frame/command_table.h"
#include "app/search/feature_index.h"
#include "app/tables/shortcut_table.h"
#include "editor/view/score_editor_view.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/service.h"

// Each key of the shortcut table, pressed over a score with nothing selected, reaches the command that the table
// gives it: no job, pane or view takes it on the way, and nothing else runs instead.

namespace varnelo {
namespace {

/// Notes the pages asked for.
class HelpRecord final : public HelpPages {
public:
    bool OpenTopic(std::wstring_view topic) override {
        topics.emplace_back(topic);
        return true;
    }
    std::vector<std::wstring> topics;
};

class ShortcutKeys : public DocumentFixture {
protected:
    ShortcutKeys() : help_(helpRecord) { Open(WriteSong(L"lied.vnl", L"Lied", 2)); }

    /// Each command of the table only notes that it came.
    void RecordCommands() {
        for (const Command command : window->Commands().All()) {
            window->Commands().Add(command, [this, command] { received.push_back(command); });
        }
    }

    std::vector<Command> received;
    HelpRecord helpRecord;

private:
    const ScopedService<HelpPages> help_;
};

TEST_F(ShortcutKeys, EachReachesItsCommand) {
    RecordCommands();
    // A key bound twice runs its first command.
    std::map<KeyCode, Command> expected;
    for (const Shortcut& shortcut : ShortcutTable())
        expected.emplace(shortcut.key, static_cast<Command>(static_cast<int>(shortcut.command)));
    ASSERT_GT(expected.size(), 80U);
    for (const auto& [key, command] : expected) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << key << ", command " << std::dec << int(command));
        Active().View().GetSelection().Clear();
        gui::Activate(*window);
        SetFocus(Active().View().GetWindow());
        received.clear();
        helpRecord.topics.clear();
        gui::PressKey(key);
        if (key == VK_F1) {
            // It comes as the system's help request, which opens the first page.
            EXPECT_EQ(helpRecord.topics, std::vector<std::wstring>{L"index"});
        } else {
            EXPECT_EQ(received, std::vector{command});
        }
    }
}

// What is in front has the first claim on a key. The open search box keeps from the score only the keys that type
// into it; an editing dialog keeps them all.
TEST_F(ShortcutKeys, TheSearchBoxKeepsTheKeysThatTypeIntoItAndAnEditingDialogKeepsAll) {
    RecordCommands();
    constexpr KeyCode SaveKey = CtrlKey | 'S';
    const auto pressOverScore = [this](KeyCode key) {
        gui::Activate(*window);
        SetFocus(Active().View().GetWindow());
        received.clear();
        gui::PressKey(key);
        return received;
    };
    ASSERT_EQ(pressOverScore(SaveKey), std::vector{Command::Save});

    // The box opens as the caption's search field is clicked.
    setting::LastSearch.Write(L"");
    const ItemRect frame = window->ScreenRect();
    const POINT box = window->Caption().AccessoryRect().Moved(frame.x, frame.y).Centre();
    window->Send(WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(box.x, box.y));
    window->Send(WM_NCLBUTTONUP, HTMENU, MAKELPARAM(box.x, box.y));
    received.clear();
    // Letters, digits, the space and the number pad are each a tool or playback over the score; the field's own
    // keys (Delete among them) stay in the field too.
    for (const KeyCode key : {KeyCode{'B'}, KeyCode{'3'}, KeyCode{VK_SPACE}, KeyCode{VK_NUMPAD2}, ShiftKey | '4',
                              KeyCode{VK_LEFT}, KeyCode{VK_DELETE}}) {
        gui::PressKey(key);
        EXPECT_EQ(received, std::vector<Command>{}) << std::hex << key;
    }
    gui::PressKey(SaveKey);
    EXPECT_EQ(received, std::vector{Command::Save});
    gui::PressKey(VK_ESCAPE);
    EXPECT_EQ(pressOverScore('B'), std::vector{CommandOf(Tool::Barline)});

    window->SetTextEditing(true);
    EXPECT_EQ(pressOverScore(SaveKey), std::vector<Command>{});
    window->SetTextEditing(false);
    EXPECT_EQ(pressOverScore(SaveKey), std::vector{Command::Save});
}

}  // namespace
}  // namespace varnelo
