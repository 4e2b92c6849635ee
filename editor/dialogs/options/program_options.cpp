/*
 * Gathers the option pages on one tabbed sheet, runs it, and places it over its owner. Only the
 * start page is told to centre the sheet; it calls PlaceSheetOverOwner from its OnInit, once its
 * own layout is done.
 */
#include "editor/dialogs/options/program_options.h"

#include "editor/dialogs/options/options_pages.h"

namespace varnelo {

void PlaceSheetOverOwner(const NativeWindow& sheet) {
    constexpr int Indent = 10;
    const NativeWindow owner = sheet.Parent();
    // A minimised owner has no useful rectangle on the screen to centre over.
    if (!owner.Exists() || IsIconic(owner)) return sheet.CentreOnScreen();
    const ItemRect over = owner.ScreenRect();
    const ItemRect size = sheet.ScreenRect();
    const auto along = [](int start, int ownerLength, int length) {
        // A sheet of 400 over an owner of 1000 that starts at 100 goes to 100 + 300 = 400; over an
        // owner of 300 it goes to 110.
        return length > ownerLength ? start + Indent : start + (ownerLength - length) / 2;
    };
    SetWindowPos(sheet, HWND_TOP, along(over.x, over.width, size.width), along(over.y, over.height, size.height), 0, 0,
                 SWP_NOSIZE | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

bool ShowProgramOptions(HWND owner, OptionsPage startPage) {
    constexpr SIZE PageDlu = {280, 190};
    // In the order of OptionsPage.
    const std::unique_ptr<OptionsSheetPage> pages[] = {NewGeneralOptionsPage(), NewAudioOptionsPage(),
                                                       NewMidiInputOptionsPage(), NewMetronomeOptionsPage()};
    // The enum value is the index into the array above.
    const int start = static_cast<int>(startPage);
    pages[start]->CentreSheetWhenShown();

    TabbedSheet sheet;
    // The array keeps owning the pages. It is declared before the sheet and so outlives it.
    for (const auto& page : pages) sheet.Add(*page, page->Title(), PageDlu);
    return sheet.Run(owner, L"Varnelo Opties", start);
}

}  // namespace varnelo
