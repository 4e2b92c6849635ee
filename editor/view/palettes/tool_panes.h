#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "editor/undo/editor_host.h"
#include "editor/view/palettes/palette_button.h"
#include "editor/vocabulary/command.h"
#include "vesk/controls/pane_stack.h"

namespace varnelo {

class FretboardChordPanel;
class PaletteGroup;

/// The folding groups of the toolbox, by their keys. A group tells its parent its key when it folds, so no key is the
/// number of a command. The pane stack keeps the order that the user gives them by these keys.
enum class ToolboxGroup : int32_t {
    Voices = 8100,
    Relations = 8101,
    Dynamics = 8102,
    Clefs = 8103,
    Keys = 8104,
    TimeSignatures = 8105,
    Repeats = 8106,
    JumpMarks = 8107,
    Lines = 8108,
    TempoChanges = 8109,
    Handbells = 8110,
    /// The chord diagrams.
    Chords = 4113,
};

/// The two panes beside the score: the note tools on the left, in a column of notes beside one of rests, and the
/// toolbox on the right, one folding group for each family of tools. A button chooses its tool through the host,
/// which keeps them all for every score; the panes only show what is current.
class ToolPanes {
public:
    /// Both must outlive the panes.
    ToolPanes(EditorFrame& host, Shortcuts shortcuts);
    ~ToolPanes();
    ToolPanes(const ToolPanes&) = delete;
    ToolPanes& operator=(const ToolPanes&) = delete;

    /// Hidden, as children of the main window.
    void Create(Window& owner);
    HWND NoteTools() const;
    HWND Toolbox() const;

    /// Presses the buttons of the tool.
    void ShowCurrent(Tool tool);
    /// Presses the button of the voice that notes go into and releases the other three; -1 releases all four. A voice
    /// that has no button changes nothing.
    void MarkInputVoiceButton(int voice);
    /// The button of the selected note's voice has a bold caption; -1 for none. A voice that has no button changes
    /// nothing.
    void MarkSelectedVoiceButton(int voice);
    /// Unfolds the group that holds the tool, brings it into view and presses the tool.
    void SelectPaletteTool(Tool tool);
    /// The toolbox button that sends the command, while the toolbox shows; null otherwise.
    HWND ButtonOf(Command command) const;
    /// The screen point of the chord group's top left corner; zero when there is none.
    POINT GetPaletteGroupRect() const;
    /// The chord chosen in the chord group, if any.
    std::optional<ChordSymbolData> ChosenChord() const;
    /// Lists the chords of that many strings from now on.
    void SetChordStringCount(int strings);

    /// The commands whose buttons show pressed, in both panes.
    std::vector<int> PressedCommands() const;
    /// The commands whose buttons have a bold caption.
    std::vector<int> EmphasisedCommands() const;
    const PaneStack& Groups() const;
    FretboardChordPanel& Chords() const { return *chords_; }

private:
    class NoteToolPane;
    class ToolboxPane;

    void OnClick(const PaletteItem& item);
    /// Null before the toolbox is made.
    PaletteGroup* VoiceGroup() const;
    /// The old voice's button gets the normal font, the new one the bold font.
    void SetVoiceButtonFonts(int oldVoice, int newVoice) const;

    EditorFrame& host_;
    Shortcuts shortcuts_;
    std::unique_ptr<NoteToolPane> noteTools_;
    std::unique_ptr<ToolboxPane> toolbox_;
    FretboardChordPanel* chords_ = nullptr;
    /// Whose button is bold; -1 for none.
    int markedVoice_ = -1;
};

}  // namespace varnelo
