/*
 * Opens scores and other files through the main window and checks the tabs, the boxes, the banner
 * and what is left on disk. A failure shows up either as a box, answered by a User that lives as
 * long as the call, or as a banner message read afterwards. Later tests cover the recent files:
 * the list in the settings, the menus filled from it and the commands tied to its places. Two
 * tests need no window: one asks whether a score uses a missing font, the other takes over an
 * older list of recent files.
 */
#include <set>

#include "app/documents/missing_fonts.h"
#include "app/documents/older_recent_files.h"
#include "app/documents/session.h"
#include "app/documents/session_file.h"
#include "app/frame/notices.h"
#include "app/frame/recent_files.h"
#include "score/format/score_file.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/structured_container.h"
#include "vesk/graphics/fonts.h"

namespace varnelo {
namespace {

class Opening : public DocumentFixture {
protected:
    // An empty list of reactions suits files that are refused on the banner alone, without a box.
    void OpenWith(const WideString& path, std::initializer_list<Reaction> reactions) {
        const User user(reactions);
        window->Documents().OpenFileByType(path);
    }

    WideString WriteEmptyContainer(const WideString& name, uint16_t version) const {
        MemorySink sink;
        // Closing the writer at once gives a container of the right kind with no score in it. The
        // version decides how it is treated: the current one goes straight to reading, while 2
        // first asks for a backup.
        EXPECT_TRUE(StructuredWriter(sink, ContainerKind::Score, version).Close());
        return folder.Write(name, sink.Bytes());
    }
};

TEST_F(Opening, AFileThatGivesNoScoreLeavesNoTab) {
    // The first three fail at different depths: no file at all, a file that is no container, and a
    // sound container without a score.
    OpenWith(folder.Path(L"weg.vnl"), {Dismiss(L"Fout")});
    OpenWith(folder.Write(L"tekst.vnl", "no score"), {Dismiss(L"Fout")});
    OpenWith(WriteEmptyContainer(L"leeg.vnl", ScoreFormatVersion), {Dismiss(L"Fout")});
    OpenWith(folder.Write(L"a.musicxml", "<html/>"), {Dismiss(L"MusicXML Importeren Mislukt")});
    // The extension picks the route: ".midi" gets the message for audio files, whereas ".mid" goes
    // to the MIDI import. The next file has another message, so its check cannot pass on this
    // one's banner.
    OpenWith(folder.Write(L"a.midi", ""), {});
    EXPECT_EQ(window->Banner().Message(), L"Kan het audiobestand niet laden.");
    OpenWith(folder.Write(L"a.doc", ""), {});
    EXPECT_EQ(window->Banner().Message(), L"Kan het opgegeven bestand(en) niet laden");
    EXPECT_EQ(TabCount(), 0u);
}

TEST_F(Opening, ALeadingDotBelongsToTheName) {
    const ScoreTab& tab = Open(WriteSong(L".hidden.vnl", L"Verborgen"));
    // Only the last extension is taken off the title, so the leading dot does not make the name
    // empty.
    EXPECT_EQ(window->Tabs().Title(tab), L".hidden");
    // Not a score file: ".vnl" is all name and no extension.
    OpenWith(WriteSong(L".vnl", L"Naamloos"), {});
    EXPECT_EQ(window->Banner().Message(), L"Kan het opgegeven bestand(en) niet laden");
    EXPECT_EQ(TabCount(), 1u);
}

TEST_F(Opening, AMessageThatNamesALongPathIsCutToItsBuffer) {
    // The message is the longest text that the box shows.
    const auto shown = [&](const WideString& path, const WideString& title) {
        WideString message;
        OpenWith(path, {{title, [&](DialogItems dialog) {
                             // Walks the direct children of the box until GetWindow gives null. A
                             // box can have several static items, an icon among them, so the
                             // longest text is kept.
                             for (HWND child = GetWindow(dialog, GW_CHILD); child;
                                  child = GetWindow(child, GW_HWNDNEXT)) {
                                 const NativeWindow item(child);
                                 if (item.HasClass(WC_STATICW) && item.GetText().size() > message.size()) {
                                     message = item.GetText();
                                 }
                             }
                         }}});
        return message;
    };
    // Two folder names of 200 letters put the path past 400 characters before the file name is
    // added.
    const WideString deep = folder.Path(WideString(200, L'a') + L"\\" + WideString(200, L'b') + L"\\");
    const WideString score = deep + L"lied.vnl";
    // The path comes first in this message and alone fills the 259 characters, so the words after
    // it are lost.
    EXPECT_EQ(shown(score, L"Fout"), Format(L"%s kan niet worden geopend.", score).substr(0, 259));
    const WideString invalid = folder.Write(L"a.musicxml", "<html/>");
    // With a short path the same box shows its sentence whole, which tells a real cut from a text
    // that is wrong anyway.
    EXPECT_EQ(shown(invalid, L"MusicXML Importeren Mislukt"),
              Format(L"%s kon '%s' niet openen. Bestand ongeldig.", ProductName, invalid));
    // The third folder takes the path past 600 characters. The cut at 519 falls inside it, so the
    // expected text needs no ending beyond "niet".
    const WideString xml = deep + WideString(200, L'c') + L"\\lied.musicxml";
    EXPECT_EQ(shown(xml, L"MusicXML Importeren Mislukt"), Format(L"%s kon '%s' niet", ProductName, xml).substr(0, 519));
    EXPECT_EQ(TabCount(), 0u);
}

TEST_F(Opening, AHalfReadFileIsShownButNotSavedOver) {
    WriteSong(L"lied.vnl", L"Half");
    ByteString bytes = folder.Read(L"lied.vnl");
    // Without its last hundred bytes the file still gives a score, but only with a warning.
    bytes.resize(bytes.size() - 100);
    OpenWith(folder.Write(L"lied.vnl", bytes), {Dismiss(L"Waarschuwing")});
    ASSERT_EQ(TabCount(), 1u);
    // Save must turn into Save As here, because writing the half score back would destroy what the
    // file still holds. The box is dismissed, and the bytes on disk have to be the shortened ones.
    const User user{Dismiss(L"Bewaar Als")};
    window->Run(Command::Save);
    EXPECT_EQ(folder.Read(L"lied.vnl"), bytes);
}

TEST_F(Opening, WhatAKilledSaveLeftBesideTheScoreGoesWhenItIsOpened) {
    const WideString path = WriteSong(L"lied.vnl", L"Lied");
    // The leftover has the score's file name in front and ".tmp" at the end, and holds the first
    // hundred bytes of the score, like a write broken off. Opening the score must remove it and
    // leave the score itself.
    folder.Write(Format(L"lied.vnl.%s-4294967281-3.tmp", ProductName), folder.Read(L"lied.vnl").substr(0, 100));
    Open(path);
    EXPECT_EQ(folder.Names(), StringList{L"lied.vnl"});
}

TEST_F(Opening, ReloadingGivesUpChangesOnlyOnceTheFileHasBeenRead) {
    const WideString path = WriteSong(L".lied.vnl", L"Oud");
    EXPECT_EQ(window->Tabs().Title(Open(path)), L".lied");
    // Paths are compared without regard to case, so this is the same file. The tab has no changes
    // to lose, and the banner is enough.
    Open(ToUpper(path));
    EXPECT_EQ(window->Banner().Message(), L"Het bestand is al geopend");

    // With a change in the tab, opening the file again asks before anything is given up.
    Retitle(Active(), L"Nieuw");
    OpenWith(path, {Press(L"Waarschuwing", L"Annuleer")});
    // Reload is chosen while the file on disk is unreadable. The title must still be "Nieuw": the
    // open score may be replaced only after the new one has been read, or a failed reload would
    // lose both.
    folder.Write(L".lied.vnl", "ruined");
    OpenWith(path, {Press(L"Waarschuwing", L"Herlaad"), Dismiss(L"Fout")});
    EXPECT_EQ(Active().GetScore().Title(), L"Nieuw");

    // WriteSong runs before the call, so this time there is a readable file and the reload does
    // replace the change.
    OpenWith(WriteSong(L".lied.vnl", L"Oud"), {Press(L"Waarschuwing", L"Herlaad")});
    EXPECT_EQ(Active().GetScore().Title(), L"Oud");
    EXPECT_EQ(TabCount(), 1u);
}

TEST_F(Opening, AnOlderFileIsReadOnlyAfterItsBackupWasMade) {
    const WideString path = WriteEmptyContainer(L"Lied.vnl", 2);
    const Reaction agree = Press(L"Back-up", L"Ja");
    folder.Write(L"Lied.old.vnl", "precious");
    // Refusing to overwrite the earlier backup ends the whole opening. No error box is listed, as
    // the file must not be read without a backup.
    OpenWith(path, {agree, Press(L"Bestand bestaat al", L"Annuleer")});
    EXPECT_EQ(folder.Read(L"Lied.old.vnl"), "precious");
    // Once the backup is made, reading goes ahead and fails on the empty container. The backup
    // stays and equals the file byte for byte.
    OpenWith(path, {agree, Press(L"Bestand bestaat al", L"Overschrijven"), Dismiss(L"Fout")});
    EXPECT_EQ(folder.Read(L"Lied.old.vnl"), folder.Read(L"Lied.vnl"));
}

TEST_F(Opening, ExamplesAndNewScoresAreUnchangedAndHaveNoFile) {
    using enum Command;
    const WideString session = JoinPath(Session::Folder(), L"session");
    for (const Command command : {OpenAllExamples, NewTrebleScore, NewTablatureScore, NewDrumScore, NewNumberedScore,
                                  NewVoiceAndGuitarScore, NewSnareDrumScore}) {
        // Deleted in every round, so that each command has to write the list itself and none
        // passes on the file of the one before.
        ASSERT_TRUE(!FileExists(session) || DeleteFileW(session.c_str()));
        window->Run(command);
        // A crash now would bring back what the command made.
        EXPECT_EQ(ReadSessionFile(session).documents.size(), TabCount()) << static_cast<int>(command);
    }
    const User user{Dismiss(L"")};
    window->Run(NewScore);
    EXPECT_EQ(TabCount(), 9u);
    std::set<WideString> copies;
    for (ScoreTab* tab : window->Tabs().All()) {
        EXPECT_FALSE(tab->View().IsModified());
        EXPECT_EQ(tab->GetScore().filePath, L"");
        // The second member of insert's result is false for a value already in the set, so two
        // tabs sharing an auto-save file would fail here. They would overwrite each other's copy.
        EXPECT_TRUE(copies.insert(tab->View().GetAutoSave().File()).second);
    }
}

TEST_F(Opening, AnExampleScoreBringsTheWindowBack) {
    // Minimizing applies to the top-level window, which need not be the one that Handle gives.
    const HWND frame = GetAncestor(window->Handle(), GA_ROOT);
    ShowWindow(frame, SW_MINIMIZE);
    window->Run(Command::FirstExample);
    EXPECT_EQ(TabCount(), 1u);
    EXPECT_FALSE(IsIconic(frame));
}

// Whether the user is asked what to do with it or shown the banner, the banner's editor button gets the file.
TEST_F(Opening, AnAudioFileIsKeptForTheAudioEditorEitherWay) {
    const WideString sound = folder.Write(L"geluid.wav", "");
    {
        // The feature is on only inside this block. There the file brings a question; after it,
        // the banner.
        const ScopedFeatures features(FeatureChoices::Only({Feature::Loadaudio}));
        OpenWith(sound, {Press(L"Laad Audio", L"Annuleer")});
    }
    EXPECT_EQ(window->GetNotices().bannerFile, sound);
    // Cleared so that the second check cannot pass on the path kept by the first opening.
    window->GetNotices().bannerFile.clear();
    OpenWith(sound, {});
    EXPECT_EQ(window->Banner().Message(), L"Kan het audiobestand niet laden.");
    EXPECT_EQ(window->GetNotices().bannerFile, sound);
    EXPECT_EQ(TabCount(), 0u);
}

TEST(MissingFonts, ALyricCountsOnlyWhenItSetsAFontOfItsOwn) {
    const std::unique_ptr<Score> score = MakeScore(1, 1);
    FontSpec installed = score->GetTextStyle(1);
    // Any installed family will do; taking the first one listed keeps the test independent of the
    // fonts on the machine. The headings and style 1 get it too, so that they cannot count as
    // missing.
    installed.face = EnumerateFontFamilies().front();
    for (ScoreHeading& heading : score->headings) heading.font = installed;
    score->SetTextStyle(1, installed);
    FontSpec missing = installed;
    missing.face = L"Geen Letter";
    // The missing face stands in a text style alone, and the lyric that follows does not yet make
    // the score count as using it.
    score->SetTextStyle(2, missing);
    TextItem& lyric = AddLyric(*WriteMusic(*score, "C4:4")[0], L"la", 2);
    EXPECT_FALSE(ScoreUsesMissingFont(*score));
    // One override is enough, even with the other two left unset. The missing face can then come
    // only from style 2, as nothing else here names it.
    lyric.SetFontOverrides({}, 5, std::nullopt);
    EXPECT_TRUE(ScoreUsesMissingFont(*score));
}

/// The file menu's recent entries: command and text.
std::vector<std::pair<Command, WideString>> RecentItems(HMENU menu) {
    std::vector<std::pair<Command, WideString>> items;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        const auto command = static_cast<Command>(GetMenuItemID(menu, position));
        // Relies on the recent-file commands lying together in the enum, from the separator to the
        // "none" entry. A submenu has the ID -1 and falls outside. For an invalid menu the item
        // count is -1, so the loop does not run.
        if (command < Command::RecentFilesSeparator || command > Command::NoRecentFiles) continue;
        wchar_t text[260] = {};
        GetMenuStringW(menu, position, text, 260, MF_BYPOSITION);
        items.emplace_back(command, text);
    }
    return items;
}

TEST_F(Opening, TheTenNewestFilesAreListedAndReopened) {
    RecentFileList& recent = window->RecentFiles();
    StringList paths;
    // Eleven files for a list of ten: lied0 drops off the end, leaving lied10 in front and lied1
    // last.
    for (int index = 0; index <= 10; ++index) {
        paths.push_back(WriteSong(Format(L"lied%d.vnl", index), L"Lied"));
        recent.AddRecentFile(paths.back());
    }
    const StringList entries = recent.Entries();
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.front(), paths[10]);
    EXPECT_EQ(entries.back(), paths[1]);

