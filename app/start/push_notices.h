#pragma once

#include <optional>

#include "app/frame/job.h"
#include "vesk/install/push_notifications.h"
#include "vesk/window/timer.h"

namespace varnelo {

class Notices;

/// Shows one notice of the maker's per run in the tip banner, once the window is in front and free, and remembers the
/// user's answer. Not on the first run, and never without the maker's component server.
class PushNotices final : public Job {
public:
    PushNotices(MainScoreWindow& window, Notices& notices);

private:
    void OnStarted() override;
    void OnDestroy() override;

    void ShowChosen();
    void Press(size_t button);
    void Closed();
    void Install(const NotificationButton& button);

    static constexpr std::chrono::seconds BusyRetry{60};

    MainScoreWindow& window_;
    Notices& notices_;
    std::optional<PushNotification> shown_;
    Timer retry_;
    NotificationChecker checker_;
};

}  // namespace varnelo
