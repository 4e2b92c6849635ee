/*
 * Builds the context and radial menus of a small score, finds items by their Dutch texts, and
 * checks what they offer and what choosing them does to the score and its undo history. A test
 * writes music, adds marks, calls Refresh, and passes layouts, notes or bars to the fixture's
 * helpers, whose items Choose then runs. Items are looked up by path, except where Listing
 * compares exact order and ticks. The tests share one commands object, so an option changed in one
 * test carries over to the next unless put back. Menus are built again after an edit, since ticks
 * show the state at building time.
 */
#include "editor/commands/menus/context_menus.h"
#include "editor/undo/actions/line_actions.h"
#include "editor/undo/actions/note_actions.h"
#include "score/format/score_file.h"
#include "tests/fixtures/editor/view/view_fixture.h"

namespace varnelo {
namespace {

// One instance for the whole test process, made on the first call. Its options outlive the view
// and score of a single test.
EditingCommands& Commands() {
    static EditingCommands commands;
    return commands;
}

/// The item at a path of texts such as "Gitaar>Hammer-on", ignoring the shortcut after a tab; null when none.
const MenuItem* Find(const MenuItems& items, std::wstring_view path) {
    // With no '>' left, slash is npos and substr takes the whole path. For "Gitaar>Hammer-on"
    // slash is 6: this level looks for "Gitaar", and the call on its submenu looks for
    // "Hammer-on".
    const size_t slash = path.find(L'>');
    const std::wstring_view text = path.substr(0, slash);
    for (const MenuItem& item : items) {
        if (std::wstring_view(item.text).substr(0, item.text.find(L'\t')) != text) continue;
        // The first match decides: when its submenu lacks the rest of the path the result is null,
        // and a later item with the same text is not tried. The pointer reaches into the caller's
        // items, so they must outlive it.
        return slash == std::wstring_view::npos ? &item : Find(item.submenu, path.substr(slash + 1));
    }
    return nullptr;
}

/// The items that act when chosen, as paths of texts, leaving out what opens a dialog: "Bewerk..." and the keys, which
/// ask about the notes that follow.
void CollectLeaves(const MenuItems& items, const std::wstring& prefix, std::vector<std::wstring>& paths) {
    for (const MenuItem& item : items) {
        const std::wstring text(std::wstring_view(item.text).substr(0, item.text.find(L'\t')));
        // Separators have no text. A disabled item is dropped together with its submenu, so the
        // paths collected suit Choose, which demands an enabled item.
        if (text.empty() || !item.enabled || text.ends_with(L"...") || text == L"Toonsoort") continue;
        if (item.run) {
            paths.push_back(prefix + text);
        } else {
            // An item without run counts as a title: its text joins the prefix, giving
            // "Gitaar>Hammer-on", the form that Find takes apart again.
            CollectLeaves(item.submenu, prefix + text + L">", paths);
        }
    }
}

// Fixture whose helpers build the menu for a layout, a note or a bar. The view and the menu
// builder get the same commands object, so options set through Commands() reach both.
class ContextMenus : public ViewFixture {
protected:
    // Two staves unless a derived fixture says otherwise: the test of similar objects needs the
    // second one, and the staff distance item behaves differently without it.
    explicit ContextMenus(int staffCount = 2) : ViewFixture(staffCount, 4, Commands()) {}

    MenuItems MenuOf(const LayoutObjectList& layout) {
        ElementObject& object = ObjectOf(layout);
        // The target is the object with its staff measure. The selection is left as it is, so a
        // test that needs the object selected must do that first.
        return BuildContextMenu(view, Commands(), {&object, object.GetStaffMeasure(), {}});
    }
    /// A right click selects the note first, and the note items act on the selection.
    MenuItems MenuOf(Note& note) {
        view.GetSelection().SelectSingleNote(note, false);
        return MenuOf(note.headLayout);
    }
    MenuItems MenuOfBar(int bar, int staff = 0) {
        // No object, just the staff measure, as for the bar itself. Bars and staves count from 0.
        return BuildContextMenu(view, Commands(), {nullptr, score->GetStaffMeasureAt(bar, staff), {}});
    }

