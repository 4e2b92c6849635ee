#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/core/unique_handle.h"

// What the upload and download commands and the cloud file dialogs see of a file-storage service, and the way a
// sign-in in the user's browser comes back to the waiting program: as an address of the program's own scheme that a
// second start of the program hands to the running one.

namespace vesk {

/// What CheckAccount learnt besides its result.
enum class CloudAuthState : int32_t { Authorized = 0, Unreachable = 1, NeedsAuthorization = 2 };

/// The access asked for. The commands ask for OwnFiles.
enum class CloudAccessLevel : int32_t { OwnFiles = 0, ReadOnly = 1, Full = 2 };

/// One listed file or folder. Paths are "/"-separated from the root "/".
struct CloudFileEntry {
    CloudFileEntry();

    WideString name;
    WideString path;  // Empty for a shared folder that is not yet in the user's storage.
    bool isFolder = false;
    std::optional<uint64_t> size;  // Bytes; nothing when the service did not tell it plainly. 0 for a folder.
    WideString itemId;             // What names the item in later requests, where the service needs it.
    uint32_t serial;               // Unique in this process: the dialogs find an entry again by it.
};

class CloudFileList {
public:
    using Entries = std::vector<CloudFileEntry>;

    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const CloudFileEntry& operator[](size_t index) const { return entries_[index]; }
    const CloudFileEntry* FindSerial(uint32_t serial) const;

    void Append(CloudFileEntry entry) { entries_.push_back(std::move(entry)); }
    /// Folders before files, each group by path in code-unit order; an equal path goes after those present.
    void InsertSorted(CloudFileEntry entry);
    void Clear() { entries_.clear(); }
    void Swap(CloudFileList& other) noexcept { entries_.swap(other.entries_); }

private:
    Entries entries_;
};

enum class CloudMemberAccess : int32_t { Other = 0, Editor = 1, Viewer = 2 };

struct CloudMember {
    WideString email;
    CloudMemberAccess access = CloudMemberAccess::Other;
};

/// In ascending order of access; members of one access keep the order in which the service listed them.
using CloudMemberList = std::vector<CloudMember>;
void InsertCloudMember(CloudMemberList& members, CloudMember member);

/// Where a listed file goes in a local folder: its name made safe for the file system. Nothing when no safe name is
/// left, such as for "..".
std::optional<WideString> LocalPathForCloudFile(const WideString& folder, const CloudFileEntry& entry);
/// A listed name as it may be shown: without the control characters and the marks that change the direction of
/// text, with which a name can pass for another ("evil<RLO>lnv.exe" reads "evilexe.vnl").
WideString ShownCloudName(std::wstring_view name);
/// A size as a service writes it, the whole text a count of bytes; nothing for a sign, a fraction, an exponent or a
/// count past 64 bits.
std::optional<uint64_t> ParseCloudSize(std::wstring_view text);

/// What a provider needs of the program around it, since it has no window of its own.
struct CloudHost {
    /// Shows an address in the user's web browser. False when it could not.
    std::function<bool(std::wstring_view url)> openBrowser;
    /// Brings the program's own top-level window back to the front after the browser had it.
    std::function<void()> bringToFront;
};

/// A cloud storage service. A command makes one for its duration. Every operation but SignOut reports through the
/// task, whose errors the progress window shows, and returns Done, Cancelled or Failed. Operations that a service
/// does not offer fail at once.
class CloudStorageProvider {
public:
    virtual ~CloudStorageProvider() = default;

