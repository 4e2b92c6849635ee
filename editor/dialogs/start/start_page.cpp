/*
 * Builds the start screen and lays it out in up to three columns: files, new score tiles and help
 * with tutorials. The constructor creates every element once and records them, in order, in row
 * lists that hold an element and its height. LayOut then works from those lists whenever it is
 * given an area, showing, hiding and placing elements without making new ones. Sizes are held in
 * average characters or dialog units and turned into pixels during layout, some of them scaled by
 * factors_, which the constructor takes from the owner window.
 */
#include "editor/dialogs/start/start_page.h"

#include "editor/vocabulary/command.h"
#include "pictures/app.h"
#include "pictures/wizard.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/graphics/picture.h"
#include "vesk/window/window.h"

namespace varnelo {
namespace {

constexpr std::wstring_view PlainFace = L"Segoe UI";
constexpr std::wstring_view LightFace = L"Segoe UI Light";
constexpr std::wstring_view StrongFace = L"Segoe UI Semibold";

constexpr Color TileColour{228, 233, 242};
// Serves only as the source of the two schemes below that are drawn on a light ground; no button
// is given it directly.
constexpr StartButtonColours OnWhite{colors::Black, TileColour, {180, 202, 242}};
/// A tile is white at rest, and its description grey.
constexpr StartButtonColours TileColours{
    OnWhite.text, OnWhite.hovered, OnWhite.pressed, colors::White, {128, 128, 128}};
// Has no ground, so a file row at rest paints no face and the column's own colour shows. Its
// pressed colour also draws the separator line.
constexpr StartButtonColours OnPageColour{colors::White, {62, 106, 172}, {85, 115, 175}};
/// The right column's entries are black, as its texts are.
constexpr StartButtonColours AsLink{colors::Black, OnWhite.hovered, OnWhite.pressed};

// Widths, in average characters; those marked "across" grow with the page's width.
constexpr float ColumnMargin = 4.25f;
constexpr float FilesWidth = 50.25f + 2 * ColumnMargin;
constexpr float TileWidth = 50;            // across
constexpr float TutorialWidth = 32.55f;    // across
constexpr float TutorialLinkExtra = 7.5f;  // beyond a tutorial picture's width
constexpr float TutorialGap = 3.75f;
constexpr float HeadingPictureWidth = 10;
constexpr float HelpTextWidth = 50;
constexpr float ButtonPadding = 1.5f;
// Page widths at which LayOut shows more. Below 115 there are only tiles, from 115 also help, from
// 175.25 also files, and from 200.25 the four tutorials stand in one row.
constexpr float WidthForHelp = 115;
constexpr float WidthForFiles = 175.25f;
constexpr float WidthForFourTutorials = 200.25f;
/// The page is never narrower than this plus its row of tutorials, which takes so much per link and some more.
constexpr float LeastWidthBesideTutorials = 58.75f;
// With two tutorials across, the least page width is 58.75 + 2 * 7.5 + 5.75 = 79.5 characters;
// with four it is 94.5.
constexpr float TutorialRowPerLink = 7.5f;
constexpr float TutorialRowExtra = 5.75f;

// Heights, in average characters; those marked "down" grow with the page's height, "across" with its width.
constexpr float TileHeight = 5.05f;
constexpr float TilesTop = 2.25f;          // across
constexpr float HeadingPictureHeight = 6;  // down
constexpr float TutorialHeight = 8.25f;    // down

// Heights, in dialog units.
constexpr float TopMargin = 18;
constexpr float TitleMargin = 10;
constexpr float BottomMargin = 10;
constexpr float CheckBoxHeight = 14;
constexpr float LinkHeight = 15;
constexpr float UnitsPerLine = 8;
constexpr float HelpHeadingHeight = 20;
constexpr float TutorialsHeadingHeight = 24;
constexpr float PageExtraHeight = 42;

// The command doubles as the id of the tile's element.
struct NewScoreItem {
    Command command;
    const wchar_t* title;
    const wchar_t* description;
    Picture picture;
    /// While the tile is lit, in the first picture's place.
    Picture hotPicture;
};

// The order here is the order of the tiles from top to bottom. Each entry adds a row to tileRows_,
// and so 5.05 lines to the page's least height.
constexpr NewScoreItem NewScoreItems[] = {
    {Command::NewScore, L"Partituurwizard", L"Eenvoudige nieuwe gids voor het instellen van partituren",
     picture::StartWizard, picture::NewWizard},
    {Command::NewTrebleScore, L"Nieuwe Partituur", L"Nieuwe Lege Hoge Toon Partituur", picture::StartBlankScore,
     picture::NewBlank},
    {Command::Open, L"Open Partituur", L"Open een bestaande partituur vanaf schijf", picture::StartOpenScore,
     picture::OpenScore},
    {Command::OpenAllExamples, L"Open Voorbeeld", L"Open voorbeeldpartituren", picture::StartExamples,
     picture::StartExamplesLit}};

// Shown only when there are no recent files. An entry has no command of its own: its position is
// counted on from Command::FirstExample, so moving an entry changes the command it gets.
struct ExampleProject {
    const wchar_t* text;
    const wchar_t* tooltip;
};

/// In the order of their commands.
constexpr ExampleProject ExampleProjects[] = {
    {L"Hoge Tonen: Dans van de Suikerboonfee", L"Open voorbeeld trebleproject"},
    {L"Partituren: Greensleeves (What Child is This)", L"Open voorbeeld tabulatuurproject"},
    {L"Drumstel: Grooving", L"Open voorbeeld drumkitproject"}};

struct TutorialLink {
    Command command;
    const wchar_t* text;
    Picture picture;
};

constexpr TutorialLink TutorialLinks[] = {
    {Command::TutorialStart, L"Aan de slag met Varnelo", picture::TutorialStart},
    {Command::TutorialPlacing, L"Akkoorden Plaatsen", picture::TutorialChords},
    {Command::TutorialTranscribe, L"Hoe gebruik je Zavizavudizezoriz", picture::TutorialTranscribe},
    {Command::TutorialPlugins, L"VSTi Gebruiken", picture::TutorialPlugins}};

/// In two rows of two the last two tutorials come again as a row of their own, whose links have these commands.
constexpr Command SecondRowLinks[] = {Command::TutorialTranscribeLink, Command::TutorialPluginsLink};
// This plus the length of SecondRowLinks must equal the length of TutorialLinks, here 2 + 2 = 4.
// AddTutorials and TutorialOfPicture index TutorialLinks from this offset, and a longer second row
// would read past its end.
constexpr int FirstRowLength = 2;

void Place(PaintedElement& element, float x, float y, float width, float height) {
    element.SetBounds(RectF::FromSize(std::round(x), std::round(y), std::round(width), std::round(height)));
}

/// How the page's window, as it is made, compares with one of 230.33 by 44.23 average characters.
StartPage::SizeFactors FactorsFor(const NativeWindow& window) {
    constexpr float UsualWidth = 230.33f;
    constexpr float UsualHeight = 44.23f;
    const ItemRect area = window.ClientRect();
    const auto factor = [](int length, int usual) {
        // A window half the usual width gives 0.75, not 0.5, so the scaled parts stay legible and
        // the page scrolls or drops columns instead. The lower bound of 1 on the divisor prevents
        // a division by zero.
        return std::clamp(static_cast<float>(length) / static_cast<float>(std::max(usual, 1)), 0.75f, 2.5f);
    };
    return {factor(area.width, window.ColumnsToPixels(UsualWidth)),
            factor(area.height, window.LinesToPixels(UsualHeight))};
}

}  // namespace

// The host must exist before the view is added to it, and the three columns before the Add methods
// fill them. The factors are taken once here, and LayOut does not renew them when the area
// changes.
StartPage::StartPage(Window& owner, const StringList& recentFiles) : factors_(FactorsFor(owner)) {
    host_.Create(owner, ControlId);
    view_ = &host_.Add<PaintedScrollView>(DecorationId);
    files_ = &view_->Content().Add<ElementContainer>(FilesColumnId);
    tiles_ = &view_->Content().Add<ElementContainer>(TilesColumnId);
    help_ = &view_->Content().Add<ElementContainer>(HelpColumnId);
    AddFiles(recentFiles);
    AddTiles();
    AddHelp();
    AddTutorials();
}

// Relies on AddTutorials numbering the pictures in sequence: offsets 0 to 3 are the four
// tutorials, 4 and 5 the repeated last two. Offset 5 gives TutorialLinks[2 + 5 - 4], the fourth
// tutorial. The repeated pictures yield the tutorial's own command, not the one in SecondRowLinks.
// Any other id gives no command.
std::optional<Command> StartPage::TutorialOfPicture(ItemId id) {
    const int index = id - FirstTutorialPictureId;
    constexpr int Count = std::ssize(TutorialLinks);
    if (index >= 0 && index < Count) return TutorialLinks[index].command;
    if (index >= Count && index < Count + std::ssize(SecondRowLinks))
        return TutorialLinks[FirstRowLength + index - Count].command;
    return std::nullopt;
}

// Eight dialog units make one line of text, so Units(20) is two and a half lines.
float StartPage::Units(float count) {
    return Lines(count / UnitsPerLine);
}

// The height below which the page is not squeezed, whatever the columns need. With both factors at
// 1 and four tiles it is 2.25 + 20.2 lines for the tiles, 42 / 8 = 5.25 extra and 14.25 for the
// pictures, about 41.95 lines. It counts tileRows_, so it is meaningful only after AddTiles.
float StartPage::LeastHeight() {
    const auto tiles = static_cast<float>(tileRows_.size());
    return Lines(TilesTop * factors_.across + TileHeight * tiles) + Units(PageExtraHeight) +
           Lines((HeadingPictureHeight + TutorialHeight) * factors_.down);
}

// Takes the font size in dialog units and converts it to pixels, so text grows in step with the
// rows that hold it. The remaining arguments go to the element's constructor.
template <class Element, class... Arguments>
Element& StartPage::AddText(ElementContainer& column, ItemId id, std::wstring_view face, float size,
                            Arguments&&... arguments) {
    Element& element = column.Add<Element>(id, std::forward<Arguments>(arguments)...);
    element.SetFont({face, Units(size), FontSizeUnit::Pixels});
    return element;
}

PaintedLabel& StartPage::AddHeading(ElementContainer& column, ItemId id, const WideString& text, Color colour) {
    auto& heading = AddText<PaintedLabel>(column, id, LightFace, 11, text);
    heading.SetTextColor(colour);
    heading.SetTextFormat({.vAlign = TextAlign::Centre, .wrap = false});
    heading.SetSmoothText(true);
    return heading;
}

StartButton& StartPage::AddFileRow(ItemId id, const WideString& text, const WideString& tooltip) {
    auto& row = AddText<StartButton>(*files_, id, PlainFace, 8, text, OnPageColour);
    row.SetTooltip(tooltip);
    // The row list keeps a pointer, so an element must not be removed from its column while its
    // row remains here.
    fileRows_.push_back({&row, 16});
    return row;
}

PaintedLink& StartPage::AddLink(ItemId id, const WideString& text) {
    auto& link = AddText<PaintedLink>(*help_, id, PlainFace, 8, text);
    link.SetTextColor(AsLink.text);
    link.SetHoverColor(StartPageColour);
    return link;
}

// Appends to fileRows_ from top to bottom, which is the order Stack places them in. Without recent
// files the list holds the example projects instead, under another heading and with another text
// on the open button.
void StartPage::AddFiles(const StringList& recentFiles) {
    filesGround_ = &files_->Add<PaintedRect>(DecorationId, StartPageColour);
    auto& title = AddText<PaintedLabel>(*files_, TitleId, PlainFace, 17, ProductName);
    title.SetTextColor(colors::White);
    title.SetSmoothText(true);
    fileRows_.push_back({&title, 28});

    const bool hasRecent = !recentFiles.empty();
    fileRows_.push_back(
        {&AddHeading(*files_, FilesHeadingId, hasRecent ? L"Recent" : L"Voorbeeldprojecten", colors::White), 20});
    for (int index = 0; index < std::ssize(recentFiles); ++index) {
        // The row shows just the file name; the tooltip carries the whole entry. Ids run on
        // without gaps, which DisableRecentFiles depends on.
        AddFileRow(FirstRecentFileId + index, GetFileNamePart(recentFiles[index]), recentFiles[index]);
    }
    for (int index = 0; !hasRecent && index < std::ssize(ExampleProjects); ++index) {
        AddFileRow(CommandAt(Command::FirstExample, index), ExampleProjects[index].text,
                   ExampleProjects[index].tooltip);
    }

    fileRows_.push_back({&files_->Add<PaintedLine>(SeparatorId, OnPageColour.pressed), 18});
    const wchar_t* openText = hasRecent ? L"Open andere bestanden..." : L"Open een bestand...";
    fileRows_.push_back(
        {&AddText<StartButton>(*files_, OpenOtherId, StrongFace, 9, openText, OnPageColour, picture::StartOpenFile),
         20});

    // Left out of fileRows_ on purpose of layout: PinToBottom keeps it at the foot of the column,
    // however tall the page becomes.
    dontShowAgain_ = &AddText<StartCheckBox>(*files_, DontShowAgainId, StrongFace, 7, L"Niet meer weergeven");
    dontShowAgain_->SetTooltip(
        L"Als u deze optie selecteert, zal Varnelo dit startscherm in de toekomst niet meer tonen.");
}

void StartPage::AddTiles() {
    for (const NewScoreItem& item : NewScoreItems) {
        auto& tile = AddText<StartButton>(*tiles_, item.command, PlainFace, 8, item.title, TileColours, item.picture,
                                          item.description);
        tile.SetHotPicture(item.hotPicture);
        // Row heights are in dialog units but TileHeight is in lines, so it becomes 5.05 * 8 =
        // 40.4 here and Stack's call to Units turns it back into 5.05 lines.
        tileRows_.push_back({&tile, TileHeight * UnitsPerLine});
    }
}

void StartPage::AddHelp() {
    helpPicture_ = &help_->Add<PaintedPicture>(HelpPictureId, picture::StartHelp);
    // A braced list is evaluated from left to right, so the heading and links are also added to
    // the column in this order.
    helpRows_ = {{&AddHeading(*help_, HelpHeadingId, L"Help", colors::Black), HelpHeadingHeight},
                 {&AddLink(HelpLinkId, L"Online Hulphandboek"), LinkHeight},
                 {&AddLink(Command::Forum, L"Communityforum"), LinkHeight},
                 {&AddLink(Command::Faq, L"FAQ-pagina"), LinkHeight}};
}

// Fills tutorials_ with the four tutorials first and the repeated two after them. LayOutTutorials
// picks its entries by these positions and TutorialOfPicture decodes the picture ids by them, so
// all three must change together.
void StartPage::AddTutorials() {
    tutorialsPicture_ = &help_->Add<PaintedPicture>(TutorialsPictureId, picture::StartTutorials);
    tutorialsHeading_ = &AddHeading(*help_, TutorialsHeadingId, L"Videotutorials", colors::Black);
    // Each picture has an id of its own; the panel turns it into its tutorial's command.
    int pictureId = FirstTutorialPictureId;
    for (const TutorialLink& tutorial : TutorialLinks) {
        auto& picture = help_->Add<PaintedPicture>(pictureId++, tutorial.picture);
        picture.SetHandCursor(true);
        tutorials_.push_back({&picture, &AddLink(tutorial.command, tutorial.text)});
    }
    for (int index = 0; index < std::ssize(SecondRowLinks); ++index) {
        const TutorialLink& tutorial = TutorialLinks[FirstRowLength + index];
        auto& picture = help_->Add<PaintedPicture>(pictureId++, tutorial.picture);
        picture.SetHandCursor(true);
        tutorials_.push_back({&picture, &AddLink(SecondRowLinks[index], tutorial.text)});
    }
    auto& more = AddText<StartButton>(*help_, Command::VideoTutorials, PlainFace, 8, L"Meer Videotutorials...", AsLink,
                                      picture::StartMoreVideos);
    // Lit, it keeps its picture.
    more.SetHotPicture(picture::StartMoreVideos);
    moreTutorials_ = &more;
}

// Walks the consecutive ids until one is not found. With no recent files it ends at once, and the
// example rows stay enabled.
void StartPage::DisableRecentFiles() {
    for (int index = 0; PaintedElement* entry = files_->FindById(FirstRecentFileId + index); ++index) {
        entry->SetEnabled(false);
    }
}

void StartPage::LayOut(const ItemRect& area) {
    const auto height = static_cast<float>(area.height);
    const auto fullWidth = static_cast<float>(area.width);
    Place(host_, static_cast<float>(area.x), static_cast<float>(area.y), fullWidth, height);
    // Visibility and the number of tutorials across are decided from the full width, before any
    // scroll bar is taken off. The second pass below keeps them, so a scroll bar cannot make a
    // column vanish and thereby become needless.
    files_->SetVisible(fullWidth >= Columns(WidthForFiles));
    help_->SetVisible(fullWidth >= Columns(WidthForHelp));

    const int across = fullWidth >= Columns(WidthForFourTutorials) ? 4 : 2;
    const float leastWidth =
        Columns(LeastWidthBesideTutorials + TutorialRowPerLink * static_cast<float>(across) + TutorialRowExtra);
    const auto layOutColumns = [&](float shownWidth) {
        // In a narrower view the columns still get the least width, so the page is then wider than
        // what is shown.
        const float width = std::max(shownWidth, std::ceil(leastWidth));
        const float filesWidth = files_->IsVisible() ? std::round(Columns(FilesWidth)) : 0;
        const float wantedTiles = Columns(TileWidth * factors_.across + 2 * ColumnMargin);
        // Tiles take at most half of what the files leave. At 230.33 characters and a factor of 1
        // the files take 58.75, the tiles their wanted 58.5 and help the remaining 113.08.
        // Rounding each width before the next is derived makes the columns meet on whole pixels.
        const float tilesWidth =
            std::round(help_->IsVisible() ? std::min(wantedTiles, (width - filesWidth) / 2) : width);
        const float helpWidth = width - filesWidth - tilesWidth;

        // Contents are laid out before their columns, in coordinates that start at each column's
        // own corner, because the common height is known only once every visible column has
        // reported its own.
        float needed = std::max({height, LeastHeight(), LayOutTiles(tilesWidth)});
        if (files_->IsVisible()) needed = std::max(needed, LayOutFiles(filesWidth));
        if (help_->IsVisible()) needed = std::max(needed, LayOutHelp(helpWidth, across));
        Place(*files_, 0, 0, filesWidth, needed);
        Place(*tiles_, filesWidth, 0, tilesWidth, needed);
        Place(*help_, filesWidth + tilesWidth, 0, helpWidth, needed);
        // Must follow the placing of files_, whose bounds it reads for the coloured ground.
        PinToBottom(needed);
        return needed;
    };
    // When the page is taller than the view, a vertical scroll bar takes some width, so everything
    // is laid out again in what remains.
    if (layOutColumns(fullWidth) > height)
        layOutColumns(fullWidth - std::ceil(Columns(PaintedScrollBar::ThicknessColumns)));
    // Comes last, so that the scroll bars are worked out from the columns' final bounds.
    view_->SetBounds(host_.LocalBounds());
    view_->UpdateScrollBars();
}

// Places the rows under one another and returns the bottom of the last, or top itself for an empty
// list. A button is widened by 1.5 characters on both sides, the same figure by which
// StartButton::PaintElement insets its contents; if one changes without the other, button texts no
// longer line up with the labels.
float StartPage::Stack(const std::vector<Row>& rows, float left, float right, float top, Reach reach) {
    for (const Row& row : rows) {
        // Among texts a button's text lines up with the others, so its face reaches further.
        const bool reaches = reach == Reach::Buttons && dynamic_cast<StartButton*>(row.element);
        const float extra = reaches ? Columns(ButtonPadding) : 0;
        Place(*row.element, left - extra, top, right - left + 2 * extra, Units(row.height));
        top += Units(row.height);
    }
    return top;
}

// The added 34 units are a margin of 10, the check box's 14 and a margin of 10 below it. With no
// recent files the rows end at 10 + 28 + 20 + 3 * 16 + 18 + 20 = 144 units, so the column asks for
// 178, or 22.25 lines.
float StartPage::LayOutFiles(float width) {
    const float bottom = Stack(fileRows_, Columns(ColumnMargin), width - Columns(ColumnMargin), Units(TitleMargin));
    return bottom + Units(CheckBoxHeight + 2 * BottomMargin);
}

float StartPage::LayOutTiles(float width) {
    // The tiles stand alone, each as wide as its column less the margins.
    return Stack(tileRows_, Columns(ColumnMargin), width - Columns(ColumnMargin), Lines(TilesTop * factors_.across),
                 Reach::None) +
           Units(BottomMargin);
}

float StartPage::LayOutHelp(float width, int tutorialsAcross) {
    constexpr float BlockGap = 12;
    const float left = Columns(ColumnMargin);
    const float right = width - left;
    const float pictureWidth = Columns(HeadingPictureWidth);
    const float pictureHeight = Lines(HeadingPictureHeight * factors_.down);
    const float textLeft = left + pictureWidth + Columns(2);
    const float textRight = std::min(right, textLeft + Columns(HelpTextWidth));

    Place(*helpPicture_, left, Units(TopMargin), pictureWidth, pictureHeight);
    // The tutorials begin under whichever is taller, the help rows or the picture. The rows take
    // 20 + 3 * 15 = 65 units; the picture takes 48 at a factor of 1 and 96 at a factor of 2, where
    // it decides.
    float top = std::max(Stack(helpRows_, textLeft, textRight, Units(TopMargin)), Units(TopMargin) + pictureHeight) +
                Units(BlockGap);
    Place(*tutorialsPicture_, left, top, pictureWidth, pictureHeight);
    // Centres the heading on the height of the picture beside it.
    Place(*tutorialsHeading_, textLeft, top + (pictureHeight - Units(TutorialsHeadingHeight)) / 2, textRight - textLeft,
          Units(TutorialsHeadingHeight));
    // The bottom of 0 is a filler: LayOutTutorials uses only the left, top and right of the area
    // and returns the bottom it reached.
    top = LayOutTutorials({left, top + pictureHeight + Units(BottomMargin), right, 0}, tutorialsAcross);
    return Stack({{moreTutorials_, LinkHeight}}, left, std::min(right, left + Columns(TutorialWidth * factors_.across)),
                 top) +
           Units(BottomMargin);
}

float StartPage::LayOutTutorials(RectF area, int across) {
    constexpr float CaptionGap = 4;
    constexpr float CaptionHeight = 26;  // Two lines.
    const float gap = Columns(TutorialGap);
    const auto count = static_cast<float>(across);
    // Where the column is too narrow for the full size, the pictures shrink and keep their shape.
    const float fullWidth = Columns(TutorialWidth * factors_.across);
    // Two across in 60 characters leave (60 - 3.75) / 2 = 28.125 each, less than the full 32.55 at
    // a factor of 1. The height below shrinks by the same ratio, from 8.25 to about 7.13 lines.
    const float width = std::min(fullWidth, (area.Width() - gap * (count - 1)) / count);
    const float height = Lines(TutorialHeight * factors_.down) * width / fullWidth;
    const float linkWidth = width + Columns(TutorialLinkExtra);

    const int firstRowCount = std::ssize(TutorialLinks);
    float bottom = area.top;
    // Counts only the shown entries, unlike index. With two across, entries 0, 1, 4 and 5 are
    // shown, and entry 4 gets place 2: first column, second row.
    int place = 0;
    for (int index = 0; index < std::ssize(tutorials_); ++index) {
        // One row of four, or the first two over the second row.
        const bool shown =
            across >= firstRowCount ? index < firstRowCount : index < FirstRowLength || index >= firstRowCount;
        tutorials_[index].picture->SetVisible(shown);
        tutorials_[index].link->SetVisible(shown);
        if (!shown) continue;
        const float x = area.left + (width + gap) * static_cast<float>(place % across);
        const float y = area.top + (height + Units(CaptionGap + CaptionHeight)) * static_cast<float>(place / across);
        ++place;
        Place(*tutorials_[index].picture, x, y, width, height);
        // A caption may be wider than its picture, but is cut off at the right edge of the column.
        Place(*tutorials_[index].link, x, y + height + Units(CaptionGap), std::min(linkWidth, area.right - x),
              Units(CaptionHeight));
        // The last shown entry lies in the lowest row, so its caption's bottom is that of the
        // whole block.
        bottom = tutorials_[index].link->Bounds().bottom;
    }
    return bottom;
}

// Needs the final page height. The check box starts 24 units above it, which leaves the margin of
// 10 below the box that LayOutFiles has reserved.
void StartPage::PinToBottom(float height) {
    const float margin = Columns(ColumnMargin);
    filesGround_->SetBounds(files_->LocalBounds());
    Place(*dontShowAgain_, margin, height - Units(BottomMargin + CheckBoxHeight), Columns(TutorialWidth),
          Units(CheckBoxHeight));
}

}  // namespace varnelo
