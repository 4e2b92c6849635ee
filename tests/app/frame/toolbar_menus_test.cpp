#include "app/frame/notices.h"
#include "app/frame/recent_files.h"
#include "editor/dialogs/options/program_settings.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "score/model/traversal.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/window/timer.h"

namespace varnelo {
namespace {

using enum Command;

class ToolbarMenus : public DocumentFixture {
protected:
    ToolbarMenus() { Restart(); }

    WideString Callout() const { return window->GetBalloon().IsShown() ? window->GetBalloon().Text() : WideString(); }
    void Turn(ToolbarPage page) const { window->GetNotices().SelectPage(page); }

    /// Opens a one-staff score of that music.
    ScoreEditorView& OpenMusic(std::string_view music, int measures, StaffType type = StaffType::Standard) {
        const std::unique_ptr<Score> score = MakeScore(0, measures);
        AddStaff(*score, type);
        if (!music.empty()) WriteMusic(*score, music);
        Layout(*score);
        const WideString path = folder.Path(Format(L"muziek%d.vnl", ++files_));
        EXPECT_TRUE(WriteScoreFile(*score, path));
        return Open(path).View();
    }

    struct ItemState {
        bool grey = false;
        bool checked = false;
        bool operator==(const ItemState&) const = default;
    };

    /// How the menu that `opener` opens shows these items.
    std::vector<ItemState> StatesIn(Command opener, std::initializer_list<Command> items) const {
        std::vector<ItemState> states;
        const gui::ExpectMenu user([&](HMENU menu) {
            for (const Command item : items) {
                const UINT state = GetMenuState(menu, static_cast<UINT>(item), MF_BYCOMMAND);
                EXPECT_NE(state, static_cast<UINT>(-1)) << "no item " << static_cast<int>(item);
                states.push_back({(state & MF_GRAYED) != 0, (state & MF_CHECKED) != 0});
            }
            return std::nullopt;
        });
        window->Run(opener);
        return states;
    }

private:
    const ScopedFeatures features_{FeatureChoices::Only({Feature::Guitartoolbartab})};
    int files_ = 0;
};

// Without a score some buttons and their menus always offer to make or open one; the notes, voltas, repeats and bars
// do that only on the notation tab and else point at the current tab's new-score button.
TEST_F(ToolbarMenus, WithoutAScoreEachSaysWhatIsMissingInItsOwnWay) {
    struct Case {
        Command command;
        const wchar_t* tool;
        bool dialog;
    };
    const Case cases[] = {
        {Notes, L"Opmerkingen", false}, {NotesMenu, L"Opmerkingen", false}, {VoltasMenu, L"Volta", false},
        {MeasureMenu, L"Maat", false},  {RepeatMenu, L"Herhaling", false},  {VoiceMenu, L"Stem", false},
        {Rests, L"Rust", true},         {RestsMenu, L"Rust", true},         {DynamicsMenu, L"Dynamiek", true},
        {AccentsMenu, L"Accent", true}, {OctaveLines, L"Octaaflijn", true}, {PedalLinesMenu, L"Pedaallijn", true},
        {Relations, L"Relaties", true}, {BeamMenu, L"Waardestrepen", true}, {SignatureMenu, L"Soorten", true},
        {TextMenu, L"Tekst", true},     {ImageTool, L"Afbeelding", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(WideToUtf8(test.tool));
        Turn(ToolbarPage::Score);
        window->GetBalloon().Hide();
        if (test.dialog) {
            const User user{Dismiss(Format(L"%s Uitgeschakeld", test.tool))};
            window->Run(test.command);
        } else {
            window->Run(test.command);
            EXPECT_EQ(Callout(), Format(L"Voeg een nieuwe partituur toe om de tool %s te gebruiken.", test.tool));
        }
    }

    // Some point at the new-score button of one tab, and so say nothing from another.
    struct OneTab {
        Command command;
        const wchar_t* tool;
        ToolbarPage page;
    };
    const OneTab oneTab[] = {{SaveExportMenu, L"Bewaar", ToolbarPage::Score},
                             {PrintMenu, L"Afdrukken", ToolbarPage::Score},
                             {Tuning, L"Afstemming", ToolbarPage::Guitar},
                             {NoteHeadMenu, L"Nootkop", ToolbarPage::Drums},
                             {ChordDisplayMenu, L"Weergave", ToolbarPage::Guitar}};
    for (const OneTab& test : oneTab) {
        SCOPED_TRACE(WideToUtf8(test.tool));
        for (const ToolbarPage page : {ToolbarPage::Score, ToolbarPage::Drums, ToolbarPage::Guitar}) {
            Turn(page);
            window->GetBalloon().Hide();
            window->Run(test.command);
            EXPECT_EQ(Callout(), page == test.page
                                     ? Format(L"Voeg een nieuwe partituur toe om de tool %s te gebruiken.", test.tool)
                                     : WideString());
        }
    }
}

// The edit tab's menu (from the strict mode's banner) keeps the two ways of formatting as one writes together below a
// line and opens from that tab; the auto-format button's arrow opens where it was clicked and puts only the strict mode
// below the line.
TEST_F(ToolbarMenus, EachAutoFormatMenuPlacesTheStrictModeInItsOwnWay) {
    const WideString score = L"Auto Formaat Partituur\tCtrl+L", bars = L"Auto Formaat Maat",
                     newNotes = L"Auto Formaat Nieuwe Noten", strictMode = L"Strikte Auto Formaat";
    struct Case {
        Command opener;
        bool strict;
        StringList texts;
        ToolbarPage pageAfter;
    };
    const Case cases[] = {
        {StrictModeMenu, false, {score, bars, newNotes}, ToolbarPage::Edit},
        {StrictModeMenu, true, {score, bars, L"", newNotes, strictMode}, ToolbarPage::Edit},
        {AutoFormatMenu, false, {score, bars, newNotes}, ToolbarPage::Notation},
        {AutoFormatMenu, true, {score, bars, newNotes, L"", strictMode}, ToolbarPage::Notation},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(test.opener) << (test.strict ? " strict" : ""));
        const ScopedFeatures features(test.strict ? FeatureChoices::Only({Feature::Strictautoformat})
                                                  : FeatureChoices::AllOff());
        Restart();
        Open(WriteSong(L"lied.vnl", L"Lied"));
        Turn(ToolbarPage::Notation);
        const gui::ExpectMenu user([&](HMENU menu) {
            EXPECT_EQ(gui::MenuTexts(menu), test.texts);
            return std::nullopt;
        });
        window->Run(test.opener);
        EXPECT_EQ(window->GetNotices().CurrentPage(), test.pageAfter);
        window->Run(Close);
    }

    // Without a score the arrow says that the tool needs one, and the edit tab's menu stays away.
    Turn(ToolbarPage::Edit);
    {
        const User user{Dismiss(L"Auto Formaat Uitgeschakeld")};
        window->Run(AutoFormatMenu);
    }
    window->Run(StrictModeMenu);
}

// The voice menu plays voices only with its feature, and has a colour item only with another; the input voice is
// checked and cannot be silenced, and while only chords and texts show no voice counts as played.
TEST_F(ToolbarMenus, TheVoiceMenuChecksTheInputVoiceAndThePlayedOnes) {
    const StringList select = {L"Selecteer Spraak 1\tCtrl+1", L"Selecteer Spraak 2\tCtrl+2",
                               L"Selecteer Spraak 3\tCtrl+3", L"Selecteer Spraak 4\tCtrl+4"};
    const StringList play = {L"", L"Speel Spraak 1 af\tCtrl+5", L"Speel Spraak 2 af\tCtrl+6",
                             L"Speel Spraak 3 af\tCtrl+7", L"Speel Spraak 4 af\tCtrl+8"};
    const StringList colour = {L"", L"Spraaknotitiekleur..."};
    const auto joined = [](std::initializer_list<StringList> parts) {
        StringList texts;
        for (const StringList& part : parts) texts.insert(texts.end(), part.begin(), part.end());
        return texts;
    };
    const std::pair<FeatureChoices, StringList> cases[] = {
        {FeatureChoices::AllOff(), select},
        {FeatureChoices::Only({Feature::VoiceColourItem}), joined({select, colour})},
        {FeatureChoices::Only({Feature::PlayVoiceItems, Feature::VoiceColourItem}), joined({select, play, colour})},
    };
    for (const auto& [features, texts] : cases) {
        SCOPED_TRACE(testing::Message() << texts.size() << " items");
        const ScopedFeatures chosen(features);
        Restart();
        Open(WriteSong(L"lied.vnl", L"Lied"));
        const gui::ExpectMenu user([&](HMENU menu) {
            EXPECT_EQ(gui::MenuTexts(menu), texts);
            return std::nullopt;
        });
        window->Run(VoiceMenu);
        window->Run(Close);
    }

    const ScopedFeatures chosen(FeatureChoices::Only({Feature::PlayVoiceItems}));
    constexpr ItemState Off{}, Checked{.checked = true}, Grey{.grey = true}, GreyChecked{true, true};
    ScoreEditorView& view = OpenMusic("C4:1", 1);
    view.SelectVoice(1);
    view.ShowVoice(2, false);
    const auto states = [&] {
        return StatesIn(VoiceMenu,
                        {CommandAt(FirstInputVoice, 0), CommandAt(FirstInputVoice, 1), CommandAt(FirstShowVoice, 0),
                         CommandAt(FirstShowVoice, 1), CommandAt(FirstShowVoice, 2), CommandAt(FirstShowVoice, 3)});
    };
    EXPECT_EQ(states(), (std::vector{Off, Checked, Checked, GreyChecked, Off, Checked}));
    view.SetTextOnly(true);
    EXPECT_EQ(states(), (std::vector{Off, Checked, Off, Grey, Off, Off}));
}

/// The items of a menu as "id text", a separator as "|", and a submenu as its title followed by its items in brackets.
StringList MenuItems(HMENU menu) {
    StringList items;
    const StringList texts = gui::MenuTexts(menu);
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (const HMENU submenu = GetSubMenu(menu, position)) {
            items.push_back(texts[position] + L" [");
            for (const WideString& item : MenuItems(submenu)) items.push_back(item);
            items.push_back(L"]");
        } else if (GetMenuState(menu, position, MF_BYPOSITION) & MF_SEPARATOR) {
            items.push_back(L"|");
        } else {
            items.push_back(std::to_wstring(GetMenuItemID(menu, position)) + L" " + texts[position]);
        }
    }
    return items;
}

// Every menu lists its items in their order, with their own numbers and only the keys that it shows.
// The playback pop-up's tempo scales are bare numbers; the scale button's own menu shows them as percentages.
TEST_F(ToolbarMenus, ThePlaybackPopupShowsTheTempoScalesAsBareNumbers) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    StringList popupScales, buttonScales;
    {
        const gui::ExpectMenu user([&](HMENU menu) {
            EXPECT_EQ(gui::MenuTexts(menu).at(1), L"Temposchaal");
            popupScales = gui::MenuTexts(GetSubMenu(menu, 1));
            return std::nullopt;
        });
        window->Run(PlaybackMenu);
    }
    {
        const gui::ExpectMenu user([&](HMENU menu) {
            buttonScales = gui::MenuTexts(menu);
            return std::nullopt;
        });
        window->Run(TempoScaleMenu);
    }
    ASSERT_EQ(popupScales.size(), 12u);
    ASSERT_EQ(buttonScales.size(), 12u);
    for (size_t index = 0; index < popupScales.size(); ++index) {
        EXPECT_EQ(popupScales[index] + L"%", buttonScales[index]);
        EXPECT_EQ(popupScales[index].find(L'%'), WideString::npos);
    }
}

