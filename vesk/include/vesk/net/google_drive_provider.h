#pragma once

#include "vesk/core/json.h"
#include "vesk/net/cloud_storage.h"

namespace vesk {

/// Where the second file service is reached and who the program is to it: settings of the section GoogleDrive, with
/// the public hosts as defaults. Each host may carry ":port". Without a client id no sign-in is possible.
struct GoogleDriveSettings {
    WideString signInHost;  // The consent page and the token endpoint.
    WideString apiHost;     // Files; the scopes are addresses on it too.
    WideString clientId;

    static GoogleDriveSettings Read();
};

/// The second file service. It signs in with an authorisation code and keeps an access token, its expiry, a refresh
/// token and the scopes granted in the settings section GoogleDriveAuthCache, the tokens protected; it holds no token
/// of its own, so every operation reads the cache afresh. Files are known to the service by id only, so every
/// operation first turns its paths into ids.
class GoogleDriveProvider final : public CloudStorageProvider {
public:
    explicit GoogleDriveProvider(CloudHost host, GoogleDriveSettings settings = GoogleDriveSettings::Read());

    TaskResult CheckAccount(TaskContext& task, CloudAuthState& state, CloudAccessLevel level) override;
    TaskResult Authorize(TaskContext& task, CloudAccessLevel level) override;
    /// Forgets both tokens; the scopes stay.
    void SignOut() override;
    TaskResult Upload(TaskContext& task, std::wstring_view remotePath, const WideString& localPath, WideString* link,
                      bool overwrite, std::wstring_view revision) override;
    TaskResult Download(TaskContext& task, std::wstring_view remotePath, const WideString& localPath,
                        std::wstring_view revision) override;
    TaskResult Delete(TaskContext& task, std::wstring_view path) override;
    TaskResult Exists(TaskContext& task, std::wstring_view path) override;
    TaskResult FolderExists(TaskContext& task, std::wstring_view path) override;
    TaskResult GetShareLink(TaskContext& task, std::wstring_view path, WideString& link) override;
    TaskResult ListFolderByProperty(TaskContext& task, std::wstring_view folder, CloudFileList& list,
                                    std::wstring_view key, std::wstring_view value) override;
    TaskResult ListFolder(TaskContext& task, std::wstring_view folder, CloudFileList& list) override;
    TaskResult ListSharedByProperty(TaskContext& task, CloudFileList& list, std::wstring_view key,
                                    std::wstring_view value) override;
    TaskResult ListSharedFolders(TaskContext& task, CloudFileList& list) override;
    TaskResult Copy(TaskContext& task, std::wstring_view from, std::wstring_view to) override;
    TaskResult Move(TaskContext& task, std::wstring_view from, std::wstring_view to) override;
    TaskResult CreateFolder(TaskContext& task, std::wstring_view path) override;
    TaskResult ShareFolder(TaskContext& task, std::wstring_view folder, std::wstring_view email,
                           std::wstring_view message, bool viewerOnly) override;
    TaskResult RemoveMember(TaskContext& task, std::wstring_view folder, std::wstring_view email) override;
    TaskResult MountShared(TaskContext& task, const CloudFileEntry& shared, std::wstring_view destination) override;
    TaskResult ListMembers(TaskContext& task, std::wstring_view folder, CloudMemberList& members) override;
    TaskResult AddPropertyToEntry(TaskContext& task, const CloudFileEntry& entry, std::wstring_view key,
                                  std::wstring_view value) override;
    TaskResult AddPropertyToFile(TaskContext& task, std::wstring_view path, std::wstring_view key,
                                 std::wstring_view value) override;
    TaskResult AddPropertyToFolder(TaskContext& task, std::wstring_view path, std::wstring_view key,
                                   std::wstring_view value) override;
    TaskResult CreateShortcutToEntry(TaskContext& task, const CloudFileEntry& entry, std::wstring_view folder) override;
    TaskResult CreateShortcutToFile(TaskContext& task, std::wstring_view path, std::wstring_view folder) override;
    TaskResult CreateShortcutToFolder(TaskContext& task, std::wstring_view path, std::wstring_view folder) override;

    /// Renews the access token when less than twenty minutes of it remain. Only the service's refusal of the refresh
    /// token signs the user out; a renewal that could not be asked for keeps it.
    [[nodiscard]] TaskResult EnsureFreshToken(TaskContext& task);
    /// The scope of an access level: an address on the API host.
    WideString ScopeOf(CloudAccessLevel level) const;
    /// Whether the scopes granted so far cover this one, "+"-separated.
    static bool HasGrantedScope(std::wstring_view scope);

private:
    enum class Renewal { Renewed, Cancelled, Unreachable, Refused };

    [[nodiscard]] Renewal RefreshAccessToken(TaskContext& task, std::wstring_view scope);
    [[nodiscard]] TaskResult RunAuthorizationFlow(TaskContext& task, std::wstring_view scope);
    [[nodiscard]] TaskResult ExchangeCode(TaskContext& task, std::wstring_view code);
    [[nodiscard]] TaskResult GetAccessTokenForRequest(TaskContext& task, ByteString& token);
    [[nodiscard]] TaskResult FreshToken(TaskContext& task, double share, ByteString& token);

    [[nodiscard]] TaskResult Get(TaskContext& task, std::string_view path, std::string_view query,
                                 const ByteString& token, JsonNode& reply);
    [[nodiscard]] TaskResult Send(TaskContext& task, std::string_view method, std::string_view path,
                                  const ByteString& token, const JsonWriter* json, ByteString* reply);
    [[nodiscard]] TaskResult ResolveFolderPath(TaskContext& task, std::wstring_view path, bool create, WideString& id);
    [[nodiscard]] TaskResult FindFileByPath(TaskContext& task, std::wstring_view path, WideString& id,
                                            WideString& revision);
    /// A file of that path, else a folder.
    [[nodiscard]] TaskResult FindFileOrFolder(TaskContext& task, std::wstring_view path, WideString& id);
    [[nodiscard]] TaskResult ListItems(TaskContext& task, std::wstring_view path, CloudFileList& list,
                                       std::wstring_view condition, bool shared);
    [[nodiscard]] TaskResult AddProperty(TaskContext& task, std::wstring_view id, std::wstring_view key,
                                         std::wstring_view value);
    [[nodiscard]] TaskResult CreateShortcut(TaskContext& task, std::wstring_view name, std::wstring_view targetId,
                                            std::wstring_view folder);
    [[nodiscard]] TaskResult GetPermissionId(TaskContext& task, std::wstring_view email, WideString& id);
    [[nodiscard]] TaskResult SendUpload(TaskContext& task, const ByteString& token, std::wstring_view title,
                                        std::wstring_view parentId, std::wstring_view replacedId,
                                        const WideString& localPath, WideString* link);

    ByteString ApiUrl(std::string_view path) const;
    ByteString TokenUrl() const;

    CloudHost host_;
    GoogleDriveSettings settings_;
};

/// The search condition of a listing by property: key and value quoted as the service's query language expects.
WideString PropertyCondition(std::wstring_view key, std::wstring_view value);

}  // namespace vesk
