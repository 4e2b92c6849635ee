#include "editor/dialogs/options/program_options.h"

#include "editor/dialogs/options/options_pages.h"

namespace varnelo {

bool ShowProgramOptions(HWND owner, OptionsPage startPage) {
    constexpr SIZE PageDlu = {280, 190};
    // In the order of OptionsPage.
    const std::unique_ptr<OptionsSheetPage> pages[] = {NewGeneralOptionsPage(), NewAudioOptionsPage(),
                                                       NewMidiInputOptionsPage(), NewMetronomeOptionsPage()};
    const int start = static_cast<int>(startPage);
    pages[start]->CentreSheetWhenShown();

    TabbedSheet sheet;
    for (const auto& page : pages) sheet.Add(*page, page->Title(), PageDlu);
    return sheet.Run(owner, L"Varnelo Opties", start);
}

}  // namespace varnelo
