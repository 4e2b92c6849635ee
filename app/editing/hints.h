#pragma once

#include "app/frame/job.h"

namespace varnelo {

class Notices;

/// Advice in the tip banner, each piece given only a few times.
class Hints final : public Job, public EditorNotices {
public:
    Hints(MainScoreWindow& window, Notices& notices);

    void ShowHint(Hint hint) override;
    /// Without buttons, and gone at the next command.
    void ShowTipBanner(const WideString& text, const WideString& title) override;
    /// For a tool that has just been chosen.
    void ShowToolHint(Tool tool);
    void ShowStrictModeBanner();
    /// Points a new user to the tutorials, and now and then to the maker's other programs.
    void ShowFirstRunsBanner();

private:
    void ShowStemShortcutHint();
    void ShowUpDownKeyHint();
    void ShowChordDisplayHint();
    void ShowFretNumberHint();
    void ShowRadialInfoHint();

    MainScoreWindow& window_;
    Notices& notices_;
    int chordDisplayHints_ = 0;
    bool chordDiagramHintWanted_ = true;
};

}  // namespace varnelo