    // Place 2 counts from 0, so after lied10 and lied9 it means lied8. Opening it moves it to the
    // front, and the other two follow in their old order.
    window->Run(CommandAt(Command::FirstRecentFile, 2));
    ASSERT_EQ(TabCount(), 1u);
    EXPECT_EQ(Active().GetScore().filePath, paths[8]);
    const StringList reordered = recent.Entries();
    EXPECT_EQ((StringList{reordered.begin(), reordered.begin() + 3}), (StringList{paths[8], paths[10], paths[9]}));
    const HMENU fileMenu = GetSubMenu(window->GetMenu(), 0);
    const auto items = RecentItems(fileMenu);
    // The separator and ten entries.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[0].first, Command::RecentFilesSeparator);
    EXPECT_EQ(items[1], std::pair(Command::FirstRecentFile, WideString(L"lied8.vnl")));

    // The same entries by their place in the list.
    window->Run(CommandAt(Command::FirstRecentListEntry, 1));
    ASSERT_EQ(TabCount(), 2u);
    EXPECT_EQ(Active().GetScore().filePath, paths[10]);

    for (const WideString& path : paths) ASSERT_TRUE(DeleteFileW(path.c_str()));
    PopupMenu popup;
    // With the files deleted, the popup leaves out their entries and shows one greyed line in
    // their place.
    recent.FillRecentFilesPopup(popup);
    ASSERT_EQ(popup.Count(), 1);
    EXPECT_EQ(RecentItems(popup.Handle()), (decltype(items){{Command::NoRecentFiles, L"Geen Recente Bestanden"}}));
    EXPECT_TRUE(GetMenuState(popup.Handle(), 0, MF_BYPOSITION) & MF_GRAYED);

