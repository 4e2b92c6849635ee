#pragma once

#include <memory>
#include <optional>

#include "app/frame/job.h"

namespace varnelo {

class Notices;
class ScoreSetupDialog;
class ScoreTabs;
class VoicesAndStavesDialog;

/// Opens the voices window, the score setup and the options, and keeps them in step with the active score.
class SecondaryWindows final : public Job {
public:
    SecondaryWindows(MainScoreWindow& window, const ScoreTabs& tabs, Notices& notices, SoundService& sound);
    ~SecondaryWindows() override;

    void ShowVoicesWindow();
    /// The known instrument plug-ins have changed.
    void ReloadInstrumentList();
    /// Modal. Does nothing while the sheet is open.
    void OpenScoreSetup(HWND owner, std::optional<POINT> corner = {});
    void RefreshScoreSetup();
    /// True when the user confirmed them.
    bool OpenOptions(OptionsPage page);

private:
    void OnTabActivated(ScoreTab* tab) override;
    void OnScoreEdited() override;
    void OnDestroy() override { CloseVoicesWindow(); }
    bool OnKeyDown(KeyCode key) override;
    bool WantsKey(KeyCode key) const override;

    bool IsVoicesWindowOpen() const;
    bool IsVoicesWindowActive() const;
    void CloseVoicesWindow();

    MainScoreWindow& window_;
    const ScoreTabs& tabs_;
    Notices& notices_;
    SoundService& sound_;
    std::unique_ptr<VoicesAndStavesDialog> voices_;
    ScoreSetupDialog* setup_ = nullptr;  // While it runs.
};

}  // namespace varnelo
