/*
 * Builds the transcription window's menu bar, caption buttons and toolbar, and carries out the
 * commands they send. Menu items, buttons and keys have ids of their own that meet again in one
 * switch, where several ids may share an action or differ slightly in it. Ids the switch doesn't
 * know are passed on to the help menu.
 */
#include "app/transcription/transcription_window.h"

#include "app/help/help_menu.h"
#include "app/services/optional_services.h"
#include "app/transcription/transcription_items.h"
#include "app/transcription/transcription_settings.h"
#include "pictures/controls.h"
#include "vesk/core/system_info.h"
#include "vesk/window/menu.h"

namespace varnelo {

using namespace transcription_items;

namespace {

// The caption gets just this key; the toolbar gets the full set from TranscriptionShortcuts.
constexpr Shortcut CaptionKeys[] = {{CtrlKey | 'O', LoadCommand}};
constexpr ToolbarButtonRecord ToolbarButtons[] = {
    {LoadCommand, picture::TranscriptionOpen, L"Open", L"Open een nieuw bestand"},
    {OptionsCommand, picture::CaptionOptions, L"Opties", L"Wijzig instellingen, voorkeuren en opties."},
};

/// Wine draws a title of the menu bar in a box just as wide as the advances of its letters, and so cuts off a last
/// letter that reaches past its advance, as the tail of a g does. A space after it gives the letter room.
WideString MenuBarTitle(const wchar_t* title) {
    return IsRunningUnderWine() ? WideString(title) + L' ' : WideString(title);
}

}  // namespace

void TranscriptionWindow::BuildMenus() {
    PopupMenu file;
    file.AppendItem(LoadCommand, L"Laad").AppendItem(CdTracksCommand, L"Laad CD-tracks...").AppendSeparator();
    file.AppendItem(OptionsCommand, L"Opties");
    PopupMenu transport;
    transport.AppendItem(PlayStopCommand, L"Speel af/Stop")
        .AppendItem(StartCommand, L"Terug naar Start")
        .AppendItem(RewindCommand, L"Terugspoelen")
        .AppendItem(ForwardCommand, L"Vooruitspoelen")
        .AppendItem(ScrubCommand, L"Reinigen")
        .AppendItem(LoopCommand, L"Lus");
    HMENU bar = CreateMenu();
    // A popup appended with MF_POPUP belongs to the bar and is destroyed with it, so the wrapper
    // must give up its handle first or the menu would be destroyed twice.
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(std::move(file).Release().release()), L"&Bestand");
    // This title ends in a g and needs the extra room under Wine; "Bestand" ends in a d and goes
    // in as it stands.
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(std::move(transport).Release().release()),
                MenuBarTitle(L"Afspeelregeling").c_str());
    AddWindowHelpMenu(bar, tutorials_);
    // Attached once all its titles are in: a bar changed after this needs DrawMenuBar to show the
    // change.
    SetMenu(Handle(), bar);
    caption_.Attach(*this, CaptionKeys);
    caption_.AddButton(LoadCommand, picture::TranscriptionOpen, L"Open een nieuw bestand");
    caption_.AddButton(OptionsCommand, picture::CaptionOptions, L"Wijzig instellingen, voorkeuren en opties.");
    toolbar_.Create(*this, ToolbarButtons, TranscriptionShortcuts());
    toolbar_.AddSuiteButton();
    toolbar_.AddHelpButton();
    toolbar_.AddMoreButton();
}

void TranscriptionWindow::OnCommand(int id, int notification) {
    switch (id) {
        case LoadCommand:
            OpenRecording();
            break;
        case OptionsCommand:
            // Settings are applied only when the dialog reports true; otherwise the window stays
            // as it was.
            if (ShowTranscriptionSettings(Handle())) ApplySettings();
            break;
        case CdTracksCommand:
            // The track arrives as the path of a wave file and then takes the same route as a file
            // the user picked.
            Service<CdTracks>().LoadCdTrack(Handle(), [this](const WideString& wav) { LoadRecording(wav); });
            break;
        case PlayStopCommand:
        case PlayStopKeyCommand:
            TogglePlay();
            break;
        // Unlike the toggle above, these ids and the stop ids below each ask for one fixed action,
        // whatever the playback is doing.
        case PlayButtonCommand:
        case PlayId:
            Play();
            break;
        case StopButtonCommand:
        case StopId:
            Stop();
            break;
        case LoopCommand:
        case LoopButtonCommand:
        case LoopId:
            ToggleLoop();
            break;
        // A click of a seek button is one step, however short or long (PressSeek, ClickSeek).
        case RewindCommand:
            Step(false);
            break;
        case RewindId:
            ClickSeek(false);
            break;
        case ForwardCommand:
            Step(true);
            break;
        case ForwardId:
            ClickSeek(true);
            break;
        case StartCommand:
        case StartId:
            BackToStart();
            break;
        case ScrubCommand:
        case ScrubId:
            Scrub();
            break;
        // The Down ids begin a seek and the Up ids end it, with false for back and true for
        // forward. The arrow keys use the same pair of methods from OnKeyDown and OnKeyUp.
        case RewindDown:
            PressSeek(false);
            break;
        case RewindUp:
            ReleaseSeek(false);
            break;
        case ForwardDown:
            PressSeek(true);
            break;
        case ForwardUp:
            ReleaseSeek(true);
            break;
        case ToEndCommand:
            ToEnd();
            break;
        case VolumeId:
            // An edit control also notifies of focus changes and of EN_UPDATE, which precedes
            // EN_CHANGE; without this test one edit would apply the volume several times.
            if (notification == EN_CHANGE) ApplyVolume();
            break;
        case ImportCommand:
            // Hands over the MIDI file itself, not the audio rendered from it. OpenRecording
            // empties midiSource_ before asking for another file, after which this command does
            // nothing.
            if (!midiSource_.empty() && host_.importAsScore) host_.importAsScore(midiSource_);
            break;
        default:
            static_cast<void>(RunWindowHelpCommand(*this, id, tutorials_));
            break;
    }
}

}  // namespace varnelo