    recent.ClearRecentFiles();
    EXPECT_TRUE(RecentItems(fileMenu).empty());
    // The command can still arrive after the list was cleared, and must then do nothing.
    window->Run(Command::FirstRecentListEntry);
    EXPECT_EQ(TabCount(), 2u) << "an empty list opens nothing";
}

TEST_F(Opening, EachRecentItemKeepsTheCommandOfItsPlaceInTheList) {
    const WideString song = WriteSong(L"lied.vnl", L"Lied");
    const WideString longName = WriteSong(Format(L"%s.vnl", WideString(60, L'x')), L"Lang");
    const WideString gone = folder.Path(L"weg.vnl");
    // Null stands for the first song's path in capitals, so the slots hold the song, nothing, the
    // song again, the long name and a file that does not exist.
    const wchar_t* const stored[] = {song.c_str(), L"", nullptr, longName.c_str(), gone.c_str()};
    for (int slot = 0; slot < std::ssize(stored); ++slot) {
        // The same path in other letters, and a place left empty.
        const WideString path = stored[slot] ? stored[slot] : ToUpper(song);
        ASSERT_TRUE(WriteSettingString(L"RecentFileList", Format(L"File%d", slot), path));
    }
    RecentFileList& recent = window->RecentFiles();
    recent.AddRecentFile(song);
    const HMENU fileMenu = GetSubMenu(window->GetMenu(), 0);
    const auto items = RecentItems(fileMenu);
    // The separator and three entries: the empty slot and the repeated song are not shown. The
    // others keep the commands of slots 3 and 4; numbering them by menu position would open the
    // wrong file.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1], std::pair(Command::FirstRecentFile, WideString(L"lied.vnl")));
    EXPECT_EQ(items[2].first, CommandAt(Command::FirstRecentFile, 3));
    // The name has 64 characters with its extension. The menu shortens it, and the tip keeps the
    // full path.
    EXPECT_LE(items[2].second.size(), 49u);
    EXPECT_NE(items[2].second.find(L"..."), WideString::npos);
    EXPECT_EQ(window->GetMenuTips().Text(CommandId(items[2].first)), longName);
    EXPECT_EQ(items[3].first, CommandAt(Command::FirstRecentFile, 4));
    // The separator and the entries stand just above Exit.
    EXPECT_EQ(GetMenuItemID(fileMenu, GetMenuItemCount(fileMenu) - 1), UINT(Command::Exit));

    // The one chosen comes to the top; those above it move one place down, empty ones too.
    window->Run(CommandAt(Command::FirstRecentFile, 3));
    ASSERT_EQ(TabCount(), 1u);
    EXPECT_EQ(Active().GetScore().filePath, longName);
    // Reads the settings and not the list object, so the checks see what is really stored.
    const auto slot = [](int index) { return ReadSettingString(L"RecentFileList", Format(L"File%d", index)); };
    EXPECT_EQ((StringList{slot(0), slot(1), slot(2), slot(3), slot(4)}),
              (StringList{longName, song, L"", ToUpper(song), gone}));

    // A file that has gone leaves the list, and the opener says so.
    {
        const User user{Dismiss(L"Fout")};
        window->Run(CommandAt(Command::FirstRecentFile, 4));
    }
    // The slot is emptied where it stands.
    EXPECT_EQ(slot(4), L"");
    recent.ClearRecentFiles();
    EXPECT_TRUE(RecentItems(fileMenu).empty());
    recent.AddRecentFile(song);
    EXPECT_EQ(RecentItems(fileMenu).size(), 2u) << "the separator comes back where it was";
    // From the end: Exit, the one entry, then the separator.
    EXPECT_EQ(GetMenuItemID(fileMenu, GetMenuItemCount(fileMenu) - 3), UINT(Command::RecentFilesSeparator));
}

