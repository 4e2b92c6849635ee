/*
 * Decides whether a piece of advice is still due and passes it to Notices as a banner. What must
 * outlast the run is kept in user settings, while the two data members that steer the chord hints
 * start afresh with each Hints object. A hint with a limit tests it first and records the showing
 * before the banner appears. Some buttons carry commands that the constructor registers here, so
 * that a click switches the hint off.
 */
#include "app/editing/hints.h"

#include <bit>

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/help/web_pages.h"
#include "app/services/optional_services.h"
#include "app/start/run_record.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

constexpr UserSetting<bool> ShowRadialInfobar{L"ShowRadialInfobar", true};
// True once the hint has been given, although the stored name reads as if true meant that it
// should be shown.
constexpr UserSetting<bool> UpDownHintShown{L"ShowUpDownKeyInfobar", false};
constexpr UserSetting<int> StemHintCount{L"NoteRangeSelectionCount", 0};
constexpr UserSetting<int> SlurHintCount{L"SlurToolCount", 0};
constexpr UserSetting<int> TablatureScoreCount{L"TablatureScoreOpen", 0};

// The limit for the chord display hint within one run, and for the stem hint over all runs
// together.
constexpr int TimesToRepeat = 3;
constexpr int TablatureScoresWithHint = 5;
constexpr int RunsWithLyricHint = 5;
constexpr int RunsWithTutorialHint = 10;
constexpr int RunsWithAdvert = 100;

TipButton Understood(Command command = Command::None) {
    return {L"Begrepen", command};
}

struct Advert {
    const wchar_t* text;
    const wchar_t* button;
    Command command;
};

// Expects a run above 0: run 0 would pass the first test, and ShowFirstRunsBanner turns it away
// before the call. The tests go from the narrower to the wider, so run 20 gets the tuner although
// it is a multiple of 5 too.
std::optional<Advert> AdvertForRun(int run) {
    if (run <= RunsWithAdvert && run % 10 == 0) {
        return Advert{L"Om een eenvoudige instrumententuner te gebruiken", L"Probeer Tunewell nu",
                      Command::RunTunewell};
    }
    // Multiples of 10 have returned already, which leaves runs 5, 15, 25 and so on up to 95.
    if (run <= RunsWithAdvert && run % 5 == 0) {
        return Advert{L"Houd een vaste maat met Beatmark Metronoomsoftware", L"Probeer Beatmark nu",
                      Command::RunBeatmark};
    }
    // True for 7 times a power of two: runs 7, 14, 28, 56, 112 and on, with no upper limit. Run 21
    // gives 3, which has two bits set, so it gets nothing. None of these runs is a multiple of 5,
    // so the tests above never take one away.
    if (run % 7 == 0 && std::has_single_bit(static_cast<unsigned>(run / 7))) {
        return Advert{L"Wilt u liedjes, composities of improvisaties transcriberen?", L"Probeer Notewise nu",
                      Command::RunNotewise};
    }
    return std::nullopt;
}

}  // namespace

Hints::Hints(MainScoreWindow& window, Notices& notices) : window_(window), notices_(notices) {
    CommandTable& commands = window.Commands();
    // Puts the counter at its limit, so that ShowChordDisplayHint returns at once for as long as
    // this object lives. The radial hint's command writes a setting instead, so that refusal also
    // holds in later runs.
    commands.Add(Command::DisableChordDisplayHint, [this] { chordDisplayHints_ = TimesToRepeat; });
    commands.Add(Command::DisableChordDiagramHint, [this] { chordDiagramHintWanted_ = false; });
    commands.Add(Command::DisableRadialHint, [] { ShowRadialInfobar.Write(false); });
}

void Hints::ShowHint(Hint hint) {
    switch (hint) {
        case Hint::ChordDisplay:
            return ShowChordDisplayHint();
        case Hint::StemShortcut:
            return ShowStemShortcutHint();
        case Hint::UpDownKeys:
            return ShowUpDownKeyHint();
        case Hint::FretNumber:
            return ShowFretNumberHint();
        case Hint::RadialMenu:
            return ShowRadialInfoHint();
        case Hint::NoteNames:
            return notices_.ShowBanner(
                L"Nieuwe noten tonen nu hun naam. Voor bestaande noten gebruikt u het menu Toon > "
                L"Toon Nootnaam.",
                {{L"Toon Help", Command::HelpNoteNames}});
    }
}

void Hints::ShowTipBanner(const WideString& text, const WideString& title) {
    notices_.ShowBanner(text, {}, title);
}

