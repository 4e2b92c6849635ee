#include "vesk/install/push_notifications.h"

#include <windows.h>

#include <algorithm>
#include <tuple>

#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/core/web_encoding.h"
#include "vesk/install/component_install.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/update_check.h"
#include "vesk/net/http_client.h"

namespace vesk {
namespace {

constexpr size_t TextCapacity = 259;
constexpr TimeValue PollInterval = 7 * SecondsPerDay;
constexpr TimeValue RemindLaterPause = 12 * 60 * 60;
constexpr wchar_t Section[] = L"PushNotifications";
constexpr wchar_t PolledName[] = L"Polled";
constexpr wchar_t ViewedName[] = L"Viewed";
constexpr wchar_t RemindLaterName[] = L"RemindLater";

WideString Capped(std::wstring_view text) {
    return WideString(text.substr(0, TextCapacity));
}

/// Decimal digits with an optional sign; anything else counts as 0.
int32_t ParseNumber(std::wstring_view text) {
    return static_cast<int32_t>(_wtoi(WideString(text).c_str()));
}

NotificationAction ActionOf(std::wstring_view text) {
    constexpr std::pair<std::wstring_view, NotificationAction> Actions[] = {
        {L"", NotificationAction::None},
        {L"webpage", NotificationAction::WebPage},
        {L"install", NotificationAction::Install},
        {L"later", NotificationAction::Later},
    };
    const auto found = std::ranges::find(Actions, text, &std::pair<std::wstring_view, NotificationAction>::first);
    return found == std::end(Actions) ? NotificationAction::Unknown : found->second;
}

NotificationSystem SystemOf(std::wstring_view text) {
    return text.empty()     ? NotificationSystem::Any
           : text == L"mac" ? NotificationSystem::Mac
           : text == L"win" ? NotificationSystem::Windows
                            : NotificationSystem::Unknown;
}

/// A field that sets one of the notice's values; false for a name not known here.
bool Assign(PushNotification& notice, std::wstring_view name, std::wstring_view value) {
    struct Number {
        std::wstring_view name;
        int32_t PushNotification::*field;
    };
    constexpr Number Numbers[] = {
        {L"osmin", &PushNotification::osMin},        {L"osmax", &PushNotification::osMax},
        {L"appmin", &PushNotification::appMin},      {L"appmax", &PushNotification::appMax},
        {L"svnmin", &PushNotification::revisionMin}, {L"svnmax", &PushNotification::revisionMax},
    };
    for (const Number& number : Numbers) {
        if (name == number.name) {
            notice.*number.field = ParseNumber(value);
            return true;
        }
    }
    struct Text {
        std::wstring_view name;
        WideString PushNotification::*field;
    };
    constexpr Text Texts[] = {{L"id", &PushNotification::id},
                              {L"datemin", &PushNotification::dateMin},
                              {L"datemax", &PushNotification::dateMax},
                              {L"body", &PushNotification::body}};
    for (const Text& text : Texts) {
        if (name == text.name) {
            notice.*text.field = Capped(value);
            return true;
        }
    }
    if (name == L"os") {
        notice.system = SystemOf(value);
        return true;
    }
    if (name == L"vital") {
        return true;
    }
    for (size_t i = 0; i < notice.buttons.size(); ++i) {
        const WideString prefix = Format(L"btn%d", static_cast<int>(i + 1));
        if (!name.starts_with(prefix)) {
            continue;
        }
        NotificationButton& button = notice.buttons[i];
        const std::wstring_view part = name.substr(prefix.size());
        if (part == L"act") {
            button.action = ActionOf(value);
        } else if (part == L"label") {
            button.label = Capped(value);
        } else if (part == L"data") {
            button.data = WideString(value);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

/// The data of an install button is a form of its own.
void ReadInstallData(NotificationButton& button) {
    if (button.action != NotificationAction::Install) {
        return;
    }
    const FormFields fields = ParseFormQuery(std::wstring_view(button.data));
    button.componentId = Capped(GetValueOr(fields, L"comp"));
    button.programKey = Capped(GetValueOr(fields, L"key"));
    button.formerName = GetValueOr(fields, L"tindra").starts_with(L'1');
}

StringList SplitAtCommas(std::wstring_view text) {
    StringList parts;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(L',', start), text.size());
        if (end > start) {
            parts.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

/// The names that become a registry key or a component's file must be plain names; an empty one is harmless.
bool HasSafeNames(const PushNotification& notice) {
    const auto safe = [](const WideString& name) { return name.empty() || IsSafeComponentId(name); };
    return safe(notice.id) && std::ranges::all_of(notice.buttons, [&](const NotificationButton& button) {
               return safe(button.componentId) && safe(button.programKey);
           });
}

/// Local midnight of "year-month-day", plus the seconds into that day.
std::optional<TimeValue> ParseDay(std::wstring_view text, int secondsIntoDay) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (swscanf(WideString(text).c_str(), L"%d-%d-%d", &year, &month, &day) != 3) {
        return std::nullopt;
    }
    const std::optional<TimeValue> midnight = MakeLocalTime({.year = year, .month = month, .day = day});
    return midnight ? std::optional<TimeValue>(*midnight + secondsIntoDay) : std::nullopt;
}

bool IsWithinLimits(int32_t value, int32_t least, int32_t most) {
    return (least <= 0 || value >= least) && (most == INT32_MAX || value <= most);
}

bool FitsThisProgram(const PushNotification& notice) {
    if (notice.system != NotificationSystem::Any && notice.system != NotificationSystem::Windows) {
        return false;
    }
    if (notice.osMin > 0 && !IsWindowsVersionAtLeast(notice.osMin / 100, notice.osMin % 100)) {
        return false;
    }
    if (notice.osMax != INT32_MAX && IsWindowsVersionAtLeast(notice.osMax / 100, notice.osMax % 100 + 1)) {
        return false;
    }
    if (!IsWithinLimits(VersionHundredths(OwnVersion()), notice.appMin, notice.appMax)) {
        return false;
    }
    if (notice.revisionMin > 0 || notice.revisionMax != INT32_MAX) {
        const std::wstring_view revision = ProductRevision;
        const bool digits = std::ranges::all_of(revision, [](wchar_t c) { return c >= L'0' && c <= L'9'; });
        if (!digits || !IsWithinLimits(ParseNumber(revision), notice.revisionMin, notice.revisionMax)) {
            return false;
        }
    }
    return true;
}

bool IsWithinDates(const PushNotification& notice, TimeValue now) {
    constexpr int LastSecondOfDay = 23 * 3600 + 59 * 60 + 59;
    if (!notice.dateMin.empty()) {
        const std::optional<TimeValue> first = ParseDay(notice.dateMin, 0);
        if (!first || *first > now) {
            return false;
        }
    }
    if (!notice.dateMax.empty()) {
        const std::optional<TimeValue> last = ParseDay(notice.dateMax, LastSecondOfDay);
        if (!last || *last < now) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<PushNotification> ParseNotificationLine(std::string_view line) {
    PushNotification notice;
    StringList unknown;
    WideString vital;
    for (const auto& [name, value] : ParseFormQuery(line)) {
        if (name.empty()) {
            continue;
        }
        if (name == L"vital") {
            vital = value;
        }
        if (!Assign(notice, name, value)) {
            unknown.push_back(name);
        }
    }
    for (const WideString& needed : SplitAtCommas(vital)) {
        if (std::ranges::find(unknown, needed) != unknown.end()) {
            return std::nullopt;
        }
    }
    for (NotificationButton& button : notice.buttons) {
        ReadInstallData(button);
    }
    return HasSafeNames(notice) ? std::optional<PushNotification>(std::move(notice)) : std::nullopt;
}

std::vector<PushNotification> ParseNotificationsFile(std::string_view text) {
    std::vector<PushNotification> notices;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (end == start) {
            break;
        }
        if (std::optional<PushNotification> notice = ParseNotificationLine(text.substr(start, end - start))) {
            notices.push_back(std::move(*notice));
        }
        // A line ends at CR, LF, or a pair of the two in either order.
        start = end;
        if (start < text.size()) {
            const char first = text[start++];
            if (start < text.size() && (text[start] == '\r' || text[start] == '\n') && text[start] != first) {
                ++start;
            }
        }
    }
    return notices;
}

bool IsValidPushNotification(const PushNotification& notice) {
    const bool knownSystem = notice.system != NotificationSystem::Unknown;
    const bool ordered =
        notice.osMin <= notice.osMax && notice.appMin <= notice.appMax && notice.revisionMin <= notice.revisionMax;
    const bool buttonsInOrder =
        notice.buttons[0].action != NotificationAction::None || notice.buttons[1].action == NotificationAction::None;
    return !notice.id.empty() && knownSystem && ordered && !notice.body.empty() && buttonsInOrder &&
           HasSafeNames(notice);
}

bool ShouldShowNotification(const PushNotification& notice, TimeValue now) {
    if (!notice.id.empty() && IsSafeComponentId(notice.id)) {
        const SettingsKey answers = SettingsKey::User(Section).Child(notice.id);
        if (answers.ReadInt64(ViewedName) > 0) {
            return false;
        }
        const TimeValue later = answers.ReadInt64(RemindLaterName);
        if (later > 0 && now < later + RemindLaterPause) {
            return false;
        }
    }
    return FitsThisProgram(notice) && IsWithinDates(notice, now);
}

void MarkNotification(const PushNotification& notice, NotificationAnswer answer) {
    if (notice.id.empty() || !IsSafeComponentId(notice.id)) {
        return;
    }
    const SettingsKey answers = SettingsKey::User(Section).Child(notice.id);
    const bool viewed = answer == NotificationAnswer::Viewed;
    answers.WriteInt(viewed ? ViewedName : RemindLaterName, CurrentTime());
    answers.DeleteValue(viewed ? RemindLaterName : ViewedName);
}

WideString NotificationsFilePath() {
    return JoinPath(CreateUserDataFolder(), Format(L"notifications-%s.txt", ProductLanguage));
}

bool FetchNotificationsFile(TaskContext& task) {
    const WideString& host = CurrentMakerServers().componentHost;
    if (host.empty()) {
        return false;
    }
    const WideString path = NotificationsFilePath();
    const SettingsKey section = SettingsKey::User(Section);
    const TimeValue polled = section.ReadInt64(PolledName);
    const TimeValue now = CurrentTime();
    if (polled > 0 && now <= polled + PollInterval) {
        return FileExists(path);
    }
    const WideString downloaded = MakeUniqueFileName(UserTempFolder(), L".tmp");
    const TaskResult result = HttpDownloadFile(
        Format(L"http://%s/components/%s/notifications/%s.txt", host, ProductLanguage, L"varnelo"), task, downloaded);
    if (result != TaskResult::Cancelled) {
        section.WriteInt(PolledName, now);
    }
    if (result == TaskResult::Done &&
        MoveFileExW(downloaded.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        return true;
    }
    std::ignore = DeleteFileRetrying(downloaded, 500);
    return false;
}

NotificationChecker::NotificationChecker(Window window, NotificationWaits waits)
    : window_(std::move(window)), waits_(waits), thread_("LPNC", [this](TaskContext& task) { Run(task); }) {}

bool NotificationChecker::Start() {
    return !CurrentMakerServers().componentHost.empty() && thread_.Start(THREAD_PRIORITY_LOWEST);
}

std::optional<PushNotification> NotificationChecker::TakeChosen() {
    const std::scoped_lock lock(mutex_);
    return std::exchange(chosen_, std::nullopt);
}

void NotificationChecker::Run(TaskContext& task) {
    if (task.Sleep(waits_.firstMs) != WaitResult::Done || !FetchNotificationsFile(task)) {
        return;
    }
    const std::optional<ByteBuffer> text = ReadWholeFile(NotificationsFilePath(), 0);
    if (!text || task.IsCancelled()) {
        return;
    }
    const std::vector<PushNotification> notices =
        ParseNotificationsFile(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    // A notice put off or not yet due may become showable while the program runs, so the list is looked at again.
    while (!notices.empty()) {
        const auto showable = std::ranges::find_if(
            notices, [](const PushNotification& notice) { return ShouldShowNotification(notice, CurrentTime()); });
        if (showable != notices.end()) {
            if (!window_.exists()) {
                return;
            }
            if (window_.isFree()) {
                {
                    const std::scoped_lock lock(mutex_);
                    chosen_ = *showable;
                }
                window_.show();
                return;
            }
        }
        if (task.Sleep(waits_.retryMs) != WaitResult::Done) {
            return;
        }
    }
}

}  // namespace vesk