TEST_F(Opening, TheOpenButtonOffersTheRecentFilesUnlessTheNewestIsGone) {
    const WideString older = WriteSong(L"oud.vnl", L"Oud");
    const WideString newest = WriteSong(L"nieuw.vnl", L"Nieuw");
    // Added oldest first, as each new path goes to the top of the list.
    window->RecentFiles().AddRecentFile(older);
    window->RecentFiles().AddRecentFile(newest);
    {
        const gui::ExpectMenu user([](HMENU menu) {
            const StringList texts = gui::MenuTexts(menu);
            EXPECT_EQ(texts.size(), 6u);
            EXPECT_EQ(texts.front(), L"Open van bestand...");
            EXPECT_TRUE(texts[2].ends_with(L"nieuw.vnl") && texts[3].ends_with(L"oud.vnl"));
            EXPECT_EQ(texts.back(), L"Wis Lijst met Recente Bestanden");
            // No value means that nothing is chosen, so the menu closes without opening a file.
            return std::nullopt;
        });
        window->Run(Command::OpenRecentMenu);
    }
    ASSERT_TRUE(DeleteFileW(newest.c_str()));
    // The newest file decides: once it is gone the command goes straight to the file picker,
    // although oud.vnl is still there.
    const User user{Dismiss(L"Open Bestanden")};
    window->Run(Command::OpenRecentMenu);
}