void Hints::ShowFretNumberHint() {
    // A count of 5 still shows the hint, 6 no longer does. The count is only read here, so showing
    // the hint does not use it up.
    if (TablatureScoreCount.Read() > TablatureScoresWithHint) return;
    notices_.ShowHeldBanner(L"Wijzig het fretnummer door het nummer te typen of door Shift + muiswiel te gebruiken",
                            {{L"Toon Help", Command::HelpTablature}});
}

void Hints::ShowRadialInfoHint() {
    if (!ShowRadialInfobar.Read()) return;
    notices_.ShowBanner(
        L"De kleine getallen boven de cirkels komen overeen met de sneltoetsen van de symbolen. Druk op ALT + "
        L"(symboolnummer) om over te schakelen naar andere cirkels.",
        {Understood(Command::DisableRadialHint)});
}

void Hints::ShowChordDisplayHint() {
    if (chordDisplayHints_ >= TimesToRepeat) return;
    ++chordDisplayHints_;
    notices_.ShowBanner(L"Om de weergavemodus van alle akkoorden te wijzigen, gebruikt u het menu Beeld/akkoord",
                        {Understood(Command::DisableChordDisplayHint)});
}

void Hints::ShowStemShortcutHint() {
    const int count = StemHintCount.Read();
    // With stored counts of 0, 1 and 2 the hint appears and the count goes up by one; at 3 it
    // stops for good. While the feature is off the count stays as it is, so no showing is lost.
    if (!IsFeatureOn(Feature::Stemshortcutinfo) || count >= TimesToRepeat) return;
    StemHintCount.Write(count + 1);
    notices_.ShowBanner(L"Gebruik de sneltoets 'X' om de stengel van geselecteerde noten te wijzigen.", {Understood()});
}

void Hints::ShowUpDownKeyHint() {
    if (UpDownHintShown.Read()) return;
    UpDownHintShown.Write(true);
    notices_.ShowHeldBanner(
        L"Gebruik de pijltoetsen omhoog of omlaag om de halve toon van de geselecteerde toonhoogte te wijzigen.",
        {Understood(Command::CloseUpDownHint)}, Command::CloseUpDownHint);
}

void Hints::ShowToolHint(Tool tool) {
    // Shown while Runs is 4 or less. Nothing is counted, so within those runs it comes back each
    // time the tool is chosen.
    if (tool == Tool::Lyrics && setting::Runs.Read() < RunsWithLyricHint) {
        notices_.ShowBanner(
            L"Klik onder een noot om de tekstmodus te starten en gebruik vervolgens de spatiebalk of koppelteken om "
            L"door te gaan naar de volgende noot.",
            {{L"Meer Info", Command::HelpLyrics}});
    } else if (tool == Tool::Slur && IsFeatureOn(Feature::Slurinfo) && SlurHintCount.Read() == 0) {
        // Any count but 0 ends this hint, so it is given once.
        SlurHintCount.Write(1);
        notices_.ShowBanner(L"Klik op 2 noten om beurten om een legatoboog toe te passen", {Understood()});
    } else if (tool == Tool::ChordDiagram && chordDiagramHintWanted_) {
        notices_.ShowBanner(L"Klik boven een noot om het gekozen akkoord te plaatsen.",
                            {Understood(Command::DisableChordDiagramHint)});
    }
}

void Hints::ShowStrictModeBanner() {
    // The last argument is the key to this banner: ScoreCommands passes the same command to
    // HideHeldBanner when the strict mode goes off.
    notices_.ShowHeldBanner(L"Strict Auto Formaat zal automatisch de noten rangschikken. Om dit te wijzigen, open:",
                            {{L"Instellingen voor Strikte Modus", Command::StrictModeMenu}},
                            Command::CloseStrictModeBanner);
}

void Hints::ShowFirstRunsBanner() {
    const int run = setting::Runs.Read();
    if (run <= 0) return;
    // Each banner replaces the one before, so the last that applies is the one seen. A banner whose button could lead
    // nowhere does not apply: the products' need the suite, the tutorial's the web site.
    if (const std::optional<Advert> advert = AdvertForRun(run); advert && Service<ProgramSuite>().IsAvailable()) {
        notices_.ShowBanner(advert->text, {{advert->button, advert->command}, {L"Nee", Command::CloseBanner, false}});
    }
    // In runs 5, 7 and 10 this takes the place of the advert just shown. Without a web site the
    // advert stays.
    if (run <= RunsWithTutorialHint && HasWebSite()) {
        notices_.ShowBanner(L"Bezoek onze tutorialpagina voor tips.", {{L"Bekijk Tutorials", Command::VideoTutorials}});
    }
}

}  // namespace varnelo