TEST_F(ToolbarMenus, EachMenuListsItsItemsWithTheirKeys) {
    const std::pair<Command, StringList> cases[] = {
        {NotesMenu,
         {L"4010 Hele/Semibreve Noot\t1", L"4012 Halve/Minimale Noot\t2", L"4014 Kwart/Crotchet Noot\t3",
          L"4016 Achtste/Quaver Noot\t4", L"4018 Zestiende/Semiquaver Noot\t5",
          L"4020 Tweeendertigste/Demisemiquaver Noot\t6", L"4022 Vierenzestigste/Hemidemisemiquaver Noot\t7"}},
        {RestsMenu,
         {L"4011 Hele/Semibreve Rust\tShift+1", L"4013 Halve/Minimale Rust\tShift+2",
          L"4015 Kwart/Crotchet Rust\tShift+3", L"4017 Achtste/Quaver Rust\tShift+4",
          L"4019 Zestiende/Semiquaver Rust\tShift+5", L"4021 Tweeendertigste/Demisemiquaver Rust\tShift+6",
          L"4023 Vierenzestigste/Hemidemisemiquaver Rust\tShift+7", L"4000 Multi-maat Rust\tShift+0"}},
        {BeamMenu,
         {L"4108 Automatische waardestreep", L"4109 Breek (Primaire) waardestreep",
          L"4110 Breek secundaire 16e waardestreep", L"4111 Breek secundaire 32e waardestreep",
          L"4112 Doorbreek secundaire 64e waardestreep", L"|", L"1162 Automatische Waardestreepmodus"}},
        {DynamicsMenu,
         {L"4044 Pianississimo", L"4042 Pianissimo", L"4040 Piano", L"4038 Mezzo-piano", L"4037 Mezzo-forte",
          L"4039 Forte", L"4041 Fortissimo", L"4043 Fortississimo", L"4050 Crescendo",
          L"4051 Decrescendo / Diminuendo"}},
        {AccentsMenu,
         {L"4045 Sforzato", L"4046 Sforzando", L"4047 Forzando", L"4048 Forte piano", L"4049 Rinforzando"}},
        {OctaveLinesMenu,
         {L"4118 8va (Één octaaf hoger)", L"4119 8vb (Één octaaf lager)", L"4120 15ma (Twee octaven hoger)",
          L"4121 15mb (Twee octaven lager)"}},
        {PedalLinesMenu,
         {L"4123 Pedaal", L"4124 Pedaal (Geen lijn)", L"4125 Pedaallift", L"4126 Pedaal lift opnieuw",
          L"4127 Pedaallift einde"}},
        {SignatureMenu,
         {L"Sleutels [",
          L"4058 Hoge Tonen",
          L"4059 Bas",
          L"4060 Alt",
          L"4061 Tenor",
          L"4062 Hoge Tonen 8vb",
          L"|",
          L"4063 Tablatuur",
          L"|",
          L"4064 Percussie",
          L"]",
          L"Toonsoort [",
          L"4066 C Majeur/A Mineur",
          L"|",
          L"4067 G Majeur/E Mineur",
          L"4068 D Majeur/B Mineur",
          L"4069 A Majeur/F# Mineur",
          L"4070 E Majeur/C# Mineur",
          L"4071 B Majeur/G# Mineur",
          L"4072 F# Majeur/D# Mineur",
          L"4073 C# Majeur/A# Mineur",
          L"|",
          L"4074 F Majeur/D Mineur",
          L"4075 Bb Majeur/G Mineur",
          L"4076 Eb Majeur/C Mineur",
          L"4077 Ab Majeur/F Mineur",
          L"4078 Db Majeur/Bb Mineur",
          L"4079 Gb Majeur/Eb Mineur",
          L"4080 Cb Majeur/Ab Mineur",
          L"|",
          L"1380 Enkele Notenbalk",
          L"]",
          L"Maatsoort [",
          L"4082 4/4",
          L"4083 3/4",
          L"4084 2/4",
          L"4085 2/2",
          L"4091 6/4",
          L"4086 6/8",
          L"4087 Common Time",
          L"4088 Alla Breve",
          L"4089 Vrije Tijd",
          L"4090 Aangepast...",
          L"]"}},
        {RelationsMenu,
         {L"4025 Tuplet", L"4024 Legatoboog\tS", L"4001 Woordmarkering\tShift+P", L"|", L"4026 Gebonden"}},
        {VoltasMenu,
         {L"4052 Volta\tV", L"4053 Prima volta", L"4054 Open seconda volta", L"4055 Gesloten seconda volta",
          L"4056 Terza Volta"}},
        {RepeatMenu,
         {L"4093 Begin Herhalen", L"4094 Einde Herhalen", L"4095 Dubbele Herhaling", L"|", L"Markeerders [",
          L"4096 Geen", L"4097 Coda", L"4098 Segno", L"4103 Fine", L"4106 Naar Coda", L"4100 Da Capo",
          L"4102 Da Capo al Coda", L"4105 Da Capo al Fine", L"4099 Dal Segno", L"4101 Dal Segno al Coda",
          L"4104 Dal Segno al Fine", L"]"}},
        {MeasureMenu,
         {L"1016 Voeg Maat toe\tCtrl+B", L"1015 Voeg Maat in Vóór", L"1341 Voeg Maat in Na", L"|",
          L"1342 Verwijder Maat", L"|", L"2086 Verberg Alle Lege Notenbalken", L"2087 Toon Alle Lege Notenbalken"}},
        {TextMenu, {L"1382 Tekststijl..."}},
        {StrictModeMenu,
         {L"1014 Auto Formaat Partituur\tCtrl+L", L"1064 Auto Formaat Maat", L"1065 Auto Formaat Nieuwe Noten"}},
        {BarlineMenu, {L"4004 Standaard\tB", L"4007 Dubbele", L"4008 Einde"}},
        {NoteHeadMenu,
         {L"2067 Normaal", L"2068 Kruis", L"2069 Diamant", L"2070 Triangle Boven", L"2071 Triangle Omlaag",
          L"2189 Plus", L"2190 Omcirkeld", L"2191 Vooruit Geslagen", L"2192 Achteruit Geslagen", L"|",
          L"2072 Voeg Haakjes toe"}},
        {NewDrumScoreMenu, {L"1155 Nieuwe Lege Drumkitpartituur\tCtrl+D", L"2167 Nieuwe Lege Snaardrum Partituur"}},
    };
    const auto itemsOf = [&](Command opener) {
        StringList items;
        const gui::ExpectMenu user([&](HMENU menu) {
            items = MenuItems(menu);
            return std::nullopt;
        });
        // Away from the menu, which would open a submenu under the pointer.
        SetCursorPos(0, 0);
        window->Run(opener);
        return items;
    };
    // The new drum scores are offered without a score too.
    EXPECT_EQ(itemsOf(NewDrumScoreMenu),
              (StringList{L"1155 Nieuwe Lege Drumkitpartituur\tCtrl+D", L"2167 Nieuwe Lege Snaardrum Partituur"}));

    ScoreEditorView& view = OpenMusic("C4:1", 1, StaffType::Percussion);
    // Without a selected note the drums tab says what the note-head tool needs.
    Turn(ToolbarPage::Drums);
    window->Run(NoteHeadMenu);
    EXPECT_EQ(Callout(), L"Plaats of selecteer drumkitnoten om de tool Nootkop te gebruiken.");
    window->GetBalloon().Hide();
    std::vector<Note*> notes;
    ForEachNote(view.GetScore(), [&](Note& note) { notes.push_back(&note); });
    ASSERT_FALSE(notes.empty());
    view.GetSelection().SelectSingleNote(*notes[0], false);
    for (const auto& [opener, items] : cases) {
        SCOPED_TRACE(static_cast<int>(opener));
        EXPECT_EQ(itemsOf(opener), items);
    }

    // A note-head item runs its command, and the menu then checks the head that the note has.
    constexpr ItemState Off{}, Checked{.checked = true};
    EXPECT_EQ(StatesIn(NoteHeadMenu, {NoteHeadNormal, NoteHeadCross}), (std::vector{Checked, Off}));
    {
        // The standard kit is not changed in place: the changed one is a kit of the score's own, which gets a name.
        const User user{{L"Kaartnaam", [](DialogItems dialog) {
                             gui::ReplaceText(gui::FindChildByClass(dialog, WC_EDITW), L"Eigen kit");
                             gui::PressButton(dialog.Item(IDOK));
                         }}};
        const gui::ExpectMenu menu([](HMENU) { return std::optional<int>(1); });
        SetCursorPos(0, 0);
        window->Run(NoteHeadMenu);
    }
    EXPECT_EQ(StatesIn(NoteHeadMenu, {NoteHeadNormal, NoteHeadCross}), (std::vector{Off, Checked}));
    EXPECT_TRUE(view.CanUndo());

    // A family's menu checks the tool last chosen from it, the bar lines the current tool; the signatures and repeats
    // check none.
    window->SelectTool(Tool::Forte);
    EXPECT_EQ(StatesIn(DynamicsMenu, {CommandOf(Tool::MezzoForte), CommandOf(Tool::Forte)}),
              (std::vector{Off, Checked}));
    window->SelectTool(Tool::DoubleBarline);
    EXPECT_EQ(StatesIn(BarlineMenu, {CommandOf(Tool::Barline), CommandOf(Tool::DoubleBarline)}),
              (std::vector{Off, Checked}));
    window->SelectTool(Tool::FirstClef);
    EXPECT_EQ(StatesIn(SignatureMenu, {CommandOf(Tool::FirstClef)}), std::vector{Off});
    window->SelectTool(Tool::BeginRepeat);
    EXPECT_EQ(StatesIn(RepeatMenu, {CommandOf(Tool::BeginRepeat)}), std::vector{Off});
    window->SelectTool(Tool::Select);

    // The other form of the ties.
    const ScopedFeatures ties(FeatureChoices::Only({Feature::Ntnmultipletie}));
    EXPECT_EQ(itemsOf(RelationsMenu),
              (StringList{L"4025 Tuplet", L"4024 Legatoboog\tS", L"4001 Woordmarkering\tShift+P", L"|",
                          L"Overbinding [", L"4026 Enkele Overbinding", L"4027 Meerdere Overbindingen", L"]"}));

    // A note of a standard staff has no head to choose: nothing opens.
    ScoreEditorView& standard = OpenMusic("C4:1", 1);
    notes.clear();
    ForEachNote(standard.GetScore(), [&](Note& note) { notes.push_back(&note); });
    standard.GetSelection().SelectSingleNote(*notes[0], false);
    Turn(ToolbarPage::Drums);
    window->GetBalloon().Hide();
    bool opened = false;
    Timer watch;
    watch.StartRepeating(std::chrono::milliseconds(10), [&] {
        if (FindWindowW(L"#32768", nullptr) && IsWindowVisible(FindWindowW(L"#32768", nullptr))) {
            opened = true;
            EndMenu();
        }
    });
    window->Run(NoteHeadMenu);
    EXPECT_FALSE(opened);
    EXPECT_EQ(Callout(), L"");
}