    [[nodiscard]] virtual TaskResult CheckAccount(TaskContext& task, CloudAuthState& state, CloudAccessLevel level) = 0;
    [[nodiscard]] virtual TaskResult Authorize(TaskContext& task, CloudAccessLevel level) = 0;
    virtual void SignOut() = 0;
    /// link, when given, receives the address of the uploaded file where the service tells it.
    [[nodiscard]] virtual TaskResult Upload(TaskContext& task, std::wstring_view remotePath,
                                            const WideString& localPath, WideString* link, bool overwrite,
                                            std::wstring_view revision) = 0;
    /// An existing local file is replaced only when the download is complete.
    [[nodiscard]] virtual TaskResult Download(TaskContext& task, std::wstring_view remotePath,
                                              const WideString& localPath, std::wstring_view revision) = 0;
    [[nodiscard]] virtual TaskResult Delete(TaskContext& task, std::wstring_view path) = 0;
    [[nodiscard]] virtual TaskResult Exists(TaskContext& task, std::wstring_view path) = 0;
    [[nodiscard]] virtual TaskResult FolderExists(TaskContext& task, std::wstring_view path);
    [[nodiscard]] virtual TaskResult GetShareLink(TaskContext& task, std::wstring_view path, WideString& link);
    virtual bool ReservedQuery() const { return false; }
    [[nodiscard]] virtual TaskResult ListFolderByProperty(TaskContext& task, std::wstring_view folder,
                                                          CloudFileList& list, std::wstring_view key,
                                                          std::wstring_view value);
    [[nodiscard]] virtual TaskResult ListFolder(TaskContext& task, std::wstring_view folder, CloudFileList& list) = 0;
    [[nodiscard]] virtual TaskResult ListSharedByProperty(TaskContext& task, CloudFileList& list, std::wstring_view key,
                                                          std::wstring_view value);
    [[nodiscard]] virtual TaskResult ListSharedFolders(TaskContext& task, CloudFileList& list);
    [[nodiscard]] virtual TaskResult Copy(TaskContext& task, std::wstring_view from, std::wstring_view to);
    [[nodiscard]] virtual TaskResult Move(TaskContext& task, std::wstring_view from, std::wstring_view to);
    [[nodiscard]] virtual TaskResult MoveFolder(TaskContext& task, std::wstring_view from, std::wstring_view to);
    [[nodiscard]] virtual TaskResult CreateFolder(TaskContext& task, std::wstring_view path);
    [[nodiscard]] virtual TaskResult ShareFolder(TaskContext& task, std::wstring_view folder, std::wstring_view email,
                                                 std::wstring_view message, bool viewerOnly);
    [[nodiscard]] virtual TaskResult RemoveMember(TaskContext& task, std::wstring_view folder, std::wstring_view email);
    [[nodiscard]] virtual TaskResult MountShared(TaskContext& task, const CloudFileEntry& shared,
                                                 std::wstring_view destination);
    [[nodiscard]] virtual TaskResult ListMembers(TaskContext& task, std::wstring_view folder, CloudMemberList& members);
    [[nodiscard]] virtual TaskResult AddPropertyToEntry(TaskContext& task, const CloudFileEntry& entry,
                                                        std::wstring_view key, std::wstring_view value);
    [[nodiscard]] virtual TaskResult AddPropertyToFile(TaskContext& task, std::wstring_view path, std::wstring_view key,
                                                       std::wstring_view value);
    [[nodiscard]] virtual TaskResult AddPropertyToFolder(TaskContext& task, std::wstring_view path,
                                                         std::wstring_view key, std::wstring_view value);
    [[nodiscard]] virtual TaskResult CreateShortcutToEntry(TaskContext& task, const CloudFileEntry& entry,
                                                           std::wstring_view folder);
    [[nodiscard]] virtual TaskResult CreateShortcutToFile(TaskContext& task, std::wstring_view path,
                                                          std::wstring_view folder);
    [[nodiscard]] virtual TaskResult CreateShortcutToFolder(TaskContext& task, std::wstring_view path,
                                                            std::wstring_view folder);
};

/// "orvik.varnelo:", as the installer registers it with the shell.
inline constexpr std::wstring_view OwnUrlScheme = L"orvik.varnelo:";

/// Exactly the scheme and its colon at the start, in these letters.
bool IsOwnSchemeUrl(std::wstring_view text);

/// The handlers that wait for an address of the program's own scheme, by id ("dropboxauth"). Any thread may use it.
class UrlHandlerRegistry {
public:
    /// Gets the text after the scheme, its colon and an optional "//": the id with its query or fragment.
    using Handler = std::function<void(std::wstring_view received)>;

    /// Replaces the handler of an id that is present.
    static void Register(std::wstring_view id, Handler handler);
    static void Remove(std::wstring_view id);
    /// Hands the address to the handler of its id. False when there is none, which is no error.
    static bool Dispatch(std::wstring_view url);
    static bool IsRegistered(std::wstring_view id);
};

/// One sign-in's wait for its address: registered while it lives.
class RedirectWait {
public:
    explicit RedirectWait(std::wstring_view id);
    RedirectWait(const RedirectWait&) = delete;
    RedirectWait& operator=(const RedirectWait&) = delete;
    ~RedirectWait() { End(); }

    const WideString& Id() const { return id_; }
    /// Done when the address came, Cancelled when the user gave up waiting. The task's window stays responsive, so
    /// the address can come in meanwhile.
    [[nodiscard]] TaskResult Wait(TaskContext& task);
    /// What came, without the scheme.
    WideString Received() const;
    /// Leaves the registry; the received text stays.
    void End();

private:
    WideString id_;
    UniqueKernelHandle event_;
    mutable std::mutex mutex_;
    WideString received_;
    bool registered_ = false;
};

/// The text both services' sign-ins report when it could not run.
inline constexpr wchar_t CannotAuthorizeText[] = L"Kon toepassing niet autoriseren.";

/// Shows the sign-in page in the browser and waits until the browser comes back with an address for that id, or the
/// user gives up; then the program's window comes to the front again. A page that could not be shown and a wait that
/// failed are reported. received is what came after the scheme.
[[nodiscard]] TaskResult SignInThroughBrowser(TaskContext& task, const CloudHost& host, std::wstring_view id,
                                              std::wstring_view page, WideString& received);

/// A fresh value that nobody can predict, for a sign-in's "state": short, since the whole returning address has to
/// pass the 259 characters that a forwarded argument holds. Empty when the system's generator failed.
WideString NewAuthorizationState();

/// Whether the address that brought this text back may have been cut on its way.
bool MayHaveBeenCut(std::wstring_view received);

}  // namespace vesk
