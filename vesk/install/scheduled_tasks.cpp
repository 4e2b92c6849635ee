#include "vesk/install/scheduled_tasks.h"

#include <windows.h>

#include <initguid.h>
#include <mstask.h>
#include <oleauto.h>
#include <taskschd.h>

#include "vesk/core/com.h"
#include "vesk/core/format.h"
#include "vesk/core/install_location.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr TimeValue TaskLifetime = 30 * SecondsPerDay;
constexpr HRESULT TaskNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

SettingsKey TaskList(HKEY root) {
    return SettingsKey(root, Format(L"Software\\%s\\%s\\Scheduler", MakerName, ProductName));
}

/// The first scheduler's interface serves older systems, and Wine.
bool UsesFirstScheduler() {
    return IsRunningUnderWine() || !IsVistaOrLater();
}

WideString TaskName(std::wstring_view suffix) {
    return UsesFirstScheduler() ? Format(L"%s%s", ProductName, suffix)
                                : Format(L"%s\\%s%s", MakerName, ProductName, suffix);
}

/// A text that the scheduler's second interface takes and frees.
class Bstr {
public:
    explicit Bstr(std::wstring_view text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text_); }
    operator BSTR() const { return text_; }

private:
    BSTR text_;
};

VARIANT EmptyVariant() {
    VARIANT empty;
    VariantInit(&empty);
    return empty;
}

/// "2026-12-29T14:05:00" in local time.
WideString Boundary(TimeValue time) {
    const LocalTime local = ToLocalTime(time).value_or(LocalTime{});
    return Format(L"%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", local.year, local.month, local.day, local.hour, local.minute,
                  local.second);
}

void SetFirstSchedulerSecurity() {
    // Fails harmlessly when the process has set it already.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE,
                         nullptr, EOAC_NONE, nullptr);
}

ComPtr<ITaskScheduler> FirstScheduler() {
    SetFirstSchedulerSecurity();
    ComPtr<ITaskScheduler> scheduler;
    CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                     reinterpret_cast<void**>(scheduler.put()));
    return scheduler;
}

bool ScheduleWithFirstScheduler(const WideString& name, const WideString& path, const WideString& arguments,
                                TimeValue start) {
    const ComPtr<ITaskScheduler> scheduler = FirstScheduler();
    if (!scheduler) {
        return false;
    }
    scheduler->Delete(name.c_str());
    ComPtr<ITask> task;
    if (FAILED(
            scheduler->NewWorkItem(name.c_str(), CLSID_CTask, IID_ITask, reinterpret_cast<IUnknown**>(task.put()))) ||
        FAILED(task->SetApplicationName(path.c_str())) || FAILED(task->SetFlags(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON)) ||
        (!arguments.empty() && FAILED(task->SetParameters(arguments.c_str())))) {
        return false;
    }
    ComPtr<IPersistFile> file;
    if (FAILED(task->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()))) ||
        FAILED(file->Save(nullptr, TRUE))) {
        return false;
    }
    LPWSTR creator = nullptr;
    if (SUCCEEDED(task->GetCreator(&creator)) && creator) {
        const UniqueCoTaskMemory<LPWSTR> owned(creator);
        if (*creator && SUCCEEDED(task->SetAccountInformation(creator, nullptr))) {
            file->Save(nullptr, TRUE);
        }
    }
    WORD index = 0;
    ComPtr<ITaskTrigger> trigger;
    const LocalTime local = ToLocalTime(start).value_or(LocalTime{});
    TASK_TRIGGER data{};
    data.cbTriggerSize = sizeof data;
    data.wBeginYear = static_cast<WORD>(local.year);
    data.wBeginMonth = static_cast<WORD>(local.month);
    data.wBeginDay = static_cast<WORD>(local.day);
    data.wStartHour = static_cast<WORD>(local.hour);
    data.wStartMinute = static_cast<WORD>(local.minute);
    data.TriggerType = TASK_TIME_TRIGGER_ONCE;
    return SUCCEEDED(task->CreateTrigger(&index, trigger.put())) && SUCCEEDED(trigger->SetTrigger(&data)) &&
           SUCCEEDED(file->Save(nullptr, FALSE));
}

ComPtr<ITaskFolder> SecondSchedulerRoot(ComPtr<ITaskService>* keepService = nullptr) {
    ComPtr<ITaskService> service;
    CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                     reinterpret_cast<void**>(service.put()));
    ComPtr<ITaskFolder> root;
    if (!service || FAILED(service->Connect(EmptyVariant(), EmptyVariant(), EmptyVariant(), EmptyVariant())) ||
        FAILED(service->GetFolder(Bstr(L"\\"), root.put()))) {
        return {};
    }
    if (keepService) {
        *keepService = service;
    }
    return root;
}

