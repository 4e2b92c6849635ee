#include "app/services/optional_services.h"

#include "app/frame/main_score_window.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"

namespace varnelo {

// The text in what opens the sentence and is followed by "is", so it needs a capital and must read
// as a singular: "Transcriberen is niet beschikbaar...".
void ShowUnavailable(HWND owner, const WideString& what) {
    ShowInfoMessage(owner, Format(L"%s is niet beschikbaar in deze versie van %s.", what, ProductName),
                    L"Niet Beschikbaar");
}

void CloudStorage::Upload(MainScoreWindow& window, ScoreTab&, CloudProvider) {
    ShowUnavailable(window, L"Bewaren bij een cloudservice");
}

void CloudStorage::Download(MainScoreWindow& window, CloudProvider) {
    ShowUnavailable(window, L"Downloaden van een cloudservice");
}

void VideoExport::Export(MainScoreWindow& window, ScoreTab&) {
    ShowUnavailable(window, L"Exporteren naar video");
}

void Transcriber::OpenTranscriber(MainScoreWindow& window, const WideString&) {
    ShowUnavailable(window, L"Transcriberen");
}

// The load callback is not called, so a caller cannot count on it to learn that the request has
// ended.
void CdTracks::LoadCdTrack(HWND owner, const std::function<void(const WideString&)>&) {
    ShowUnavailable(owner, L"Het laden van CD-tracks");
}

int Installation::RunMaintenance(const StringList&) {
    ShowUnavailable(nullptr, L"Installeren en verwijderen");
    // The failure code tells the caller that no maintenance was done.
    return EXIT_FAILURE;
}

void Installation::RestorePreviousVersion(HWND owner, const WideString&) {
    ShowUnavailable(owner, L"Terugkeren naar de vorige versie");
}

void Updates::CheckForUpdatesNow(HWND owner) {
    ShowUnavailable(owner, L"Zoeken naar bijgewerkte versies");
}

void Updates::SubmitProblemReport(HWND owner) {
    ShowUnavailable(owner, L"Het verzenden van foutrapporten");
}

void ProgramSuite::Run(HWND owner, SuiteProgram, const WideString&) {
    ShowUnavailable(owner, Format(L"Het starten van andere programma's van %s", MakerName));
}

void ProgramSuite::ShowSuiteDialog(HWND owner) {
    ShowUnavailable(owner, Format(L"De suite van %s", MakerName));
}

void ProgramSuite::InstallRelatedPrograms(HWND owner) {
    ShowUnavailable(owner, L"Het installeren van optionele tools en extra's");
}

}  // namespace varnelo
