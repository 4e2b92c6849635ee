#pragma once

#include <memory>
#include <optional>

#include "app/frame/job.h"

namespace varnelo {

class Notices;
class ScoreSetupDialog;
class VoicesAndStavesDialog;

/// Opens the voices window, the score setup and the options, and keeps them in step with the active score.
class SecondaryWindows final : public Job, public EditorWindows {
public:
    SecondaryWindows(MainScoreWindow& window, Notices& notices, SoundService& sound);
    ~SecondaryWindows() override;

    void ShowVoicesWindow();
    /// The known instrument plug-ins have changed.
    void ReloadInstrumentList();
    /// Modal. Does nothing while the sheet is open.
    void OpenScoreSetup(HWND owner, std::optional<POINT> corner = {});
    void RefreshScoreSetup() override;
    bool OpenOptions(OptionsPage page) override;
    void ShowScoreSetup() override;
    void OpenScoreSetupAt(HWND owner, POINT corner) override { OpenScoreSetup(owner, corner); }

private:
    void OnTabActivated(ScoreTab* tab) override;
    void OnScoreEdited() override;
    void OnDestroy() override;
    bool OnKeyDown(KeyCode key) override;
    bool WantsKey(KeyCode key) const override;

    bool IsVoicesWindowOpen() const;
    bool IsVoicesWindowActive() const;
    void CloseVoicesWindow();

    MainScoreWindow& window_;
    Notices& notices_;
    SoundService& sound_;
    std::unique_ptr<VoicesAndStavesDialog> voices_;
    ScoreSetupDialog* setup_ = nullptr;  // While it runs.
};

}  // namespace varnelo
