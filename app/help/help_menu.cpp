/*
 * Builds the Help menus of the main window and of the other top-level windows, and carries out
 * their commands. The menus come from constant tables and are then adapted to the installation: a
 * distributor's page, the optional tools, the tutorials and a Beta item. The main window registers
 * a handler per command through AddHelpCommands, while the other windows pass each id to
 * RunWindowHelpCommand. Both ways meet in the WebPages table and in Open, which fills in the
 * address and hands it to the browser. TutorialMenuState links the two halves for the tutorials:
 * it is filled when the menu is built and consulted when a command arrives.
 */
#include "app/help/help_menu.h"

#include "app/frame/main_score_window.h"
#include "app/help/about_dialog.h"
#include "app/help/web_pages.h"
#include "app/services/optional_services.h"
#include "pictures/controls.h"
#include "vesk/controls/message_dialog.h"
#include "vesk/core/date_time.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/shell.h"
#include "vesk/gen/registry_diagnostics.h"
#include "vesk/install/crash_report.h"
#include "vesk/install/web_query.h"

namespace varnelo {
namespace {

// clang-format off
constexpr MenuRecord HelpTable[] = {
    {Command::HelpContents, L"&Help-inhoud"},
    MenuSeparator,
    {Command::ProductPage, L"Varnelo Startpagina"},
    BeginSubmenu(L"Varnelo delen"),
    {Command::ShareOnFacebook, L"Delen op Facebook", picture::ShareMenuFacebook},
    {Command::ShareOnTwitter, L"Delen op Twitter", picture::ShareMenuTwitter},
    {Command::ShareOnLinkedIn, L"Delen op LinkedIn", picture::ShareMenuLinkedIn},
    EndSubmenu,
    {Command::SupportPage, L"Technische Ondersteuning"},
    {Command::ForumPage, L"Varnelo Communityforum"},
    {Command::FaqPage, L"Varnelo FAQ-pagina"},
    {Command::SendSuggestion, L"Verzend Suggestie voor Verbetering of Feedback"},
    {Command::SendErrorReport, L"Verzend Foutrapport"},
    {Command::InstallExtras, L"&Installeer Optionele Tools en Extra's..."},
    {Command::CheckForUpdates, L"&Controleer voor Bijgewerkte Versie..."},
    {Command::Newsletter, L"Aanmelden voor Nieuwsbrief"},
    MenuSeparator,
    {Command::LikeOnFacebook, L"Like Orvik Software op Facebook", picture::ShareMenuLike},
    {Command::FollowOnTwitter, L"Volg Orvik Software op Twitter", picture::ShareMenuTwitter},
    MenuSeparator,
    {Command::DownloadCatalogue, L"Audio Software Downloadcatalogus"},
    {Command::MakerPage, L"Orvik Software Startpagina"},
    {Command::About, L"&Over Varnelo..."},
};
// clang-format on

constexpr MenuRecord FileMenuEnd[] = {{Command::Exit, L"E&xit"}};
// One table serves two menus, as Exit stands at the end of the first submenu and HelpContents in
// the Help menu.
constexpr Shortcut SystemKeys[] = {{VK_F1, Command::HelpContents}, {AltKey | VK_F4, Command::Exit}};

// The shorter menu of the program's other top-level windows, where the first menu ends with closing the window.
// clang-format off
constexpr MenuRecord WindowHelpTable[] = {
    {Command::HelpContents, L"&Help-inhoud"},
    MenuSeparator,
    {Command::ProductPage, L"Varnelo Dovevirorazedozerivid Startpagina"},
    {Command::SupportPage, L"Technische Ondersteuning"},
    {Command::ForumPage, L"Varnelo Communityforum"},
    {Command::SendSuggestion, L"Verzend Suggestie voor Verbetering of Feedback"},
    {Command::SendErrorReport, L"Verzend Foutrapport"},
    {Command::MakerPage, L"Orvik Software Startpagina"},
    {Command::InstallExtras, L"&Installeer Optionele Tools en Extra's..."},
    // AddTutorialMenu puts the tutorials above "Technische Ondersteuning", and a separator above this.
    {Command::About, L"&Over Varnelo Dovevirorazedozerivid..."},
};
// clang-format on

constexpr MenuRecord WindowFileMenuEnd[] = {MenuSeparator, {Command::Exit, L"Sluit"}};
// In these windows Escape stands for Exit, where the main window has Alt+F4.
constexpr Shortcut WindowKeys[] = {{VK_F1, Command::HelpContents}, {VK_ESCAPE, Command::Exit}};

// Used twice: as the page that ProductPage opens, and as the address that the share links pass on,
// there with the older host in front.
constexpr wchar_t ProductPath[] = L"/viruruzi/nl/index.html";

// One row ties a command to the address it opens. Several commands may lead to the same page, but
// a command should have one row, since FindWebPage stops at the first match.
struct WebPage {
    Command command;
    // A pointer to a member, not the host itself. This lets the table be constexpr, while the name
    // is read from Hosts() at the moment the page is opened.
    WideString MakerHosts::*host;
    /// "$product" stands for the name, version and language of the program, "$page" for the address of its page,
    /// "$report" for what a problem report tells of this installation and this machine.
    const wchar_t* path;
};

constexpr auto Web = &MakerHosts::web;
constexpr auto Social = &MakerHosts::socialNetwork;

constexpr WebPage WebPages[] = {
    {Command::ProductPage, Web, ProductPath},
    {Command::SupportPage, Web, L"/viruruzi/nl/support.html"},
    {Command::FaqPage, Web, L"/viruruzi/nl/faq.html"},
    {Command::Faq, Web, L"/viruruzi/nl/faq.html"},
    {Command::ForumPage, Web, L"/forum/varnelo"},
    {Command::Forum, Web, L"/forum/varnelo"},
    {Command::SendSuggestion, &MakerHosts::olderWeb, L"/suggestions/nl/index.html?$product"},
    {Command::SendErrorReport, Web, L"/software/nl/bug.html?$product&$report"},
    {Command::MakerPage, Web, L"/nl/index.html"},
    {Command::DownloadCatalogue, Web, L"/software/nl/audio.html"},
    {Command::TutorialStart, Web, L"/viruruzi/nl/tutorial.html#start"},
    {Command::TutorialPlacing, Web, L"/viruruzi/nl/tutorial.html#placing"},
    {Command::TutorialTranscribe, Web, L"/viruruzi/nl/tutorial.html#transcribe"},
    {Command::TutorialTranscribeLink, Web, L"/viruruzi/nl/tutorial.html#transcribe"},
    {Command::TutorialPlugins, Web, L"/viruruzi/nl/tutorial.html#vsti"},
    {Command::TutorialPluginsLink, Web, L"/viruruzi/nl/tutorial.html#vsti"},
    {Command::LikeOnFacebook, Social, L"/OrvikSoftware"},
    {Command::LikeFromShareIcons, Social, L"/OrvikSoftware"},
    {Command::ShareOnFacebook, Social, L"/sharer/sharer.php?u=$page"},
    {Command::FollowOnTwitter, &MakerHosts::microblog, L"/OrvikSoftware"},
    {Command::ShareOnTwitter, &MakerHosts::microblog, L"/?status=$invitation$page"},
    {Command::ShareOnLinkedIn, &MakerHosts::professionalNetwork,
     L"/shareArticle?url=$page&title=Orvik+Software&mini=true"},
};

// Help topics go to OpenHelpTopic by name and not through WebPages. Only AddHelpCommands uses this
// table; the other windows answer HelpContents with their own OnHelp.
constexpr std::pair<Command, const wchar_t*> Topics[] = {
    {Command::HelpContents, L"index"},      {Command::Help, L"index"},
    {Command::HelpNoteNames, L"note_name"}, {Command::HelpTablature, L"tablature"},
    {Command::HelpDrumKits, L"drumkits"},   {Command::HelpLyrics, L"lyrics"},
};

/// Which window's Help menu asked for the page.
enum class Asker { MainWindow, OtherWindow };

/// Only the main window adds the key "appbits", and always with the value the report page knows: "32".
WideString ProblemReportQuery(Asker asker) {
    WideString query = Format(L"iid=%U&data=%s&rdf=%s", ReadSettingString(sections::Software, L"IID"),
                              EncodedProblemReportData(), BuildRdfQuery());
    if (asker == Asker::MainWindow) query += L"&appbits=32";
    return query;
}

// Replaces the placeholders in the page's path and opens the result. For the ShareOnTwitter row,
// "/?status=$invitation$page" becomes "/?status=" followed by the encoded sentence and the encoded
// product address. A path without placeholders goes out as it stands.
void Open(HWND owner, const WebPage& page, Asker asker = Asker::MainWindow) {
    // The values are functions, so that each is worked out only when its name occurs in the path.
    // Without this, opening a plain page would also gather the data of a problem report. The
    // lambdas refer to page and asker, and are used up before Open returns.
    const std::pair<const wchar_t*, std::function<WideString()>> fields[] = {
        {L"$product",
         [&] {
             // The other windows ask for suggestions by name and version alone.
             if (asker == Asker::OtherWindow && page.command == Command::SendSuggestion)
                 return Format(L"software=%s&version=%s", ProductName, ProductVersion);
             return Format(L"software=%s&version=%s&lang=%s", ProductName, ProductVersion, ProductLanguage);
         }},
        {L"$page", [] { return UrlEncoded(Hosts().olderWeb + ProductPath); }},
        {L"$invitation",
         [] { return UrlEncoded(L"Ik heb Varnelo Dovevirorazedozerivid zojuist gedownload. Probeer het hier: "); }},
        {L"$report", [asker] { return ProblemReportQuery(asker); }},
    };
    // A copy, because the row in WebPages is constant and serves every later call.
    WideString path = page.path;
    for (const auto& [name, value] : fields) {
        if (path.find(name) != WideString::npos) path = ReplaceAll(path, name, value());
    }
    // If the build names no such host, the string is empty and OpenWebPage tells the user instead
    // of opening anything.
    OpenWebPage(owner, Hosts().*page.host, path);
}

// Null when the command has no row; a caller that does not know the command beforehand has to test
// for it.
const WebPage* FindWebPage(Command command) {
    const auto found = std::ranges::find(WebPages, command, &WebPage::command);
    return found != std::end(WebPages) ? found : nullptr;
}

// Offers to report a problem, to look for an update and, if an earlier installer is still on disk,
// to go back to it. The asker is passed on to Open, because the report's query differs between the
// main window and the others.
void ShowBetaDialog(HWND owner, Asker asker) {
    // Starts far above the standard button ids such as IDCANCEL, so that a dismissed dialog is not
    // taken for one of these choices. Any other result matches none of the tests below and does
    // nothing.
    enum Choice { Report = 5000, Update, GoBack };
    MessageDialog dialog{
        .owner = owner,
        .caption = Format(L"%s - v %s Beta", ProductName, ProductVersion),
        .content =
            L"Dit is een recente uitgave van Varnelo.\r\nAls u problemen tegenkomt met deze release, laat het ons "
            L"dan weten door ze te melden.",
        .buttons = {{Report, L"Meld een probleem", L"Klik hier als u een probleem wilt melden met Varnelo."},
                    {Update, L"Controleer op Bijgewerkte Versies",
                     L"Klik hier om te controleren of er een recentere versie van Varnelo bestaat."}}};
    // Read once, so the file whose existence decides on the third button is the same one that is
    // handed on when the button is chosen.
    const WideString installer = SettingsKey::Machine(sections::Software).ReadString(L"PreviousInstaller");
    if (FileExists(installer)) {
        dialog.buttons.push_back({GoBack, L"Terugkeren naar Vorige Versie",
                                  L"Klik hier als u de vorige installatie wilt herstellen van Varnelo."});
    }
    const int choice = TaskDialogMessage(dialog);
    // The dereference relies on the SendErrorReport row in WebPages; if that row goes, this
    // becomes a null pointer.
    if (choice == Report) Open(owner, *FindWebPage(Command::SendErrorReport), asker);
    if (choice == Update) Service<Updates>().CheckForUpdatesNow(owner);
    // Any user can have written that path, so it is for the installation to check the file before it runs.
    if (choice == GoBack) Service<Installation>().RestorePreviousVersion(owner, installer);
}

}  // namespace

bool IsBetaBuild(double version, TimeValue buildTime, TimeValue now) {
    if (version < 1) return true;
    // An early version is tried for longer.
    const int days = version < 2 ? 14 : version < 3 ? 7 : 3;
    // Three days are added to each period: version 1.5 counts as beta for 17 days after the build,
    // 2.5 for 10 and 3.0 for 6. The last second is included, and a clock set before the build time
    // also gives true.
    return now <= buildTime + (3 + days) * SecondsPerDay;
}

bool IsBetaBuild() {
    return IsBetaBuild(ParseDouble(std::wstring_view(ProductVersion)), GetBuildTime(), CurrentTime());
}

// The first submenu must exist already, as the separator and Exit are appended to it. The Help
// popup is completed before it is attached to the bar, and the Beta item comes last.
void AddHelpMenu(HMENU menu) {
    // The recent files come in below this separator.
    AppendMenuW(GetSubMenu(menu, 0), MF_SEPARATOR, CommandId(Command::RecentFilesSeparator), nullptr);
    BuildMenuFromTable(GetSubMenu(menu, 0), FileMenuEnd, SystemKeys);

    PopupMenu help(SystemKeys);
    help.AppendTable(HelpTable);
    // The distributor's page goes directly above the product's own page, which serves as the
    // anchor and so must be in HelpTable. Without a name the menu stays as the table has it.
    if (const WideString name = Distributor::Read().name; !name.empty()) {
        InsertMenuW(help.Handle(), CommandId(Command::ProductPage), MF_BYCOMMAND, CommandId(Command::DistributorPage),
                    Format(L"%s Startpagina", name).c_str());
    }
    // The table holds the item in any case, and it is taken out again when there is nothing left
    // to install.
    if (Service<ProgramSuite>().CountMissingRelatedPrograms() <= 0) {
        DeleteMenu(help.Handle(), CommandId(Command::InstallExtras), MF_BYCOMMAND);
    }
    // Ownership passes to the menu bar here: Windows destroys a popup together with the menu it is
    // attached to, so the wrapper has to let go of its handle or it would be destroyed twice.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(std::move(help).Release().release()), L"&Help");
    if (IsBetaBuild()) AppendMenuW(menu, MF_STRING | MF_RIGHTJUSTIFY, CommandId(Command::Beta), L"Beta");
}

// Compares with the number inserted and not with the size of the table, so an entry that found no
// place in the menu is not held. A state that was never filled has inserted at 0 and holds
// nothing.
bool TutorialMenuState::Holds(CommandId id) const {
    const int index = CommandIndex(static_cast<Command>(int{id}), Command::VideoTutorials);
    return index >= 0 && index < inserted;
}

// Each item goes directly above its anchor, so entries that share the anchor About keep their
// table order. With the present table this gives "Videotutorials" above "Technische
// Ondersteuning", and one separator above "Over".
void AddTutorialMenu(HMENU menu, std::span<const TutorialMenuEntry> table, TutorialMenuState& state) {
    // Starts afresh, so a state that is used again does not keep the count of an earlier menu.
    state = {table, 0};
    // The system appends an item whose place it cannot find.
    const auto insertBefore = [menu](Command place, UINT kind, Command command, const wchar_t* text) {
        // GetMenuState answers -1 for a missing item. By command it also searches the submenus, as
        // InsertMenuW does, so the anchor may lie in a nested menu.
        return GetMenuState(menu, CommandId(place), MF_BYCOMMAND) != static_cast<UINT>(-1) &&
               InsertMenuW(menu, CommandId(place), MF_BYCOMMAND | kind, CommandId(command), text) != FALSE;
    };
    for (const TutorialMenuEntry& entry : table) {
        const Command command = CommandAt(Command::VideoTutorials, state.inserted);
        // Three cases: null text is the fixed item above SupportPage, an empty text is a separator
        // above About, and any other text is an ordinary item above About.
        const bool inserted =
            entry.text ? insertBefore(Command::About, *entry.text ? MF_STRING : MF_SEPARATOR, command, entry.text)
                       : insertBefore(Command::SupportPage, MF_STRING, command, L"Videotutorials");
        // Stops instead of skipping. The count doubles as the table index and the command offset,
        // so going on after a gap would tie later commands to the wrong entries.
        if (!inserted) break;
        ++state.inserted;
    }
    // Added after the loop, so it falls between the last inserted entry and About. It has the
    // command None and is not counted in the state.
    if (state.inserted > 0) insertBefore(Command::About, MF_SEPARATOR, Command::None, nullptr);
}

bool HandleTutorialCommand(HWND owner, CommandId id, const TutorialMenuState& state) {
    // This test also keeps the index below within the table, since inserted cannot exceed its
    // size.
    if (!state.Holds(id)) return false;
    const TutorialMenuEntry& entry = state.table[CommandIndex(static_cast<Command>(int{id}), Command::VideoTutorials)];
    if (!entry.page || !*entry.page) return false;
    const WebPageUrl url = MakeWebPageUrl(entry.page);
    return OpenWebPage(owner, url.host, url.path);
}

void AddWindowHelpMenu(HMENU menu, TutorialMenuState& tutorials) {
    BuildMenuFromTable(GetSubMenu(menu, 0), WindowFileMenuEnd, WindowKeys);
    PopupMenu help(WindowKeys);
    help.AppendTable(WindowHelpTable);
    if (Service<ProgramSuite>().CountMissingRelatedPrograms() <= 0) {
        DeleteMenu(help.Handle(), CommandId(Command::InstallExtras), MF_BYCOMMAND);
    }
    // Comes after AppendTable, because the tutorials are placed by the SupportPage and About
    // items, which must be there first.
    AddTutorialMenu(help.Handle(), TutorialMenuTable, tutorials);
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(std::move(help).Release().release()), L"&Help");
}