bool DescribeTask(ITaskDefinition& definition, const WideString& path, const WideString& arguments, TimeValue start) {
    ComPtr<IRegistrationInfo> registration;
    ComPtr<IPrincipal> principal;
    ComPtr<ITaskSettings> settings;
    ComPtr<IIdleSettings> idle;
    if (FAILED(definition.get_RegistrationInfo(registration.put())) ||
        FAILED(registration->put_Author(Bstr(Format(L"%s Dovevirorazedozerivid", ProductName)))) ||
        FAILED(definition.get_Principal(principal.put())) ||
        FAILED(principal->put_LogonType(TASK_LOGON_INTERACTIVE_TOKEN)) ||
        FAILED(definition.get_Settings(settings.put())) || FAILED(settings->put_StartWhenAvailable(VARIANT_TRUE)) ||
        FAILED(settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE)) ||
        FAILED(settings->put_DeleteExpiredTaskAfter(Bstr(L"PT5M"))) || FAILED(settings->get_IdleSettings(idle.put())) ||
        FAILED(idle->put_WaitTimeout(Bstr(L"PT5M")))) {
        return false;
    }
    ComPtr<ITriggerCollection> triggers;
    ComPtr<ITrigger> trigger;
    if (FAILED(definition.get_Triggers(triggers.put())) || FAILED(triggers->Create(TASK_TRIGGER_TIME, trigger.put())) ||
        FAILED(trigger->put_Id(Bstr(L"Trigger1"))) || FAILED(trigger->put_Enabled(VARIANT_TRUE)) ||
        FAILED(trigger->put_EndBoundary(Bstr(Boundary(start + TaskLifetime)))) ||
        FAILED(trigger->put_StartBoundary(Bstr(Boundary(start))))) {
        return false;
    }
    ComPtr<IActionCollection> actions;
    ComPtr<IAction> action;
    ComPtr<IExecAction> program;
    return SUCCEEDED(definition.get_Actions(actions.put())) &&
           SUCCEEDED(actions->Create(TASK_ACTION_EXEC, action.put())) &&
           SUCCEEDED(action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(program.put()))) &&
           SUCCEEDED(program->put_Path(Bstr(path))) &&
           (arguments.empty() || SUCCEEDED(program->put_Arguments(Bstr(arguments))));
}

bool ScheduleWithSecondScheduler(const WideString& name, const WideString& path, const WideString& arguments,
                                 TimeValue start) {
    ComPtr<ITaskService> service;
    const ComPtr<ITaskFolder> root = SecondSchedulerRoot(&service);
    ComPtr<ITaskDefinition> definition;
    if (!root || FAILED(service->NewTask(0, definition.put())) || !DescribeTask(*definition, path, arguments, start)) {
        return false;
    }
    VARIANT noSecurity;
    VariantInit(&noSecurity);
    noSecurity.vt = VT_BSTR;
    noSecurity.bstrVal = SysAllocString(L"");
    ComPtr<IRegisteredTask> registered;
    const HRESULT result =
        root->RegisterTaskDefinition(Bstr(name), definition.get(), TASK_CREATE_OR_UPDATE, EmptyVariant(),
                                     EmptyVariant(), TASK_LOGON_INTERACTIVE_TOKEN, noSecurity, registered.put());
    VariantClear(&noSecurity);
    return SUCCEEDED(result);
}

/// True when the task is gone, or was never there.
bool RemoveTask(const WideString& name) {
    if (UsesFirstScheduler()) {
        const ComPtr<ITaskScheduler> scheduler = FirstScheduler();
        if (!scheduler) {
            return false;
        }
        const HRESULT result = scheduler->Delete(name.c_str());
        return SUCCEEDED(result) || result == TaskNotFound;
    }
    const ComPtr<ITaskFolder> root = SecondSchedulerRoot();
    if (!root) {
        return false;
    }
    const HRESULT result = root->DeleteTask(Bstr(name), 0);
    return SUCCEEDED(result) || result == TaskNotFound;
}

}  // namespace

bool ScheduleProgramTask(std::wstring_view suffix, const WideString& programPath, const WideString& arguments,
                         TimeValue start) {
    const ComScope com;
    const WideString name = TaskName(suffix);
    const bool scheduled = UsesFirstScheduler() ? ScheduleWithFirstScheduler(name, programPath, arguments, start)
                                                : ScheduleWithSecondScheduler(name, programPath, arguments, start);
    if (!scheduled) {
        return false;
    }
    // The user's list when the machine's cannot be written.
    if (!TaskList(HKEY_LOCAL_MACHINE).WriteString(suffix, L"1") || !TaskList(HKEY_LOCAL_MACHINE).ValueExists(suffix)) {
        TaskList(HKEY_CURRENT_USER).WriteString(suffix, L"1");
    }
    return true;
}

void DeleteProgramTask(std::wstring_view suffix) {
    const ComScope com;
    if (RemoveTask(TaskName(suffix))) {
        for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            TaskList(root).DeleteValue(suffix);
        }
    }
}

void DeleteAllProgramTasks() {
    // Both lists: a task that the machine's list could not take is in the user's.
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const WideString& suffix : TaskList(root).ValueNames()) {
            if (!suffix.empty()) {
                DeleteProgramTask(suffix);
            }
        }
    }
}

bool InstallScheduledTasks() {
    if (!IsWindows10OrLater()) {
        return false;
    }
    const WideString folder = GetInstallerPath();
    if (folder.empty()) {
        return false;
    }
    return ScheduleProgramTask(InstalledReminderTask, JoinPath(folder, ProductName, L".exe"), L"-notifyinstalled",
                               CurrentTime() + SecondsPerDay);
}

}  // namespace vesk
