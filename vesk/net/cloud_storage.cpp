#include "vesk/net/cloud_storage.h"

#include <wincrypt.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <list>

#include "vesk/core/ordered_insert.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

std::atomic<uint32_t> nextEntrySerial{0};

struct Registration {
    WideString id;
    UrlHandlerRegistry::Handler handler;
};

struct Registry {
    std::mutex mutex;
    std::list<Registration> handlers;  // The newest first.
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Sixteen of these give some 82 bits.
constexpr std::wstring_view StateAlphabet = L"abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t StateLength = 16;

}  // namespace

CloudFileEntry::CloudFileEntry() : serial(nextEntrySerial++) {}

const CloudFileEntry* CloudFileList::FindSerial(uint32_t serial) const {
    const auto found = std::ranges::find(entries_, serial, &CloudFileEntry::serial);
    return found == entries_.end() ? nullptr : &*found;
}

void CloudFileList::InsertSorted(CloudFileEntry entry) {
    const auto before = [](const CloudFileEntry& a, const CloudFileEntry& b) {
        if (a.isFolder != b.isFolder) {
            return a.isFolder;
        }
        return a.path < b.path;
    };
    entries_.insert(std::ranges::upper_bound(entries_, entry, before), std::move(entry));
}

std::optional<WideString> LocalPathForCloudFile(const WideString& folder, const CloudFileEntry& entry) {
    const std::optional<WideString> name = SanitizeFileName(entry.name);
    return name ? std::optional(JoinPath(folder, *name)) : std::nullopt;
}

WideString ShownCloudName(std::wstring_view name) {
    WideString shown(name);
    std::erase_if(shown, [](wchar_t unit) { return unit < L' ' || unit == 0x7F || IsDirectionMark(unit); });
    return shown;
}

std::optional<uint64_t> ParseCloudSize(std::wstring_view text) {
    if (text.empty() || text.size() > 20 ||
        !std::ranges::all_of(text, [](wchar_t unit) { return unit >= L'0' && unit <= L'9'; })) {
        return std::nullopt;
    }
    uint64_t size = 0;
    for (const wchar_t digit : text) {
        const uint64_t value = static_cast<uint64_t>(digit - L'0');
        if (size > (UINT64_MAX - value) / 10) {
            return std::nullopt;
        }
        size = size * 10 + value;
    }
    return size;
}

void InsertCloudMember(CloudMemberList& members, CloudMember member) {
    InsertByKey(members, std::move(member), &CloudMember::access);
}

// Whatever a service does not offer fails without a word.

