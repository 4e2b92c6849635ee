/*
 * Shows the chord diagrams for one number of strings in a list box and lets the user pick, add,
 * change and look them up by typing. Load reads the two files into own_ and changedPresets_; Fill
 * merges these with the built-in chords into shown_ and copies the names to the list. Row numbers
 * in the list are indexes into shown_, so the two have to be rebuilt together. Choose and Edit end
 * in the chosen_ callback, after saving whatever they changed.
 */
#include "editor/view/palettes/fretboard_chord_panel.h"

#include <algorithm>
#include <cwctype>

#include "editor/dialogs/objects/guitar/chord_editor.h"
#include "score/format/built_in_chords.h"
#include "score/format/chord_file.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/path.h"
#include "vesk/window/tooltips.h"

namespace varnelo {
namespace {

constexpr ItemId ChordList = 100;
constexpr int VisibleRows = 12;

WideString OwnChordsPath() {
    return JoinPath(CreateUserDataFolder(), L"customized.chord");
}

WideString ChangedPresetsPath() {
    return JoinPath(CreateUserDataFolder(), L"cust_pre.chord");
}

/// What a key types into a chord's name; nothing for one that moves through the list.
std::optional<wchar_t> TypedCharacter(UINT key) {
    // GetKeyState sets the high bit while a key is down, which makes the value negative. Letter
    // and digit key codes equal the characters 'A' to 'Z' and '0' to '9', so they can be compared
    // directly.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (key >= 'A' && key <= 'Z') return static_cast<wchar_t>(shift ? key : std::towlower(key));
    // Shift with 3 types the sharp of a name such as "F#"; with any other digit Shift types
    // nothing.
    if (key == '3' && shift) return L'#';
    if (key >= '0' && key <= '9' && !shift) return static_cast<wchar_t>(key);
    return std::nullopt;
}

bool IsAddEntry(const ChordSymbolData& chord) {
    return HasFlag(chord.displayFlags, ChordDisplay::AddEntry);
}

}  // namespace

// The stored number of strings is clamped, so a setting outside the range cannot leave the panel
// with a count below 3 or above MaxStrings.
FretboardChordPanel::FretboardChordPanel(ItemId key, HWND dialogOwner,
                                         std::function<void(const ChordSymbolData&)> chosen)
    : CollapsiblePanel(L"Akkoorden", key, true),
      dialogOwner_(dialogOwner),
      chosen_(std::move(chosen)),
      strings_(std::clamp(FretboardPanelStrings.Read(), 3, ChordSymbolData::MaxStrings)) {}

void FretboardChordPanel::OnInitBody() {
    CreateChildControl(ChordList, L"LISTBOX", {},
                       WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT,
                       WS_EX_CLIENTEDGE);
    // A dialog answers these with its procedure's own value: -1 leaves the key to the list, -2 says it was used. The
    // keys are read as they go down; some lists also send the characters, which a search of their own would spoil.
    OnMessage(WM_VKEYTOITEM, [this](WPARAM wParam, LPARAM) -> LRESULT {
        const std::optional<wchar_t> typed = TypedCharacter(LOWORD(wParam));
        return typed ? TypeAhead(*typed) : -1;
    });
    OnMessage(WM_CHARTOITEM, [](WPARAM, LPARAM) -> LRESULT { return -2; });
    // Windows sends LBN_SELCHANGE when the user changes the selection, but not for LB_SETCURSEL.
    // Code that sets the row itself therefore has to call Choose or chosen_ too.
    OnControl(ChordList, LBN_SELCHANGE, [this] { Choose(static_cast<int>(Item(ChordList).Send(LB_GETCURSEL))); });
    OnControl(ChordList, LBN_DBLCLK, [this] { Edit(static_cast<int>(Item(ChordList).Send(LB_GETCURSEL))); });
    // Fill reads what Load has put in own_ and changedPresets_, so the order matters.
    Load();
    Fill();
}

int FretboardChordPanel::BodyHeight(int) {
    // Before the window exists there is no list to ask, and eight dialog units stand in for a
    // row's height.
    const int row = Exists() ? static_cast<int>(Item(ChordList).Send(LB_GETITEMHEIGHT)) : DluToPixelsY(8);
    return VisibleRows * row + DluToPixelsY(4);
}

void FretboardChordPanel::LayoutBody(const ItemRect& area) {
    const int margin = DluToPixelsX(2);
    SetDlgItemPos(ChordList, {area.x + margin, area.y + margin / 2, area.width - 2 * margin, area.height - margin});
}

void FretboardChordPanel::SetStringCount(int strings) {
    strings_ = std::clamp(strings, 3, ChordSymbolData::MaxStrings);
    // Before the window exists the number is only kept; OnInitBody fills the list with it later.
    if (Exists()) Fill();
}

void FretboardChordPanel::Load() {
    own_ = ChordFile(OwnChordsPath()).Load();
    changedPresets_ = ChordFile(ChangedPresetsPath()).Load();
}

void FretboardChordPanel::Fill() {
    shown_.clear();
    for (const ChordSymbolData& preset : BuiltInChords()) {
        if (preset.stringCount != strings_) continue;
        // A changed preset takes the place of the built-in one with the same id, so a chord is not
        // listed in both forms.
        const auto changed = std::ranges::find(changedPresets_, preset.presetId, &ChordSymbolData::presetId);
        shown_.push_back(changed != changedPresets_.end() ? *changed : preset);
    }
    std::ranges::copy_if(own_, std::back_inserter(shown_),
                         [&](const ChordSymbolData& chord) { return chord.stringCount == strings_; });
    // The sort is stable, so a built-in chord comes before the user's own one of the same name.
    std::ranges::stable_sort(shown_, ChordSymbolData::NameLess);
    // Added after the sort, to stay last whatever its name.
    shown_.push_back(ChordSymbolData::AddEntry());

    const NativeWindow list = Item(ChordList);
    list.Send(LB_RESETCONTENT);
    for (const ChordSymbolData& chord : shown_) {
        const WideString text = IsAddEntry(chord) ? WideString(L"Toevoegen") : chord.name;
        // The list has no LBS_SORT style, so each text is appended and its row matches the index
        // in shown_.
        list.Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

std::optional<ChordSymbolData> FretboardChordPanel::Selected() const {
    if (!Exists()) return std::nullopt;
    const auto row = static_cast<int>(Item(ChordList).Send(LB_GETCURSEL));
    // LB_GETCURSEL gives -1 when no row is selected. The entry that adds a chord does not count as
    // a selection either.
    if (row < 0 || row >= std::ssize(shown_) || IsAddEntry(shown_[row])) return std::nullopt;
    return shown_[row];
}

void FretboardChordPanel::Choose(int row) {
    if (row < 0 || row >= std::ssize(shown_)) return;
    if (!IsAddEntry(shown_[row])) return chosen_(shown_[row]);
    const std::optional<ChordSymbolData> added = RunNewChordEditor(dialogOwner_, strings_, L"Voeg Nieuw Akkoord toe");
    if (!added) return;
    ChordSymbolData chord = *added;
    // NoPreset marks the chord as the user's own; Edit goes by it to choose the list and file to
    // update.
    chord.presetId = ChordSymbolData::NoPreset;
    own_.push_back(chord);
    SaveOwn();
    Fill();
    // Fill has emptied the list and sorted the new chord in, so its row has to be looked up again.
    const auto at = std::ranges::find(shown_, chord);
    Item(ChordList).Send(LB_SETCURSEL, at - shown_.begin());
    chosen_(chord);
}

void FretboardChordPanel::Edit(int row) {
    if (row < 0 || row >= std::ssize(shown_)) return;
    if (IsAddEntry(shown_[row])) return Choose(row);
    const std::optional<ChordSymbolData> edited = RunChordEditor(dialogOwner_, shown_[row]);
    if (!edited || *edited == shown_[row]) return;
    ChordSymbolData chord = *edited;
    // The id comes from the row that was edited, so a changed preset keeps replacing its built-in
    // chord.
    chord.presetId = shown_[row].presetId;
    if (chord.presetId == ChordSymbolData::NoPreset) {
        // An own chord has no id and is found by comparing its whole contents, so this must come
        // before Fill rebuilds shown_.
        const auto old = std::ranges::find(own_, shown_[row]);
        if (old != own_.end()) *old = chord;
        SaveOwn();
    } else {
        Store(chord);
        SaveChangedPresets();
    }
    Fill();
    chosen_(chord);
}

int FretboardChordPanel::TypeAhead(wchar_t typed) {
    // Keys typed within a second of each other spell the start of one name.
    constexpr DWORD Pause = 1000;
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when GetTickCount wraps round to zero.
    if (now - lastTyped_ > Pause) typed_.clear();
    lastTyped_ = now;
    // A character that matches nothing is kept as well: "x" and then a quick "a" search for "xa".
    typed_ += typed;
    const auto starts = [&](const ChordSymbolData& chord) {
        return !IsAddEntry(chord) && chord.name.size() >= typed_.size() &&
               std::equal(typed_.begin(), typed_.end(), chord.name.begin(),
                          [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
    };
    // The name as typed comes first: "Am" before "AM7".
    auto found = std::ranges::find_if(shown_, [&](const ChordSymbolData& chord) {
        return starts(chord) && std::wstring_view(chord.name).substr(0, typed_.size()) == typed_;
    });
    // The second pass ignores case, so "f#" still finds "F#".
    if (found == shown_.end()) found = std::ranges::find_if(shown_, starts);
    if (found == shown_.end()) return -2;
    const auto row = static_cast<int>(found - shown_.begin());
    Item(ChordList).Send(LB_SETCURSEL, row);
    Choose(row);
    // Choosing a tool hands the keys to the score; the next letter belongs to the name.
    SetFocus(Item(ChordList).Handle());
    return -2;
}

void FretboardChordPanel::PointAtList(const WideString& text) {
    // Dialog units from the group's top left corner, over the first chords of the list. The keys stay with the score.
    constexpr POINT Tip{5, 84};
    if (!Exists() || IsCollapsed()) return;
    GetBalloon().Show(Handle(), {text}, ItemRect{DluToPixelsX(Tip.x), DluToPixelsY(Tip.y), 0, 0});
}

void FretboardChordPanel::Store(const ChordSymbolData& changed) {
    const auto old = std::ranges::find(changedPresets_, changed.presetId, &ChordSymbolData::presetId);
    // Keeps at most one changed version of a preset. This alters memory only; SaveChangedPresets
    // writes the file.
    old != changedPresets_.end() ? void(*old = changed) : changedPresets_.push_back(changed);
}

// A chord that could not be kept on disk is still there for this run.

void FretboardChordPanel::SaveOwn() const {
    // Writes the whole list, including chords for other numbers of strings than the one shown.
    std::ignore = ChordFile(OwnChordsPath()).Save(own_);
}

void FretboardChordPanel::SaveChangedPresets() const {
    std::ignore = ChordFile(ChangedPresetsPath()).Save(changedPresets_);
}

}  // namespace varnelo
