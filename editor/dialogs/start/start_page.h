#pragma once

#include <optional>

#include "editor/dialogs/start/start_elements.h"
#include "editor/vocabulary/command.h"
#include "vesk/window/elements/element_host.h"
#include "vesk/window/elements/scroll_view.h"

namespace varnelo {

/// What the start screen shows: files at the left, ways to start in the middle and help at the right. A narrow page
/// drops the files, and then the help. Most entries have their command as their id; the others, and the decorations,
/// have ids of the page's own, which the panel turns into commands or leaves alone.
class StartPage {
public:
    /// The page's own ids. The decorations that have none of their own share one.
    enum Id {
        TitleId = 2001,
        FilesHeadingId = 2002,
        SeparatorId = 2003,
        OpenOtherId = 2004,
        TutorialsHeadingId = 2007,
        DontShowAgainId = 2011,
        HelpHeadingId = 2012,
        HelpLinkId = 2013,
        DecorationId = 2014,
        FilesColumnId = 2016,
        TilesColumnId = 2017,
        HelpColumnId = 2018,
        HelpPictureId = 2019,
        TutorialsPictureId = 2020,
        FirstRecentFileId = 3000,
        ControlId = 13000,
        FirstTutorialPictureId = 13001,
    };

    /// Every recent file is listed, but only so many of them open.
    static constexpr int MaxRecentFiles = 10;

    /// How much larger than usual the page's window was when the page was made, across and down, each between 0.75
    /// and 2.5.
    struct SizeFactors {
        float across;
        float down;
    };

    StartPage(Window& owner, const StringList& recentFiles);

    /// The command of the tutorial that a picture shows; none for an id that is no tutorial picture.
    static std::optional<Command> TutorialOfPicture(ItemId id);

    void LayOut(const ItemRect& area);
    PaintedElementHost& Elements() { return host_; }
    PaintedCheckBox& DontShowAgainBox() { return *dontShowAgain_; }
    void DisableRecentFiles();

private:
    /// An element of a column and its height in dialog units.
    struct Row {
        PaintedElement* element;
        float height;
    };
    struct Tutorial {
        PaintedElement* picture;
        PaintedElement* link;
    };

    void AddFiles(const StringList& recentFiles);
    void AddTiles();
    void AddHelp();
    void AddTutorials();
    template <class Element, class... Arguments>
    Element& AddText(ElementContainer& column, ItemId id, std::wstring_view face, float size, Arguments&&... arguments);
    PaintedLabel& AddHeading(ElementContainer& column, ItemId id, const WideString& text, Color colour);
    StartButton& AddFileRow(ItemId id, const WideString& text, const WideString& tooltip);
    PaintedLink& AddLink(ItemId id, const WideString& text);

    // Each takes its column's width and answers the height that it needs, in pixels.
    float LayOutFiles(float width);
    float LayOutTiles(float width);
    float LayOutHelp(float width, int tutorialsAcross);
    float LayOutTutorials(RectF area, int across);
    enum class Reach { Buttons, None };
    float Stack(const std::vector<Row>& rows, float left, float right, float top, Reach reach = Reach::Buttons);
    void PinToBottom(float height);

    float Columns(float count) { return host_.CharWidthsToPixels(count); }
    float Lines(float count) { return host_.CharHeightsToPixels(count); }
    float Units(float count);
    /// The page is never lower than the tiles with room for a tutorial picture and the right column's headings.
    float LeastHeight();

    PaintedElementHost host_;
    PaintedScrollView* view_ = nullptr;
    SizeFactors factors_;

    ElementContainer* files_ = nullptr;
    PaintedElement* filesGround_ = nullptr;
    std::vector<Row> fileRows_;
    PaintedCheckBox* dontShowAgain_ = nullptr;

    ElementContainer* tiles_ = nullptr;
    std::vector<Row> tileRows_;

    ElementContainer* help_ = nullptr;
    PaintedElement* helpPicture_ = nullptr;
    std::vector<Row> helpRows_;
    PaintedElement* tutorialsPicture_ = nullptr;
    PaintedElement* tutorialsHeading_ = nullptr;
    std::vector<Tutorial> tutorials_;
    PaintedElement* moreTutorials_ = nullptr;
};

}  // namespace varnelo
