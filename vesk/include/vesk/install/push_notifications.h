#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "vesk/core/date_time.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/core/worker_thread.h"

// Short notices from the maker, shown in the main window's tip banner: a file on the maker's component server lists
// them, one URL-encoded line each, with rules for which systems, versions and dates each is meant. The file comes over
// plain HTTP, so whatever of it names a registry key, a file or a program is refused unless it is a plain name.

namespace vesk {

enum class NotificationAction : int32_t { Unknown = -1, None = 0, WebPage = 1, Install = 2, Later = 3 };
enum class NotificationSystem : int32_t { Unknown = -1, Any = 0, Mac = 1, Windows = 2 };

struct NotificationButton {
    NotificationAction action = NotificationAction::None;
    WideString label;
    /// The address of a web page.
    WideString data;
    /// Of an install button: the installer's component id, and the settings key by which the program is found.
    WideString componentId;
    WideString programKey;
    bool formerName = false;
};

/// Versions are major times 100 plus minor (1053 is 10.53); a missing upper limit is the largest value.
struct PushNotification {
    WideString id;
    NotificationSystem system = NotificationSystem::Any;
    int32_t osMin = 0;
    int32_t osMax = INT32_MAX;
    int32_t appMin = 0;
    int32_t appMax = INT32_MAX;
    int32_t revisionMin = 0;
    int32_t revisionMax = INT32_MAX;
    /// "year-month-day", empty for none.
    WideString dateMin;
    WideString dateMax;
    WideString body;
    std::array<NotificationButton, 2> buttons;
};

/// One line of the notices file. Nothing when a name that the line calls vital is unknown here, or when its id or an
/// install button's component or key is not a plain name.
std::optional<PushNotification> ParseNotificationLine(std::string_view line);
/// The lines up to the first empty one, in file order.
std::vector<PushNotification> ParseNotificationsFile(std::string_view text);
/// Only a valid notice's buttons do anything.
bool IsValidPushNotification(const PushNotification& notice);
/// Whether its rules let it show now, and the user has not closed it or put it off within 12 hours.
bool ShouldShowNotification(const PushNotification& notice, TimeValue now);

enum class NotificationAnswer { Viewed, RemindLater };
/// Remembered under the notice's id; one answer replaces the other.
void MarkNotification(const PushNotification& notice, NotificationAnswer answer);

/// "notifications-nl.txt" in the user's data folder.
WideString NotificationsFilePath();
/// Fetches the notices file at most once a week, from the maker's component server. True when a file is there. False
/// at once without a server.
[[nodiscard]] bool FetchNotificationsFile(TaskContext& task);

/// Before the notices are fetched, and between two looks at them.
struct NotificationWaits {
    DWORD firstMs = 300'000;
    DWORD retryMs = 60'000;
};

/// A worker of low priority that fetches the notices, picks the first that may show, waits until the main window is in
/// front and free, and then tells it. Without a component server it never starts.
class NotificationChecker {
public:
    struct Window {
        /// False once the main window has gone.
        std::function<bool()> exists;
        /// It is the foreground window, and shows no banner.
        std::function<bool()> isFree;
        /// Asks the main window, from the worker, to show the chosen notice.
        std::function<void()> show;
    };

    explicit NotificationChecker(Window window, NotificationWaits waits = {});

    /// False when there is no server to ask, or no thread.
    bool Start();
    /// The notice chosen for display, once.
    std::optional<PushNotification> TakeChosen();

private:
    void Run(TaskContext& task);

    Window window_;
    NotificationWaits waits_;
    std::mutex mutex_;
    std::optional<PushNotification> chosen_;
    WorkerThread thread_;
};

}  // namespace vesk