TaskResult CloudStorageProvider::FolderExists(TaskContext&, std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::GetShareLink(TaskContext&, std::wstring_view, WideString& link) {
    link.clear();
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::ListFolderByProperty(TaskContext&, std::wstring_view, CloudFileList&,
                                                      std::wstring_view, std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::ListSharedByProperty(TaskContext&, CloudFileList&, std::wstring_view,
                                                      std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::ListSharedFolders(TaskContext&, CloudFileList&) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::Copy(TaskContext&, std::wstring_view, std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::Move(TaskContext&, std::wstring_view, std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::MoveFolder(TaskContext&, std::wstring_view, std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::CreateFolder(TaskContext&, std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::ShareFolder(TaskContext&, std::wstring_view, std::wstring_view, std::wstring_view,
                                             bool) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::RemoveMember(TaskContext&, std::wstring_view, std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::MountShared(TaskContext&, const CloudFileEntry&, std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::ListMembers(TaskContext&, std::wstring_view, CloudMemberList&) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::AddPropertyToEntry(TaskContext&, const CloudFileEntry&, std::wstring_view,
                                                    std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::AddPropertyToFile(TaskContext&, std::wstring_view, std::wstring_view,
                                                   std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::AddPropertyToFolder(TaskContext&, std::wstring_view, std::wstring_view,
                                                     std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::CreateShortcutToEntry(TaskContext&, const CloudFileEntry&, std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::CreateShortcutToFile(TaskContext&, std::wstring_view, std::wstring_view) {
    return TaskResult::Failed;
}
TaskResult CloudStorageProvider::CreateShortcutToFolder(TaskContext&, std::wstring_view, std::wstring_view) {
    return TaskResult::Failed;
}

bool IsOwnSchemeUrl(std::wstring_view text) {
    return text.starts_with(OwnUrlScheme);
}

void UrlHandlerRegistry::Register(std::wstring_view id, Handler handler) {
    Registry& registry = TheRegistry();
    const std::scoped_lock lock(registry.mutex);
    const WideString key(id.substr(0, MaxShortTextLength));
    const auto present = std::ranges::find(registry.handlers, key, &Registration::id);
    if (present != registry.handlers.end()) {
        present->handler = std::move(handler);
    } else {
        registry.handlers.push_front({key, std::move(handler)});
    }
}

void UrlHandlerRegistry::Remove(std::wstring_view id) {
    Registry& registry = TheRegistry();
    const std::scoped_lock lock(registry.mutex);
    const auto present = std::ranges::find(registry.handlers, id, &Registration::id);
    if (present != registry.handlers.end()) {
        registry.handlers.erase(present);
    }
}

bool UrlHandlerRegistry::IsRegistered(std::wstring_view id) {
    Registry& registry = TheRegistry();
    const std::scoped_lock lock(registry.mutex);
    return std::ranges::find(registry.handlers, id, &Registration::id) != registry.handlers.end();
}

bool UrlHandlerRegistry::Dispatch(std::wstring_view url) {
    if (!IsOwnSchemeUrl(url)) {
        return false;
    }
    std::wstring_view received = url.substr(OwnUrlScheme.size());
    if (received.starts_with(L"//")) {
        received.remove_prefix(2);
    }
    std::wstring_view id = received.substr(0, std::min(received.find_first_of(L"?#"), MaxShortTextLength));
    if (id.empty() || id == L"/") {
        return false;
    }
    if (id.ends_with(L'/')) {
        id.remove_suffix(1);
    }
    Registry& registry = TheRegistry();
    const std::scoped_lock lock(registry.mutex);
    const auto present = std::ranges::find(registry.handlers, id, &Registration::id);
    if (present == registry.handlers.end()) {
        return false;
    }
    present->handler(received);
    return true;
}

RedirectWait::RedirectWait(std::wstring_view id)
    : id_(id.substr(0, MaxShortTextLength)), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    UrlHandlerRegistry::Register(id_, [this](std::wstring_view received) {
        {
            const std::scoped_lock lock(mutex_);
            received_ = received;
        }
        SetEvent(event_.get());
    });
    registered_ = true;
}

TaskResult RedirectWait::Wait(TaskContext& task) {
    task.BeginIndeterminate();
    task.SetStatusText(L"Wachten op redirect van web browser", 0);
    task.SetStatusText(L"Klik op Annuleren als er een probleem is in de browser.", 1);
    const WaitResult waited = event_ ? task.WaitForHandle(event_.get()) : WaitResult::TimedOut;
    task.EndIndeterminate();
    switch (waited) {
        case WaitResult::Done:
            return TaskResult::Done;
        case WaitResult::Cancelled:
            return TaskResult::Cancelled;
        case WaitResult::TimedOut:
            break;
    }
    return TaskResult::Failed;
}

WideString RedirectWait::Received() const {
    const std::scoped_lock lock(mutex_);
    return received_;
}

void RedirectWait::End() {
    if (registered_) {
        UrlHandlerRegistry::Remove(id_);
        registered_ = false;
    }
}

TaskResult SignInThroughBrowser(TaskContext& task, const CloudHost& host, std::wstring_view id, std::wstring_view page,
                                WideString& received) {
    received.clear();
    RedirectWait wait(id);
    if (!host.openBrowser || !host.openBrowser(page)) {
        task.ReportError(CannotAuthorizeText);
        return TaskResult::Failed;
    }
    const TaskResult waited = wait.Wait(task);
    if (host.bringToFront) {
        host.bringToFront();
    }
    wait.End();
    if (waited == TaskResult::Failed) {
        task.ReportError(CannotAuthorizeText);
    }
    received = wait.Received();
    return waited;
}

WideString NewAuthorizationState() {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        return {};
    }
    std::array<uint32_t, StateLength> draws{};
    const bool drawn = CryptGenRandom(provider, sizeof draws, reinterpret_cast<BYTE*>(draws.data()));
    CryptReleaseContext(provider, 0);
    WideString state;
    if (drawn) {
        for (const uint32_t draw : draws) {
            state += StateAlphabet[draw % StateAlphabet.size()];
        }
    }
    return state;
}

bool MayHaveBeenCut(std::wstring_view received) {
    return OwnUrlScheme.size() + received.size() >= MaxShortTextLength;
}

}  // namespace vesk