// Of several selected notes the note-head menu speaks of the one selected last.
TEST_F(ToolbarMenus, TheNoteHeadMenuOpensForTheDrumNoteSelectedLast) {
    ScoreEditorView& view = OpenMusic("C4:2 C4", 1, StaffType::Percussion);
    std::vector<Note*> notes;
    ForEachNote(view.GetScore(), [&](Note& note) { notes.push_back(&note); });
    ASSERT_EQ(notes.size(), 2u);
    Turn(ToolbarPage::Drums);
    notes[0]->parenthesized = true;
    view.GetSelection().SelectNotes({notes[1], notes[0]});
    constexpr ItemState Off{}, Checked{.checked = true};
    EXPECT_EQ(StatesIn(NoteHeadMenu, {NoteHeadNormal, NoteHeadCross, NoteParentheses}),
              (std::vector{Checked, Off, Checked}));
    EXPECT_EQ(Callout(), L"");
    view.GetSelection().SelectNotes({notes[0], notes[1]});
    EXPECT_EQ(StatesIn(NoteHeadMenu, {NoteParentheses}), std::vector{Off});
}

// The score tab's save, open and print menus, the drum-kit map menu and the notation menus open where the mouse is;
// the MIDI menu, for one, opens under its button.
TEST_F(ToolbarMenus, TheSaveOpenAndKitMenusOpenWhereTheMouseIs) {
    const ScopedFeatures buttons{FeatureChoices::Only({Feature::SaveButton, Feature::OpenButtonWithRecent})};
    Restart();
    ScoreEditorView& view = OpenMusic("C4:1", 1, StaffType::Percussion);
    window->RecentFiles().AddRecentFile(WriteSong(L"lied.vnl", L"Lied"));
    const ItemRect frame = window->ScreenRect();
    const POINT mouse{frame.x + frame.width / 3, frame.y + frame.height / 3};
    const auto cornerOf = [&](Command opener, ToolbarPage page) {
        Turn(page);
        view.GetSelection().SelectBarRange({0, 1, 0});
        POINT corner{-1, -1};
        const gui::ExpectMenu user([&](HMENU) {
            RECT rect{};
            if (GetWindowRect(FindWindowW(L"#32768", nullptr), &rect)) corner = {rect.left, rect.top};
            return std::nullopt;
        });
        SetCursorPos(mouse.x, mouse.y);
        window->Run(opener);
        return std::pair(corner.x, corner.y);
    };
    for (const auto& [opener, page] :
         {std::pair(SaveExportMenu, ToolbarPage::Score), std::pair(OpenRecentMenu, ToolbarPage::Score),
          std::pair(PrintMenu, ToolbarPage::Score), std::pair(DrumKitMapMenu, ToolbarPage::Drums),
          std::pair(VoiceMenu, ToolbarPage::Notation), std::pair(SignatureMenu, ToolbarPage::Notation),
          std::pair(RepeatMenu, ToolbarPage::Notation), std::pair(MeasureMenu, ToolbarPage::Notation),
          std::pair(BeamMenu, ToolbarPage::Notation), std::pair(RestsMenu, ToolbarPage::Notation),
          std::pair(BarlineMenu, ToolbarPage::Notation)}) {
        EXPECT_EQ(cornerOf(opener, page), std::pair(mouse.x, mouse.y)) << static_cast<int>(opener);
    }
    EXPECT_NE(cornerOf(MidiMenu, ToolbarPage::Score), std::pair(mouse.x, mouse.y));
}