// Checks in turn the tutorials, the Suite command and the items of WindowHelpTable. The result
// tells whether the id belonged here, not whether the action succeeded: a tutorial whose page
// could not be opened still gives true.
bool RunWindowHelpCommand(Window& window, CommandId id, const TutorialMenuState& tutorials) {
    if (tutorials.Holds(id)) {
        static_cast<void>(HandleTutorialCommand(window.Handle(), id, tutorials));
        return true;
    }
    const auto command = static_cast<Command>(static_cast<int>(id));
    if (command == Command::Suite) {
        // The Suite button of the window's toolbar.
        Service<ProgramSuite>().ShowSuiteDialog(window.Handle());
        return true;
    }
    // The test on the text keeps separators out, whose id would otherwise count as an offered
    // command.
    const bool offered = std::ranges::any_of(
        WindowHelpTable, [id](const MenuRecord& item) { return item.id == id && item.text != nullptr; });
    // Exit and Beta are let through by name, as they are not in WindowHelpTable. A command such as
    // FaqPage has a row in WebPages but no item in this menu, so it is refused here.
    if (!offered && command != Command::Exit && command != Command::Beta) return false;
    switch (command) {
        case Command::HelpContents:
            window.OnHelp();
            break;
        case Command::Exit:
            // Exit becomes IDCANCEL, the id that Windows dialogs also use for Escape, so the
            // window needs only one way to close.
            window.Post(WM_COMMAND, IDCANCEL);
            break;
        case Command::InstallExtras:
            Service<ProgramSuite>().InstallRelatedPrograms(window.Handle());
            break;
        case Command::About:
            ShowAboutDialog(window.Handle());
            break;
        case Command::Beta:
            ShowBetaDialog(window.Handle(), Asker::OtherWindow);
            break;
        // What remains are the commands that only open a page. They go out as OtherWindow, which
        // leaves "appbits" out of the report and the language out of a suggestion.
        default:
            if (const WebPage* page = FindWebPage(command)) Open(window.Handle(), *page, Asker::OtherWindow);
            break;
    }
    return true;
}

