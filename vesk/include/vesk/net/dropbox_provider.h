#pragma once

#include "vesk/core/json.h"
#include "vesk/net/cloud_storage.h"

namespace vesk {

/// Where the first file service is reached and who the program is to it: settings of the section DropboxV2, with the
/// public hosts as defaults. Each host may carry ":port". Without an app key no sign-in is possible.
struct DropboxSettings {
    WideString webHost;      // The sign-in page.
    WideString apiHost;      // JSON requests.
    WideString contentHost;  // File transfers.
    WideString appKey;

    static DropboxSettings Read();
};

/// The first file service, through its version-2 HTTP interface. The access token is kept protected in the settings
/// between commands; the service hands it over directly at sign-in and renews nothing.
class DropboxProvider final : public CloudStorageProvider {
public:
    /// Loads the stored token.
    explicit DropboxProvider(CloudHost host, DropboxSettings settings = DropboxSettings::Read());

    bool IsSignedIn() const { return !token_.empty(); }

    TaskResult CheckAccount(TaskContext& task, CloudAuthState& state, CloudAccessLevel level) override;
    TaskResult Authorize(TaskContext& task, CloudAccessLevel level) override;
    void SignOut() override;
    TaskResult Upload(TaskContext& task, std::wstring_view remotePath, const WideString& localPath, WideString* link,
                      bool overwrite, std::wstring_view revision) override;
    TaskResult Download(TaskContext& task, std::wstring_view remotePath, const WideString& localPath,
                        std::wstring_view revision) override;
    TaskResult Delete(TaskContext& task, std::wstring_view path) override;
    TaskResult Exists(TaskContext& task, std::wstring_view path) override;
    TaskResult FolderExists(TaskContext& task, std::wstring_view path) override { return Exists(task, path); }
    TaskResult GetShareLink(TaskContext& task, std::wstring_view path, WideString& link) override;
    TaskResult ListFolder(TaskContext& task, std::wstring_view folder, CloudFileList& list) override;
    TaskResult ListSharedByProperty(TaskContext& task, CloudFileList& list, std::wstring_view,
                                    std::wstring_view) override {
        return ListSharedFolders(task, list);
    }
    TaskResult ListSharedFolders(TaskContext& task, CloudFileList& list) override;
    TaskResult Copy(TaskContext& task, std::wstring_view from, std::wstring_view to) override;
    TaskResult Move(TaskContext& task, std::wstring_view from, std::wstring_view to) override;
    TaskResult MoveFolder(TaskContext& task, std::wstring_view from, std::wstring_view to) override {
        return Move(task, from, to);
    }
    TaskResult CreateFolder(TaskContext& task, std::wstring_view path) override;
    TaskResult ShareFolder(TaskContext& task, std::wstring_view folder, std::wstring_view email,
                           std::wstring_view message, bool viewerOnly) override;
    TaskResult RemoveMember(TaskContext& task, std::wstring_view folder, std::wstring_view email) override;
    TaskResult MountShared(TaskContext& task, const CloudFileEntry& shared, std::wstring_view destination) override;
    TaskResult ListMembers(TaskContext& task, std::wstring_view folder, CloudMemberList& members) override;

    /// The root is the empty path; any other path starts with "/".
    static WideString ToApiPath(std::wstring_view path);

private:
    [[nodiscard]] TaskResult Call(TaskContext& task, std::string_view endpoint, const JsonWriter& arguments,
                                  ByteString& reply);
    [[nodiscard]] TaskResult CallAndParse(TaskContext& task, std::string_view endpoint, const JsonWriter& arguments,
                                          JsonNode& reply);
    /// The entry's metadata, deleted entries included. The request takes `askingShare` of the progress, the parsing
    /// the rest.
    [[nodiscard]] TaskResult GetMetadata(TaskContext& task, std::wstring_view path, double askingShare,
                                         JsonNode& reply);
    [[nodiscard]] TaskResult GetSharedFolderId(TaskContext& task, std::wstring_view path, WideString& id);
    [[nodiscard]] TaskResult ChangeWithSummary(TaskContext& task, std::string_view endpoint,
                                               const JsonWriter& arguments);
    [[nodiscard]] TaskResult UploadInSession(TaskContext& task, const WideString& apiPath, const WideString& localPath,
                                             uint64_t size, bool overwrite, std::wstring_view revision);
    ByteString ApiUrl(std::string_view endpoint) const;
    ByteString ContentUrl(std::string_view endpoint) const;
    ByteString AuthorizationHeader() const;

    CloudHost host_;
    DropboxSettings settings_;
    ByteString token_;  // UTF-8; empty when not signed in.
};

}  // namespace vesk