// The beams need something selected, the bar items a bar range, a score of more than one bar or staff, and the tie a
// note that it can reach or already reaches.
TEST_F(ToolbarMenus, TheItemsAreGreyOrCheckedByTheSelectionAndTheScore) {
    constexpr ItemState On{}, Grey{.grey = true}, Checked{.checked = true};
    ScoreEditorView& view = OpenMusic("C4:2 C4 | E4 r", 2);
    std::vector<Note*> notes;
    ForEachNote(view.GetScore(), [&](Note& note) { notes.push_back(&note); });
    ASSERT_EQ(notes.size(), 4u);
    const auto beams = [&] { return StatesIn(BeamMenu, {BeamAutomatically, Break64thBeam, AutoBeamMode}); };
    const auto bars = [&] {
        return StatesIn(MeasureMenu, {AddBar, InsertBar, InsertBarAfter, DeleteBars, HideEmptyStaves, ShowEmptyStaves});
    };
    const auto tie = [&] { return StatesIn(RelationsMenu, {CommandOf(Tool::Slur), Tie})[1]; };
    const auto formatBars = [&] { return StatesIn(AutoFormatMenu, {AutoFormatBars})[0]; };

    EXPECT_EQ(beams(), (std::vector{Grey, Grey, Checked}));
    EXPECT_EQ(bars(), (std::vector{On, Grey, Grey, Grey, Grey, Grey}));
    EXPECT_EQ(StatesIn(RelationsMenu, {CommandOf(Tool::Slur), CommandOf(Tool::Tuplet)}), (std::vector{Checked, On}));
    EXPECT_EQ(tie(), Grey);
    EXPECT_EQ(formatBars(), Grey);

    view.GetSelection().SelectBarRange({0, 1});
    EXPECT_EQ(beams(), (std::vector{On, On, Checked}));
    EXPECT_EQ(bars(), (std::vector{On, On, On, On, Grey, Grey}));
    EXPECT_EQ(formatBars(), On);

    view.GetSelection().SelectSingleNote(*notes[0], false);
    EXPECT_EQ(tie(), On);
    window->Run(Tie);
    ASSERT_NE(notes[0]->tie, nullptr);
    EXPECT_EQ(tie(), Checked);
    // A rest follows the last note. Anything selected, a rest too, offers the beams.
    view.GetSelection().SelectSingleNote(*notes[2], false);
    EXPECT_EQ(tie(), Grey);
    // Of several selected notes the tie speaks of the one selected last.
    view.GetSelection().SelectNotes({notes[0], notes[2]});
    EXPECT_EQ(tie(), Grey);
    view.GetSelection().SelectNotes({notes[2], notes[0]});
    EXPECT_EQ(tie(), Checked);
    {
        // In the other form the several ties need a note of that note's chord that can take one.
        const ScopedFeatures multiple(FeatureChoices::Only({Feature::Ntnmultipletie}));
        const auto ties = [&] { return StatesIn(RelationsMenu, {Tie, MultipleTie}); };
        EXPECT_EQ(ties(), (std::vector{On, On}));
        view.GetSelection().SelectNotes({notes[0], notes[2]});
        EXPECT_EQ(ties(), (std::vector{Grey, Grey}));
    }
    view.GetSelection().SelectSingleNote(*notes[3], false);
    EXPECT_EQ(beams(), (std::vector{On, On, Checked}));
    // The main menu keeps a rest's fermata, but not its "Geen" of the arpeggios.
    EXPECT_TRUE(window->Commands().IsEnabled(Fermata));
    EXPECT_FALSE(window->Commands().IsEnabled(NoArpeggio));

    // A score keeps its one bar.
    ScoreEditorView& oneBar = OpenMusic("C4:1", 1);
    oneBar.GetSelection().SelectBarRange({0, 1});
    EXPECT_EQ(bars()[3], Grey);
}