void AddHelpCommands(MainScoreWindow& window) {
    CommandTable& commands = window.Commands();
    // The handler outlives the loop and keeps a reference to the table row, not to a copy. That
    // works because the loop variable is itself a reference into a constant with static lifetime;
    // taking the rows by value would leave it dangling. The window must likewise outlive its
    // handlers.
    for (const WebPage& page : WebPages) commands.Add(page.command, [&] { Open(window, page); });
    for (const auto& topic : Topics) commands.Add(topic.first, [&] { OpenHelpTopic(topic.second); });
    commands.Add(Command::DistributorPage, [&] {
        // Only an address that is missing is told of; a browser that fails to open it is not.
        const WideString url = Distributor::Read().url;
        url.empty() ? ShowUnavailable(window, L"Deze webpagina") : static_cast<void>(OpenWithShell(url));
    });
    // The toolbar, the start page and the hints' banner send the first of them too.
    commands.AddRun(Command::VideoTutorials,
                    CommandAt(Command::VideoTutorials, static_cast<int>(std::size(TutorialMenuTable)) - 1),
                    [&](int index) {
                        // The run gives the offset from VideoTutorials, which is turned back into
                        // a command here. The window's state then decides whether that entry is in
                        // the menu.
                        const Command command = CommandAt(Command::VideoTutorials, index);
                        static_cast<void>(HandleTutorialCommand(window, command, window.Tutorials()));
                    });
    commands.Add(Command::Newsletter, [&] {
        const WideString address = NewsletterAddress();
        address.empty() ? ShowUnavailable(window, L"Deze webpagina") : static_cast<void>(OpenWithShell(address));
    });
    commands.Add(Command::Beta, [&] { ShowBetaDialog(window.Handle(), Asker::MainWindow); });
    commands.Add(Command::About, [&] { ShowAboutDialog(window); });
}

}  // namespace varnelo
