#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "score/model/markings/chord_symbol.h"
#include "vesk/controls/collapsible_panel.h"
#include "vesk/core/user_setting.h"

namespace varnelo {

/// How many strings the chords of the palette have.
inline constexpr UserSetting<int> FretboardPanelStrings{L"FretboardPanelString", 6};

/// The chord diagrams of one number of strings: the built-in ones as the user may have changed them and the user's
/// own, by name, and last the entry that adds a chord. A click chooses a chord, a double click edits it. The user's
/// own chords are kept in "customized.chord", changed built-in ones in "cust_pre.chord", in the user's data folder.
class FretboardChordPanel final : public CollapsiblePanel {
public:
    /// `chosen` gets the chord that was clicked, and one that was just added.
    FretboardChordPanel(ItemId key, HWND dialogOwner, std::function<void(const ChordSymbolData&)> chosen);

    int StringCount() const { return strings_; }
    void SetStringCount(int strings);
    /// In the order shown, with the entry that adds one at the end.
    const std::vector<ChordSymbolData>& Chords() const { return shown_; }
    std::optional<ChordSymbolData> Selected() const;
    /// What a click on the row does, and a double click.
    void Choose(int row);
    void Edit(int row);
    /// Chooses the first chord whose name starts with what was typed just now; answers as WM_VKEYTOITEM does.
    int TypeAhead(wchar_t typed);
    /// A balloon over the list, which leaves the focus where it is.
    void PointAtList(const WideString& text);

private:
    void OnInitBody() override;
    int BodyHeight(int width) override;
    void LayoutBody(const ItemRect& area) override;
    void Load();
    void Fill();
    void SaveOwn() const;
    void SaveChangedPresets() const;
    /// Keeps a changed chord in the file where it belongs.
    void Store(const ChordSymbolData& changed);

    HWND dialogOwner_;
    std::function<void(const ChordSymbolData&)> chosen_;
    int strings_;
    std::vector<ChordSymbolData> own_;
    std::vector<ChordSymbolData> changedPresets_;
    std::vector<ChordSymbolData> shown_;
    WideString typed_;
    DWORD lastTyped_ = 0;
};

}  // namespace varnelo