// The keys need a staff of the standard kind; the clefs and times do not.
TEST_F(ToolbarMenus, TheKeysAreGreyWithoutAStandardStaff) {
    constexpr ItemState On{}, Grey{.grey = true}, Checked{.checked = true};
    const auto signatures = [&] {
        return StatesIn(SignatureMenu, {CommandOf(Tool::FirstKey), CommandOf(Tool::LastKey), CommandOf(Tool::FirstClef),
                                        CommandOf(Tool::TimeSixFour), SingleStaffKey});
    };
    for (const StaffType type : {StaffType::Percussion, StaffType::Tablature}) {
        SCOPED_TRACE(static_cast<int>(type));
        OpenMusic("", 1, type);
        EXPECT_EQ(signatures(), (std::vector{Grey, Grey, On, On, On}));
    }
    OpenMusic("C4:1", 1).singleStaffKey = true;
    EXPECT_EQ(signatures(), (std::vector{On, On, On, On, Checked}));
}

// A score that opens beams as the last score was told to.
TEST_F(ToolbarMenus, ANewScoreTakesTheLastAutomaticBeamMode) {
    OpenMusic("C4:1", 1);
    window->Run(AutoBeamMode);
    EXPECT_FALSE(setting::AutoBeamMode.Read());
    const ScoreEditorView& view = OpenMusic("C4:1", 1);
    EXPECT_FALSE(view.autoBeam);
    EXPECT_EQ(StatesIn(BeamMenu, {AutoBeamMode}), std::vector<ItemState>{{}});
}

