/*
 * Turns a path from the file picker, an import command, the examples or a recovery copy into a tab
 * that shows a score. OpenFileByType chooses the route by extension alone. Reading and importing
 * fill a fresh Score before a tab is added or replaced, so a failure costs no open work; ownership
 * then passes to the session, which makes the tab. ConfirmReloadOpenFile comes first where a file
 * may be open already, and a true answer ends the route. The open and import routes do not write
 * the session list: the commands that call them do so afterwards.
 */
#include "app/documents/score_opener.h"

#include <algorithm>

#include "app/documents/missing_fonts.h"
#include "app/documents/session.h"
#include "app/export/file_choice.h"
#include "app/export/output_pages.h"
#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/frame/recent_files.h"
#include "app/frame/score_tabs.h"
#include "app/services/optional_services.h"
#include "app/start/start_overlay.h"
#include "editor/dialogs/objects/files/midi_import_dialog.h"
#include "editor/view/score_area.h"
#include "interchange/midi/midi_import.h"
#include "interchange/musicxml/musicxml_import.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"

namespace varnelo {
namespace {

/// In the order of their commands.
constexpr std::wstring_view ExampleNames[] = {L"Dans van de Suikerboonfee", L"Greensleeves (What Child is This)",
                                              L"Grooving"};
// The example commands hand their index to OpenExampleScore, which uses it on this table
// unchecked. A command added without a name here would read past the end, so the build stops
// instead.
static_assert(std::size(ExampleNames) == CommandIndex(Command::LastExample, Command::FirstExample) + 1);

// An .xml file goes to the MusicXML import whatever it contains. The filter of the import command
// does not list that extension, but OpenFileByType accepts it.
constexpr std::wstring_view MusicXmlExtensions[] = {L".musicxml", L".xml", L".mxl"};
// MIDI extensions such as .mid are in this table too, so IsAudioFileExtension is true for them.
// Code that treats MIDI differently has to test for it first, as OpenFileByType does.
constexpr std::wstring_view AudioExtensions[] = {
    L".wav", L".mp3", L".flac", L".mp1", L".mp2", L".mpga", L".aif",  L".aiff", L".aifc", L".au",   L".aup",
    L".gsm", L".vox", L".qcp",  L".raw", L".dct", L".amr",  L".dart", L".mpg",  L".mpeg", L".avi",  L".m4r",
    L".voc", L".wma", L".ra",   L".ram", L".rm",  L".rmj",  L".caf",  L".ds2",  L".act",  L".rcd",  L".rec",
    L".shn", L".mpc", L".wmv",  L".asf", L".ape", L".spx",  L".cda",  L".wv",   L".mid",  L".midi", L".smf",
    L".moh", L".dss", L".dvf",  L".msv", L".oga", L".ogg",  L".aac",  L".m4a",  L".m4b",  L".dvs",  L".mov",
    L".3gp", L".3ga", L".mod",  L".flv", L".mkv", L".sd2",  L".opus", L".mp4",  L".aud"};

/// An import with more staves comes with advice.
constexpr int ManyStaves = 10;

// Messages are made in buffers of a fixed size, the terminator included: what does not fit is cut.
constexpr size_t PathMessageSize = 260;
constexpr size_t FailureMessageSize = 520;

/// Never ends in half a surrogate pair.
WideString CutToBuffer(WideString text, size_t bufferSize) {
    // With a buffer of 260, a text of 259 characters is returned whole and one of 260 loses its
    // last. The buffer size must be at least 2: with 1 the text would be emptied, and back() below
    // needs a character.
    if (text.size() < bufferSize) return text;
    text.resize(bufferSize - 1);
    // When the cut falls between the two halves of a pair, the first half is now last and means
    // nothing alone, so the result is one shorter still: 258 characters for a buffer of 260.
    if (IS_HIGH_SURROGATE(text.back())) text.pop_back();
    return text;
}

/// A message that names a file.
template <class... Arguments>
WideString PathMessage(std::wstring_view format, const Arguments&... arguments) {
    // The limit is on the finished message, not on the path. A path of 250 characters followed by
    // " kan niet worden geopend." makes 275, of which 259 stay, so the message ends at "kan niet".
    return CutToBuffer(Format(format, arguments...), PathMessageSize);
}

/// Why a score could not be read or imported.
template <class... Arguments>
WideString FailureMessage(std::wstring_view format, const Arguments&... arguments) {
    return CutToBuffer(Format(format, arguments...), FailureMessageSize);
}

bool HasAnyExtension(std::wstring_view path, std::span<const std::wstring_view> extensions) {
    return std::ranges::any_of(extensions, [&](std::wstring_view extension) { return HasExtension(path, extension); });
}

struct LoadedScore {
    explicit LoadedScore(const WideString& path)
        : status(ReadScoreFile(*score, path, {.layOut = [](Score& read) { Layout(read); }})) {}