TEST(OlderRecentFiles, AreTakenOverOnce) {
    const ScratchDataFolders folders;
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::RecentFiles, PlainFormatVersion);
    // Of the four entries, b.vnl has stamp 0 and the third has no path, and both are dropped. The
    // rest keep the order of the file: a.vnl with 7 comes before c.vnl with 9.
    for (const auto& [stamp, path] : {std::pair{7, L"a.vnl"}, {0, L"b.vnl"}, {8, L""}, {9, L"c.vnl"}}) {
        // The name keeps the nested entry open to the end of the round; as a temporary it would
        // end before its two fields were written.
        const auto entry = writer.Nest(1);
        writer.WriteInt64(2, stamp);
        writer.WriteWideString(3, path);
    }
    // The order matters: && closes the writer before the sink's bytes are fetched and written.
    ASSERT_TRUE(writer.Close() && WriteWholeFile(JoinPath(CreateUserDataFolder(), L"recentfiles"), sink.Bytes()));
    EXPECT_EQ(TakeOlderRecentFiles(), (StringList{L"a.vnl", L"c.vnl"}));
    // The second call finds nothing, so entries already taken over cannot come back at a later
    // start.
    EXPECT_EQ(TakeOlderRecentFiles(), StringList{});
}

}  // namespace
}  // namespace varnelo