// Turning the strict mode on hands over to the pointer and says where it is set.
TEST_F(ToolbarMenus, TheStrictModeTakesThePointerAndExplainsItself) {
    const ScopedFeatures features(FeatureChoices::Only({Feature::Strictautoformat}));
    Restart();
    const ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied")).View();
    window->SelectTool(Tool::EighthNote);
    window->Run(StrictAutoFormat);
    EXPECT_EQ(view.CurrentTool(), Tool::Select);
    ASSERT_TRUE(window->Banner().IsShown());
    EXPECT_EQ(window->Banner().Message(),
              L"Strict Auto Formaat zal automatisch de noten rangschikken. Om dit te wijzigen, open:");

    // Turning it off takes its own banner away, and leaves another that waits to be closed.
    window->Run(StrictAutoFormat);
    EXPECT_FALSE(window->Banner().IsShown());
    window->Run(StrictAutoFormat);
    window->GetNotices().ShowHeldBanner(L"Pijltoetsen", {}, CloseUpDownHint);
    window->Run(StrictAutoFormat);
    ASSERT_TRUE(window->Banner().IsShown());
    EXPECT_EQ(window->Banner().Message(), L"Pijltoetsen");
}

// Without a selected note, whatever bars are selected, only the symbols menu and the articulations say so; the
// articulations turn to their tab.
TEST_F(ToolbarMenus, ASymbolWithoutANoteSpeaksOnlyForTheMenuAndTheArticulations) {
    ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied")).View();
    view.GetSelection().SelectBarRange({0, 2});
    const WideString missing = L"Selecteer een noot om de tool Meer Symbolen' te gebruiken";
    Turn(ToolbarPage::Notation);
    for (const Command quiet : {AccidentalSharp, DurationHalf, NoDots, ShiftSlide, NoGlissando}) {
        window->GetBalloon().Hide();
        window->Run(quiet);
        EXPECT_EQ(Callout(), L"") << static_cast<int>(quiet);
    }
    window->Run(MoreSymbolsMenu);
    EXPECT_EQ(Callout(), missing);

    window->GetBalloon().Hide();
    Turn(ToolbarPage::Score);
    window->Run(Staccato);
    EXPECT_EQ(window->GetNotices().CurrentPage(), ToolbarPage::Notation);
    EXPECT_EQ(Callout(), missing);
    EXPECT_FALSE(view.IsModified());
}

}  // namespace
}  // namespace varnelo