    // Must stay declared before `status`: members are initialised in this order, and the
    // constructor reads the file into *score while it initialises `status`. The callers' `auto
    // [score, status]` depends on the same order.
    std::unique_ptr<Score> score = std::make_unique<Score>();
    LoadStatus status;
};

// For a status that came without a score. Damaged has a wording of its own; the others share the
// general one.
void ReportUnusableFile(HWND owner, const WideString& path, LoadStatus status) {
    const WideString text = status == LoadStatus::Damaged
                                ? FailureMessage(L"De partituur '%s' is beschadigd en kan niet worden geopend.", path)
                                : PathMessage(L"%s kan niet worden geopend.", path);
    ShowErrorMessage(owner, text, L"Fout");
}

}  // namespace

bool IsAudioFileExtension(std::wstring_view path) {
    return HasAnyExtension(path, AudioExtensions);
}

// The handlers capture `this`, and the members are references. The opener must therefore stay
// where it is, and its collaborators must exist, for as long as the window can run these commands.
ScoreOpener::ScoreOpener(MainScoreWindow& window, Session& session, ScoreTabs& tabs, Notices& notices,
                         RecentFileList& recentFiles)
    : window_(window), session_(session), tabs_(tabs), notices_(notices), recentFiles_(recentFiles) {
    CommandTable& commands = window.Commands();
    commands.Add({Command::Open, Command::OpenButton}, [this] { OpenFilesCommand(); });
    commands.Add(Command::ImportMidi, [this] {
        const std::optional<WideString> path = ChooseFileToImport(L"Importeer MIDI", MidiFileFilter(), L"mid");
        if (path && !path->empty()) ImportMidiFileCommand(*path);
        // Whatever came of it, the session lists the tabs as they now are.
        session_.SaveSession();
    });
    commands.Add(Command::ImportMusicXml, [this] {
        const std::optional<WideString> path = ChooseFileToImport(
            L"Importeer MusicXML", {L"MusicXML-bestanden (.mxl;.musicxml)", L"*.mxl;*.musicxml"}, L"mxl;musicxml");
        // A file that is not there ends it at its message; otherwise the session is written, a cancel included.
        if (path && path->empty()) return;
        if (path) ImportMusicXmlCommand(*path);
        session_.SaveSession();
    });
    commands.Add(Command::OpenAllExamples, [this] { OpenAllExampleScores(Raise::Yes); });
    commands.AddRun(Command::FirstExample, Command::LastExample,
                    [this](int index) { OpenExampleScore(index, Raise::Yes); });
}

// Choosing a file

bool ScoreOpener::OpenFilesCommand() {
    // The picker takes the activation, and the overlay goes with it: what counts is that it showed when the command
    // came.
    const bool overlayShowing = StartOverlay::IsShowing();
    // Filled by the picker, possibly with several files. They are handled one by one, so a file
    // that is missing gets its message and the rest still open.
    StringList paths;
    WideString folder = GetDefaultFolder();
    if (!ChooseScoreFiles(window_.Handle(), paths, folder)) return false;
    bool opened = false;
    for (const WideString& path : paths) {
        if (!CheckChosenFile(path)) continue;
        // Set before the file is read: one that exists but is refused, cancelled or damaged counts
        // as opened too.
        opened = true;
        OpenFileByType(path);
        RememberFolderOf(path);
        // Written after each file rather than once at the end, so the list on disk already names
        // the earlier tabs while a later file is being read.
        session_.SaveSession();
        if (overlayShowing) setting::HideHelpOverlay.WriteIfChanged(true);
    }
    return opened;
}

std::optional<WideString> ScoreOpener::ChooseFileToImport(const WideString& title, const FileFilter& filter,
                                                          const WideString& extension) const {
    WideString path;
    WideString folder = GetDefaultFolder();
    if (!ChooseOpenFile({window_.Handle(), title, {filter}, extension, L"Importeer"}, path, folder))
        return std::nullopt;
    // An empty path, unlike nullopt, tells the caller that the user did choose and has already
    // seen a message. The MusicXML command treats the two differently.
    if (!CheckChosenFile(path)) return WideString();
    // Reached only for a file that exists, so a mistyped name does not change the remembered
    // folder.
    RememberFolderOf(path);
    return path;
}

bool ScoreOpener::CheckChosenFile(const WideString& path) const {
    if (FileExists(path)) return true;
    ShowErrorMessage(window_.Handle(), PathMessage(L"Het bestand %s is niet geldig. Kies een ander bestand.", path),
                     L"Bestand bestaat niet");
    return false;
}

// The order of the tests matters: the audio table also contains MIDI extensions, so MIDI has to be
// recognised before RefuseFile looks there. The content of the file plays no part in the choice.
void ScoreOpener::OpenFileByType(const WideString& path) {
    if (HasExtension(path, ScoreExtension)) {
        OpenScoreFile(path);
    } else if (HasExtension(path, MidiExtension)) {
        ImportMidiFileCommand(path);
        // Without a way to fetch or start the editor, its button would lead nowhere.
        const bool worthOffering = Service<ProgramSuite>().IsAvailable() && !window_.Banner().IsShown();
        // A banner that is already up keeps its place. Choosing a MIDI file that is open and
        // unchanged, for instance, has just shown "Het bestand is al geopend", and the offer stays
        // away.
        if (worthOffering) OfferAudioEditor(path, L"Om het audiobestand te bewerken.");
    } else if (HasAnyExtension(path, MusicXmlExtensions)) {
        ImportMusicXmlCommand(path);
    } else {
        RefuseFile(path);
    }
}

// False tells the caller to go on and read the file; true tells it to stop. A file that is not
// open gives false, an open one without changes gives true. With changes, OpenBeside gives false
// without a question, and AskToReload leaves it to the user.
bool ScoreOpener::ConfirmReloadOpenFile(const WideString& path, IfChanged ifChanged) {
    ScoreTab* tab = tabs_.FindDocumentByPath(path);
    if (!tab || !tabs_.ActivateScoreView(*tab)) return false;
    recentFiles_.AddRecentFile(path);
    // Has to come before IsModified: text still being typed counts as a change only once the tool
    // has ended, and would otherwise be missed.
    tab->View().EndActiveTool();
    if (!tab->View().IsModified()) {
        notices_.ShowBanner(L"Het bestand is al geopend");
        return true;
    }
    // The answer is turned round: "Herlaad" gives false, so the caller reads the file again, and
    // "Annuleer" gives true, so it stops. Nothing is discarded here; ReloadDocument does that once
    // the new score is there.
    return ifChanged == IfChanged::AskToReload &&
           !AskTwoChoices(window_.Handle(),
                          L"Het bestand is al geopend en gewijzigd. Als u het herlaadt, gaat de wijziging verloren. "
                          L"Wilt u het herladen?",
                          L"Waarschuwing", L"Herlaad", L"Annuleer");
}

// Null when the session could not activate the new tab. No recovery path is passed, so the session
// picks an unused one.
ScoreTab* ScoreOpener::AddDocument(std::unique_ptr<Score> score, const WideString& path, FileState state, Raise raise) {
    // Needs the score while it is still owned here; after the move below the pointer is empty.
    score->SetPathText(path);
    recentFiles_.AddRecentFile(path);
    if (raise == Raise::Yes) window_.BringToFront();
    return session_.AddTab(std::move(score), GetFileTitle(path), state);
}

ScoreTab* ScoreOpener::ReloadDocument(std::unique_ptr<Score> score, const WideString& path, FileState state) {
    // Looked up before the new tab exists. Afterwards two tabs would have this path, and the
    // search could find the new one and discard it.
    ScoreTab* replaced = tabs_.FindDocumentByPath(path);
    ScoreTab* tab = AddDocument(std::move(score), path, state);
    // Discarding also deletes the recovery copy of the old tab, so it waits until the new tab is
    // really there. When AddDocument gives null, the old tab and its copy stay.
    if (tab && replaced) session_.DiscardTab(*replaced);
    return tab;
}

void ScoreOpener::AddIncompleteScore(std::unique_ptr<Score> score, const WideString& name,
                                     const WideString& autoSavePath) {
    // Unsaved marks the tab as modified, so closing it asks first. An empty recovery path makes
    // the session choose a new one; a given one stays in use for this tab.
    session_.AddTab(std::move(score), GetFileTitle(name), FileState::Unsaved, autoSavePath);
    ShowWarningMessage(
        window_.Handle(),
        FailureMessage(L"De partituur '%s' is beschadigd en kon maar gedeeltelijk worden gelezen. Bewaar haar "
                       L"onder een andere naam.",
                       autoSavePath.empty() ? name : autoSavePath),
        L"Waarschuwing");
}

// Score files

void ScoreOpener::OpenScoreFile(const WideString& path) {
    // Asked before anything else, so that a file the user does not want reloaded is neither backed
    // up nor read.
    if (ConfirmReloadOpenFile(path, IfChanged::AskToReload)) return;
    RemoveLeftoverTemporaries(path);
    // The backup is made before the file is read. If the user declines it or the copy fails,
    // opening ends here.
    if (IsOlderScoreFile(path) && !BackUpOlderFile(path)) return;
    auto [score, status] = LoadedScore(path);
    if (!GaveScore(status)) return ReportUnusableFile(window_.Handle(), path, status);
    // Goes past ReloadDocument on purpose: a tab that already shows this file stays open beside
    // the partial score, since it may hold more than could be read.
    if (status == LoadStatus::Incomplete) return AddIncompleteScore(std::move(score), path);
    if (const ScoreTab* tab = ReloadDocument(std::move(score), path)) ShowMissingResources(tab->GetScore());
}

// False stops the opening. Declining either question is the user's own choice and gets no further
// message; a failed copy does.
bool ScoreOpener::BackUpOlderFile(const WideString& path) const {
    const HWND owner = window_.Handle();
    const WideString question = PathMessage(
        L"Bestand %s wordt opgeslagen door een vorige versie van %s.\nWilt u een back-up maken en doorgaan?", path,
        ProductName);
    if (!AskTwoChoices(owner, question, L"Back-up", L"Ja", L"Annuleer")) return false;
    // ".old" goes in front of the extension instead of replacing it, so the backup keeps the file
    // type: "lied" with extension ".x" becomes "lied.old.x".
    const WideString backup = ReplaceExtension(path, L".old" + GetExtensionPart(path));
    if (!ConfirmOverwrite(backup, owner)) return false;
    if (CopyFileRetrying(path, backup)) return true;
    ShowErrorMessage(owner, PathMessage(L"De back-up '%s' kan niet worden gemaakt.", backup), L"Fout");
    return false;
}

void ScoreOpener::ShowMissingResources(const Score& score) const {
    const auto show = [this](const WideString& text) { notices_.ShowBanner(text, {{L"Sluit", Command::CloseBanner}}); };
    // One banner at most: when both a font and the watermark are missing, only the font is
    // mentioned.
    if (ScoreUsesMissingFont(score)) {
        show(
            L"Het project heeft een lettertype dat niet op deze computer staat; er is een vervangend lettertype "
            L"gebruikt.");
    } else if (IsWatermarkPictureMissing(score)) {
        show(PathMessage(L"Kan het watermerk '%s' niet vinden.", score.watermark.imagePath));
    }
}

// The content comes from the recovery copy and the identity from the document: its title, when
// that file still exists, and its path.
void ScoreOpener::OpenAutoSavedFile(const WideString& autoSavedPath, const WideString& documentPath) {
    const bool hasDocument = FileExists(documentPath);
    const WideString& name = hasDocument ? documentPath : autoSavedPath;
    auto [score, status] = LoadedScore(autoSavedPath);
    if (status == LoadStatus::Incomplete) return AddIncompleteScore(std::move(score), name, autoSavedPath);
    if (status == LoadStatus::Loaded) {
        // Set even when the document's file is gone, so that the score is still known by its own
        // path and not by that of the recovery copy.
        score->SetPathText(documentPath);
        window_.BringToFront();
        // The tab goes on using the copy it was read from. With no path given, AddTab would choose
        // a new one and leave this file behind as a stray.
        session_.AddTab(std::move(score), GetFileTitle(name), FileState::Unsaved, autoSavedPath);
        return;
    }
    WideString text = Format(L"Het automatisch opgeslagen bestand '%s' kan niet worden geopend.", autoSavedPath);
    if (hasDocument) {
        AppendFormat(text, L" In plaats daarvan proberen we het originele bestand '%s' te openen.", documentPath);
        // The original is tried before the message below appears, so whatever OpenFileByType has
        // to say is shown first.
        OpenFileByType(documentPath);
    }
    ShowErrorMessage(window_.Handle(), CutToBuffer(std::move(text), PathMessageSize),
                     L"Fout bij laden van Auto-opgeslagen Bestand");
}

void ScoreOpener::OpenAllExampleScores(Raise raise) {
    for (int index = 0; index < std::ssize(ExampleNames); ++index) OpenExampleScore(index, raise);
    // Once for the whole set, as OpenExampleScore does not write the session.
    session_.SaveSession();
}

void ScoreOpener::OpenExampleScore(int index, Raise raise) {
    const WideString path = InstalledDataPath(JoinPath(L"examples", ExampleNames[index], ScoreExtension));
    // An example that is not installed is passed over without a message. One that is open with
    // changes is left alone, and a fresh copy opens beside it.
    if (!FileExists(path) || ConfirmReloadOpenFile(path, IfChanged::OpenBeside)) return;
    auto [score, status] = LoadedScore(path);
    if (!GaveScore(status)) return ReportUnusableFile(window_.Handle(), path, status);
    score->FixTempoMarkPositions();
    // A blank gives the user something to click on.
    for (const HeadingKind kind : {HeadingKind::Right, HeadingKind::Left, HeadingKind::Footer}) {
        if (score->Heading(kind).text.empty()) score->SetHeaderText(kind, L" ");
    }
    if (raise == Raise::Yes) window_.BringToFront();
    // AddTab is called directly instead of through AddDocument, which would also set the path and
    // list the file as recent. Saved keeps the tab unmodified in spite of the blanks filled in
    // above.
    session_.AddTab(std::move(score), GetFileTitle(path), FileState::Saved);
}

// Imports

ScoreTab* ScoreOpener::ImportMidiFileCommand(const WideString& path) {
    const HWND owner = window_.Handle();
    // Null also covers a file that is open already: its tab may have come forward, but nothing was
    // imported.
    if (ConfirmReloadOpenFile(path, IfChanged::AskToReload)) return nullptr;
    const std::optional<MidiImportOptions> options = RunMidiImportDialog(owner, path);
    if (!options) return nullptr;

    // The task fills this score and `import` by reference, and both are looked at only after
    // RunProgressTask has returned. On failure or cancel the half-filled score is dropped with the
    // pointer.
    auto score = std::make_unique<Score>();
    MidiImportResult import;
    const TaskResult result = RunProgressTask(owner, L"MIDI Importeren", [&](TaskContext& task) {
        import = ImportMidiFile(path, *options, *score, task);
        return import.result;
    });
    // TooManyTracks is tested first because the second test compares by enumerator order and takes
    // everything up to Unreadable. Where a new failure is placed in that enum decides whether it
    // gets the message about a corrupt file.
    if (result == TaskResult::Failed && import.failure == MidiImportFailure::TooManyTracks) {
        ShowErrorMessage(owner,
                         FailureMessage(L"%s kon '%s' niet openen, het bestand bevat te veel tracks en het is dus "
                                        L"onwaarschijnlijk dat dit een partituur is.",
                                        ProductName, path),
                         L"Import Mislukt: Te veel MIDI Tracks");
    } else if (result == TaskResult::Failed && import.failure <= MidiImportFailure::Unreadable) {
        ShowErrorMessage(owner,
                         FailureMessage(L"%s kon '%s' niet openen, het bestand kan corrupt zijn.", ProductName, path),
                         L"Import Mislukt");
    }
    // A cancelled import ends here without a message, and a tab that already has this file remains
    // as it was.
    if (result != TaskResult::Done) return nullptr;

    // The file holds no score, so closing the tab asks whether to save it as one.
    ScoreTab* tab = ReloadDocument(std::move(score), path, FileState::Unsaved);
    // More than ten, so 10 staves pass quietly and 11 bring the advice.
    if (tab && tab->GetScore().StaffCount() > ManyStaves) {
        ShowWarningMessage(owner,
                           L"Het geïmporteerde MIDI-bestand bevat een groot aantal instrumenten. Gebruik het "
                           L"stemvenster om sommige stemmen te verwijderen.",
                           L"Importeer MIDI");
        // Comes after the tab is in place: a tab that is not null has been activated, so the
        // command finds the new score in front.
        window_.Run(Command::PlaybackInstrument);
    }
    return tab;
}

// There is no check for an open file and no replacement: importing the same file twice gives two
// tabs.
void ScoreOpener::ImportMusicXmlCommand(const WideString& path) {
    auto score = std::make_unique<Score>();
    MusicXmlImportResult import;
    const TaskResult result = RunProgressTask(window_.Handle(), L"Bestand Importeren", [&](TaskContext& task) {
        import = ImportMusicXml(path, *score, task);
        return import.result;
    });
    if (result == TaskResult::Done) {
        // Saved, unlike a MIDI import, so closing the tab without edits asks nothing.
        AddDocument(std::move(score), path, FileState::Saved, Raise::No);
    } else if (result == TaskResult::Failed) {
        ShowErrorMessage(
            window_.Handle(),
            FailureMessage(L"%s kon '%s' niet openen. %s.", ProductName, path, MusicXmlFailureText(import.failure)),
            L"MusicXML Importeren Mislukt");
    }
}

// Files that hold no score

void ScoreOpener::RefuseFile(const WideString& path) const {
    window_.BringToFront();
    if (!IsAudioFileExtension(path)) return notices_.ShowBanner(L"Kan het opgegeven bestand(en) niet laden");
    // Kept for the audio editor, whether the user is asked or shown the banner.
    notices_.bannerFile = path;
    // Decides between a dialog that must be answered now and a banner that can wait.
    if (IsFeatureOn(Feature::Loadaudio)) {
        AskAudioFileAction(path);
    } else {
        OfferAudioEditor(path, L"Kan het audiobestand niet laden.");
    }
}

void ScoreOpener::OfferAudioEditor(const WideString& path, const WideString& text) const {
    // Set here as well because OpenFileByType calls this without going through RefuseFile. The
    // banner's buttons carry a command but no path, so this field is how they learn which file is
    // meant.
    notices_.bannerFile = path;
    notices_.ShowBanner(
        text, {{L"Probeer Sonvale", Command::OpenBannerFileInSonvale}, {L"Nee", Command::ForgetBannerFile, false}});
}

void ScoreOpener::AskAudioFileAction(const WideString& path) const {
    // Uses the bare file name: with a full path the message could outgrow its buffer and lose the
    // question at its end.
    const WideString question = PathMessage(
        L"Het audiobestand \"%s\" is geen muzieknotatiebestand. Het is een audiobestand dat niet is geconverteerd naar "
        L"noten. Wat wilt u doen:",
        GetFileNamePart(path));
    const int answer =
        AskYesNoCancel(window_.Handle(), question, L"Laad Audio", L"Open in Sonvale", L"Open in Ruzedivirev");
    // IDYES is the first button and IDNO the second; cancelling starts neither program.
    if (answer == IDYES) Service<ProgramSuite>().Run(window_.Handle(), SuiteProgram::Sonvale, path);
    if (answer == IDNO) Service<Transcriber>().OpenTranscriber(window_, path);
}

}  // namespace varnelo
