#pragma once

#include <memory>

#include "score/model/namespace.h"
#include "vesk/core/help_pages.h"
#include "vesk/window/property_sheet.h"

namespace varnelo {

/// Centred over its owner, but along a side where the owner is smaller a little in from the owner's edge.
void PlaceSheetOverOwner(const NativeWindow& sheet);

/// A page of the program options. It reads its settings when it is first shown and writes them on OK.
class OptionsSheetPage : public PropertyPage {
public:
    OptionsSheetPage(const wchar_t* title, const wchar_t* helpTopic) : title_(title), helpTopic_(helpTopic) {}

    const wchar_t* Title() const { return title_; }
    /// For the page that is shown first.
    void CentreSheetWhenShown() { centresSheet_ = true; }

protected:
    virtual void CreateControls() = 0;

private:
    void OnInit() final {
        Layout().SetResponsive(false);
        CreateControls();
        UpdateLayout();
        if (centresSheet_) PlaceSheetOverOwner(Sheet());
    }
    void OnHelp() final { OpenHelpTopic(helpTopic_); }

    const wchar_t* title_;
    const wchar_t* helpTopic_;
    bool centresSheet_ = false;
};

std::unique_ptr<OptionsSheetPage> NewGeneralOptionsPage();
std::unique_ptr<OptionsSheetPage> NewAudioOptionsPage();
std::unique_ptr<OptionsSheetPage> NewMidiInputOptionsPage();
std::unique_ptr<OptionsSheetPage> NewMetronomeOptionsPage();

}  // namespace varnelo