    /// Runs an item that must be there and enabled.
    void Choose(const MenuItems& items, std::wstring_view path) {
        const MenuItem* item = Find(items, path);
        // A failed ASSERT leaves Choose but not the test that called it, so the lines after a
        // failed choice still run.
        ASSERT_TRUE(item) << WideToUtf8(path);
        ASSERT_TRUE(item->enabled && item->run) << WideToUtf8(path);
        item->run();
        // Idle is awaited here so that callers can look at the score or build the next menu
        // straight away.
        gui::WaitForIdle();
    }
};

TEST_F(ContextMenus, EachObjectOffersTheCommandsThatActOnIt) {
    // The grace note leads to the D, and the triplet is G A B.
    const std::vector<Chord*> chords = Write("C4:4~ C4 g:E4 D4 r | F4:8 G4 A4 B4 C5:2");
    Slur& slur = AddSlur(*chords[2], *chords[4]);
    AddTuplet(*chords[5], *chords[7]);
    TextItem& lyric = AddLyric(*chords[0], L"la");
    Refresh();

    struct Case {
        const char* object;
        MenuItems menu;
        std::vector<const wchar_t*> paths;
    };
    // The menus are built here, in order, before a path is checked. The note, grace note and rest
    // entries change the selection; the entries after them leave the rest selected, so their items
    // must be listed without their object being selected.
    const Case cases[] = {
        {"note",
         MenuOf(chords[0]->notes[0]),
         {L"Knip",
          L"Kopieer",
          L"Plak",
          L"Voorteken",
          L"Duur",
          L"Punten",
          L"Voorslag",
          L"Arpeggio",
          L"Articulaties",
          L"Glissando",
          L"Tremolo",
          L"Gebonden",
          L"Stengel>Omhoog",
          L"Stengel>Wijzig Richting",
          L"Verplaats naar Spraak>Spraak 4",
          L"Wijzig in Rust",
          L"Nootkop>Kruis",
          L"Nootkop>Voeg Haakjes toe",
          L"Nootkop>Dode Noot",
          L"Kommateken/Caesura>Caesura",
          L"Versiering>Dubbelslag",
          L"Gitaar>Vingerzetting",
          L"Gitaar>Hammer-on",
          L"Gitaar>Pull-off",
          L"Gitaar>Gitaarverbuiging>Verbuiging",
          L"Verwijder",
          L"Selecteer Gelijksoortige"}},
        {"grace note",
         MenuOf(chords[2]->GraceAt(0)->notes[0]),
         {L"Voorteken>Kruis", L"Duur", L"Legatoboog", L"Verwijder"}},
        {"rest", MenuOf(chords[3]->notes[0]), {L"Knip", L"Verplaats naar Spraak>Spraak 2"}},
        {"tie", MenuOf(chords[0]->notes[0].tie->layout), {L"Omhoog", L"Omlaag", L"Auto", L"Verwijder"}},
        {"slur", MenuOf(slur.segments[0]), {L"Omhoog", L"Omlaag", L"Auto", L"Verwijder"}},
        {"tuplet",
         MenuOf(chords[5]->GetTuplet()->segments[0]),
         {L"Bewerk...", L"Nummer>Verhouding", L"Haak>Toon", L"Plaatsing>Omlaag"}},
        {"bar",
         MenuOfBar(1),
         {L"Knip",
          L"Kopieer",
          L"Plak",
          L"Verwijder",
          L"Voeg Maat in>Voeg Maat in Vóór",
          L"Voeg Maat in>Voeg Maat toe",
          L"Verwijder Maat",
          L"Sleutels>Bas",
          L"Toonsoort>D Majeur/B Mineur",
          L"Maatsoort>3/4",
          L"Voeg toe/Bewerk Tempo...",
          L"Herhaal een Maat",
          L"Herhaal twee Maten",
          L"Multi-maat Rust...",
          L"Maat Layout>Op Nieuwe Systeem",
          L"Maat Layout>Op Nieuwe Pagina",
          L"Maat Layout>Notenbalk Marges...",
          L"Maat Layout>Notenbalkafstand...",
          L"Maat Layout>Systeemafstand...",
          L"Notenbalk>Splits Notenbalk...",
          L"Notenbalk>Verberg Alle Lege Notenbalken"}},
        {"time signature",
         MenuOf(score->measures[0].timeSignatureLayout),
         {L"Maatsoort>6/8", L"Voeg Maat in>Voeg Maat in Na"}},
        {"bar line",
         MenuOf(score->measures[0].barlineLayout),
         {L"Standaard", L"Dubbele", L"Einde", L"Begin Herhalen", L"Einde Herhalen", L"Dubbele Herhaling"}},
        {"clef", MenuOf(score->GetStaffMeasureAt(0, 0)->clefLayout), {L"Bas", L"Percussie"}},
        {"lyric",
         MenuOf(lyric.layout),
         {L"Bewerk...", L"Tekststijl...", L"Lyriek Verticaal Uitlijnen>Hele Couplet", L"Verwijder Lyriek>Vanaf Hier",
          L"Plak teksten", L"Verwijder"}},
    };
    for (const Case& each : cases) {
        for (const wchar_t* path : each.paths) {
            // Presence is enough here: a disabled item passes, and extra items or another order go
            // unnoticed. Listing serves where extra items and order matter.
            EXPECT_TRUE(Find(each.menu, path)) << each.object << ": " << WideToUtf8(path);
        }
    }
}

/// Every item in order, "-" for a separator, a tick as "*" and a submenu's items after its title and ">".
std::vector<std::wstring> Listing(const MenuItems& items, const std::wstring& prefix = L"") {
    std::vector<std::wstring> lines;
    for (const MenuItem& item : items) {
        // The text is kept whole, so a shortcut after a tab would show up here, unlike in Find.
        // The tick goes in front of the item's own text, and so also into the prefix of its
        // submenu's lines.
        const std::wstring text =
            item.text.empty() ? L"-"
                              : std::wstring(item.checked ? L"*" : L"") + std::wstring(std::wstring_view(item.text));
        lines.push_back(prefix + text);
        // Depth first: a submenu's lines follow its title at once, so the index of a line counts
        // nested lines and separators too.
        for (const std::wstring& line : Listing(item.submenu, prefix + text + L">")) lines.push_back(line);
    }
    return lines;
}

TEST_F(ContextMenus, AShiftSlideAndAHammerOnOrPullOffOfferTheirItemsInOrder) {
    const std::vector<Chord*> chords = Write("C4:4 D4 E4 F4");
    // Both marks come from undoable actions, so the history already holds two steps when the first
    // item is chosen.
    ASSERT_TRUE(view.ExecuteAction(NewCreateShiftSlideAction(*score, chords[0]->notes[0], true)));
    ASSERT_TRUE(view.ExecuteAction(
        NewCreateStringArticulationAction(*score, chords[2]->notes[0], StringArticulationKind::PullOff, true)));
    bool& symbolByDefault = Commands().options.stringArticulationSymbol;
    // The tick on the default item depends on this option, so it gets a known value first.
    // exchange returns the old value, which is put back below.
    const bool savedDefault = std::exchange(symbolByDefault, true);
    Refresh();
    ShiftSlide& slide = *chords[0]->notes[0].GetShiftSlide();
    StringArticulationGroup& arc = *chords[2]->notes[0].GetStringArticulation();

    using Lines = std::vector<std::wstring>;
    EXPECT_EQ(Listing(MenuOf(slide.segments[0])), (Lines{L"*Toon tekstsymbool", L"Stel als Standaard in", L"-",
                                                         L"Verwijder", L"Selecteer Gelijksoortige"}));
    // An automatic side ticks neither way.
    EXPECT_EQ(Listing(MenuOf(arc.segments[0])),
              (Lines{L"Omhoog", L"Omlaag", L"-", L"Hammer-on", L"*Pull-off", L"Toon Tekst",
                     L"Toon Tekst>*Huidig Symbool", L"Toon Tekst>-", L"Toon Tekst>Schakel in voor Alle Symbolen",
                     L"Toon Tekst>Schakel uit voor Alle Symbolen", L"Toon Tekst>-",
                     L"Toon Tekst>*Toon Tekst als Standaard", L"-", L"Verwijder", L"Selecteer Gelijksoortige"}));

    Choose(MenuOf(arc.segments[0]), L"Omlaag");
    // CurrentIndex is the index of the last step done, so this is the name of the step that
    // "Omlaag" just added.
    EXPECT_EQ(view.History().Step(view.History().CurrentIndex()).Name(), L"Stel snaararticulatie in");
    Choose(MenuOf(arc.segments[0]), L"Toon Tekst>Huidig Symbool");
    Choose(MenuOf(arc.segments[0]), L"Toon Tekst>Toon Tekst als Standaard");
    const Lines chosen = Listing(MenuOf(arc.segments[0]));
    // Restored before the checks, and reached even when a Choose fails, so the shared option does
    // not leak into other tests.
    symbolByDefault = savedDefault;
    EXPECT_EQ(chosen[1], L"*Omlaag");
    EXPECT_EQ(chosen[6], L"Toon Tekst>Huidig Symbool");
    EXPECT_EQ(chosen[11], L"Toon Tekst>Toon Tekst als Standaard");
}

TEST_F(ContextMenus, ABendOffersItsEditAndItsRemovalOnly) {
    const std::vector<Chord*> chords = Write("C4:4 D4 E4 F4");
    constexpr BendCurve Full{0, -1, -1, 4, -1, -1, -1, -1, -1, -1, -1, -1, 4};
    Note& note = chords[1]->notes[0];
    // Two notes get a bend, so that a removal that followed the selection would take both and fail
    // the check on the other note.
    ASSERT_TRUE(view.ExecuteAction(NewSetBendInfoAction(*score, note, Full)));
    ASSERT_TRUE(view.ExecuteAction(NewSetBendInfoAction(*score, chords[2]->notes[0], Full)));
    Refresh();
    // Both are selected: the removal takes only the one pointed at.
    view.GetSelection().Select({&ObjectOf(note.pitchBend->layout), &ObjectOf(chords[2]->notes[0].pitchBend->layout)});
    EXPECT_EQ(Listing(MenuOf(note.pitchBend->layout)), (std::vector<std::wstring>{L"Bewerk...", L"-", L"Verwijder"}));

    Choose(MenuOf(note.pitchBend->layout), L"Verwijder");
    EXPECT_FALSE(note.pitchBend);
    EXPECT_TRUE(chords[2]->notes[0].pitchBend);
    EXPECT_EQ(view.History().Step(view.History().CurrentIndex()).Name(), L"Verwijder pitch bend");
}

TEST_F(ContextMenus, AChosenItemIsOneStepThatUndoes) {
    const std::vector<Chord*> chords = Write("C4:4 D4 E4 F4 | G4:1");
    Slur& slur = AddSlur(*chords[0], *chords[2]);
    Refresh();
    // Taken after the setup. Write and AddSlur add no undo steps, as the count of 4 below shows,
    // so four undos must lead back exactly to this text.
    const std::string before = DescribeScore(*score);

    Choose(MenuOf(slur.segments[0]), L"Omlaag");
    Choose(MenuOf(score->measures[0].barlineLayout), L"Dubbele");
    // This overload selects the note first, which the move acts on. The menu counts voices from 1
    // and VoiceIndex from 0, so "Spraak 2" ends up as 1.
    Choose(MenuOf(chords[1]->notes[0]), L"Verplaats naar Spraak>Spraak 2");
    // The music fills bars 0 and 1, so the repeat of two bars goes on bar 2, right after them.
    Choose(MenuOfBar(2), L"Herhaal twee Maten");
    EXPECT_EQ(score->measures[0].barlineStyle, BarlineStyle::Double);
    EXPECT_EQ(chords[1]->VoiceIndex(), 1);
    ASSERT_TRUE(score->GetStaffMeasureAt(2, 0)->GetSimileMark());
    EXPECT_EQ(view.History().Count(), 4);
    EXPECT_TRUE(IsConsistent(*score));
    EXPECT_TRUE(ScreenIsUpToDate());

    for (int step = 0; step < 4; ++step) view.UndoLastAction();
    EXPECT_EQ(DescribeScore(*score), before);
    EXPECT_TRUE(ScreenIsUpToDate());
}

// The same helpers on a score of one staff, for items that depend on the number of staves.
class OneStaffContextMenus : public ContextMenus {
protected:
    OneStaffContextMenus() : ContextMenus(1) {}
};

// With no second staff there is no staff distance to set; the banner points to the system distance.
TEST_F(OneStaffContextMenus, TheStaffDistanceOfASingleStaffOnlyPointsToTheSystemDistance) {
    Write("C4:1");
    Refresh();
    // Choose insists on an enabled item, so the item must stay available with one staff. Running
    // it shows a banner and adds no step.
    Choose(MenuOfBar(1), L"Maat Layout>Notenbalkafstand...");
    EXPECT_EQ(host.banners, StringList{L"Wijzig de afstand tussen regels met het systeemafstand dialoogvenster."});
    EXPECT_EQ(host.bannerTitles, StringList{L"Wijzig Systeemafstand"});
    EXPECT_EQ(view.History().Count(), 0);
}

TEST_F(ContextMenus, SelectSimilarTakesThatKindOnThatStaffOnly) {
    const std::vector<Chord*> upper = Write("C5:4 D5 E5 F5 | G5 A5 B5 C6");
    const std::vector<Chord*> lower = Write("C4:4 D4 E4 F4", 1);
    // Two slurs on one staff in different bars and a third on the other staff: the second shows
    // that the search goes beyond the clicked bar, the third that it stays on the staff.
    Slur& first = AddSlur(*upper[0], *upper[1]);
    Slur& second = AddSlur(*upper[4], *upper[6]);
    Slur& other = AddSlur(*lower[0], *lower[2]);
    Refresh();

    Choose(MenuOf(first.segments[0]), L"Selecteer Gelijksoortige");
    const Selection& selection = view.GetSelection();
    EXPECT_TRUE(selection.Contains(ObjectOf(first.segments[0])));
    EXPECT_TRUE(selection.Contains(ObjectOf(second.segments[0])));
    EXPECT_FALSE(selection.Contains(ObjectOf(other.segments[0])));
    // A size of 2 also rules out notes or other kinds picked up along the way. Selecting is not an
    // edit, so the history stays empty.
    EXPECT_EQ(selection.Objects().size(), 2U);
    EXPECT_EQ(view.History().Count(), 0);
}

TEST_F(ContextMenus, EveryItemThatAsksNothingIsOneStepThatUndoesOrNone) {
    // Indices 9 to 12 are the notes of the third bar. Index 10, its first G, lies outside the tie,
    // slur and triplet, and is the plain case beside the tied note 0.
    const std::vector<Chord*> chords = Write("C4:4~ C4 g:E4 D4 r | F4:8 G4 A4 B4 C5:2 | E4:4 G4 E4 G4");
    Slur& slur = AddSlur(*chords[2], *chords[4]);
    AddTuplet(*chords[5], *chords[7]);
    TextItem& lyric = AddLyric(*chords[0], L"la");
    Refresh();
    // The score as the bytes it would be saved as, so a change in anything the file holds shows up
    // in a comparison.
    const auto file = [&] { return *SerializeScore(*score); };
    const ByteBuffer before = file();

    // Built anew for each item, since an edit and its undo lay the score out again. A right click selects what it
    // is on first.
    const auto on = [&](const LayoutObjectList& layout) {
        view.GetSelection().Select({&ObjectOf(layout)});
        return MenuOf(layout);
    };
    // The functions hold on to the chords, slur and lyric while items delete them and undo brings
    // them back, so they rely on undo restoring the same objects and not copies.
    const std::pair<const char*, std::function<MenuItems()>> menus[] = {
        {"note", [&] { return MenuOf(chords[10]->notes[0]); }},
        {"tied note", [&] { return MenuOf(chords[0]->notes[0]); }},
        {"grace note", [&] { return MenuOf(chords[2]->GraceAt(0)->notes[0]); }},
        {"rest", [&] { return MenuOf(chords[3]->notes[0]); }},
        {"tie", [&] { return on(chords[0]->notes[0].tie->layout); }},
        {"slur", [&] { return on(slur.segments[0]); }},
        {"tuplet", [&] { return on(chords[5]->GetTuplet()->segments[0]); }},
        {"bar",
         [&] {
             // The selected range starts at the bar the menu is built for, so items that use the
             // selection and items that use the target meet the same bar.
             view.GetSelection().SelectBarRange({2, 1, 0});
             return MenuOfBar(2);
         }},
        {"time signature", [&] { return on(score->measures[0].timeSignatureLayout); }},
        {"bar line", [&] { return on(score->measures[1].barlineLayout); }},
        {"clef", [&] { return on(score->GetStaffMeasureAt(0, 0)->clefLayout); }},
        {"lyric", [&] { return on(lyric.layout); }},
        // The rings of the radial menus hold the same items.
        {"note rings",
         [&] {
             view.GetSelection().SelectSingleNote(chords[10]->notes[0], false);
             ElementObject& head = ObjectOf(chords[10]->notes[0].headLayout);
             return BuildRadialMenu(view, Commands(), {&head, head.GetStaffMeasure(), {}});
         }},
        {"bar line rings",
         [&] {
             // The bar line is passed as the target without being selected, unlike in the "bar
             // line" entry above.
             ElementObject& barline = ObjectOf(score->measures[1].barlineLayout);
             return BuildRadialMenu(view, Commands(), {&barline, barline.GetStaffMeasure(), {}});
         }},
        {"bar rings",
         [&] {
             return BuildRadialMenu(view, Commands(), {nullptr, score->GetStaffMeasureAt(2, 0), {}});
         }},
    };
    for (const auto& [object, build] : menus) {
        std::vector<std::wstring> paths;
        CollectLeaves(build(), L"", paths);
        // Guards against an empty pass: with no paths the loop below would check nothing.
        EXPECT_GT(paths.size(), 1U) << object;
        for (const std::wstring& path : paths) {
            SCOPED_TRACE(testing::Message() << object << ": " << WideToUtf8(path));
            const int step = view.History().CurrentIndex();
            Choose(build(), path);
            // Items such as "Selecteer Gelijksoortige" add no step; they must leave the saved
            // score the same byte for byte.
            if (view.History().CurrentIndex() == step) {
                EXPECT_EQ(file(), before);
                continue;
            }
            // Exactly one step more: an item that split its work over two steps would land on step
            // + 2.
            EXPECT_EQ(view.History().CurrentIndex(), step + 1);
            EXPECT_TRUE(IsConsistent(*score));
            // Kept to judge the redo: undo must give back the old bytes, and redo the same bytes
            // that the item itself produced.
            const ByteBuffer after = file();
            EXPECT_TRUE(view.UndoLastAction());
            EXPECT_EQ(file(), before);
            EXPECT_TRUE(view.RedoNextAction());
            EXPECT_EQ(file(), after);
            EXPECT_TRUE(view.UndoLastAction());
            // The next item must start from the same score.
            ASSERT_EQ(file(), before);
        }
    }
}

}  // namespace
}  // namespace varnelo
