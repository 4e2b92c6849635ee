#include "vesk/net/dropbox_provider.h"

#include <algorithm>
#include <unordered_set>

#include "vesk/core/browser.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/core/web_encoding.h"
#include "vesk/net/http_client.h"
#include "vesk/net/https_request.h"

namespace vesk {
namespace {

constexpr wchar_t Section[] = L"DropboxV2";
constexpr wchar_t TokenName[] = L"Token";
constexpr std::wstring_view RedirectId = L"dropboxauth";
constexpr DWORD ExchangeLimitMs = 40'000;
// Up to this size a file goes in one request; larger ones in a session of pieces this large.
constexpr uint64_t SessionChunk = 157'286'400;

constexpr wchar_t CannotParseToken[] = L"Kon toegangstoken van antwoord niet parseren.";

// A listing that goes past these is no folder of a user's, but a service that keeps saying there is more.
constexpr size_t MaxListingPages = 200;
constexpr size_t MaxListingEntries = 100'000;

/// Follows the cursors of a listing for as long as the service says there is more, but never round in a circle and
/// never without end: a cursor that came before, or a listing too long, ends it with a message.
class ListingPages {
public:
    /// Whether the cursor of the next page may be followed, having listed that many entries so far.
    bool MayFollow(TaskContext& task, const WideString& cursor, size_t listed) {
        if (listed < MaxListingEntries && cursors_.size() < MaxListingPages && cursors_.insert(cursor).second) {
            return true;
        }
        task.ReportError(Format(L"De cloudservice bleef meer items aankondigen; de lijst is na %u items afgebroken.",
                                static_cast<unsigned>(listed)));
        return false;
    }

private:
    std::unordered_set<WideString> cursors_;
};

/// The service reads its argument header as ASCII: every character beyond it is written as \uXXXX, a pair of them
/// for a character beyond the basic plane. Only strings hold such characters, so the JSON stays the same.
ByteString AsciiJson(std::string_view utf8) {
    ByteString ascii;
    for (const wchar_t unit : Utf8ToWide(utf8)) {
        if (unit < 0x80) {
            ascii += static_cast<char>(unit);
        } else {
            AppendFormat(ascii, "\\u%04x", static_cast<unsigned>(unit));
        }
    }
    return ascii;
}

void WriteMode(JsonWriter& json, bool overwrite, std::wstring_view revision) {
    if (overwrite) {
        json.WriteString(L"mode", L"overwrite");
        return;
    }
    if (!revision.empty()) {
        json.BeginObject(L"mode");
        json.WriteString(L".tag", L"update");
        json.WriteString(L"update", revision);
        json.EndObject();
    } else {
        json.WriteString(L"mode", L"add");
    }
    json.WriteBool(L"autorename", false);
}

JsonWriter ObjectOf(std::wstring_view key, std::wstring_view value) {
    JsonWriter json;
    json.BeginObject();
    json.WriteString(key, value);
    json.EndObject();
    return json;
}

JsonWriter FromTo(std::wstring_view from, std::wstring_view to) {
    JsonWriter json;
    json.BeginObject();
    json.WriteString(L"from_path", DropboxProvider::ToApiPath(from));
    json.WriteString(L"to_path", DropboxProvider::ToApiPath(to));
    json.EndObject();
    return json;
}

/// {".tag": "email", "email": address} under that key.
void WriteEmailMember(JsonWriter& json, std::wstring_view key, std::wstring_view email) {
    json.BeginObject(key);
    json.WriteString(L".tag", L"email");
    json.WriteString(L"email", email);
    json.EndObject();
}

bool IsSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

/// The last element of a path without its extension.
WideString FolderTitle(std::wstring_view path) {
    std::wstring_view name = path.substr(path.find_last_of(L'/') + 1);
    if (const size_t dot = name.find_last_of(L'.'); dot != name.npos && dot > 0) {
        name = name.substr(0, dot);
    }
    return WideString(name);
}

void ShowLines(TaskContext& task, std::wstring_view heading, std::wstring_view detail) {
    task.SetStatusText(heading, 0);
    task.SetStatusText(detail, 1);
    task.SetProgress(0);
}

void Finish(TaskContext& task, std::wstring_view detail) {
    task.SetStatusText(detail, 1);
    task.SetProgress(1.0);
}

}  // namespace

DropboxSettings DropboxSettings::Read() {
    const SettingsKey key = SettingsKey::User(Section);
    return {key.ReadString(L"WebHost", L"www.dropbox.com"), key.ReadString(L"ApiHost", L"api.dropboxapi.com"),
            key.ReadString(L"ContentHost", L"content.dropboxapi.com"), key.ReadString(L"AppKey")};
}

DropboxProvider::DropboxProvider(CloudHost host, DropboxSettings settings)
    : host_(std::move(host)), settings_(std::move(settings)) {
    const ByteString stored = WideToUtf8(SettingsKey::User(Section).ReadProtected(TokenName).value_or(WideString()));
    // A token that does not fit was cut somewhere, and a cut token only fails later.
    if (stored.size() <= MaxShortTextLength) {
        token_ = stored;
    }
}

WideString DropboxProvider::ToApiPath(std::wstring_view path) {
    if (path.empty() || path == L"/") {
        return {};
    }
    return WideString(path.starts_with(L'/') ? path : WideString(L"/") + WideString(path))
        .substr(0, MaxShortTextLength);
}

ByteString DropboxProvider::ApiUrl(std::string_view endpoint) const {
    return Format("https://%s%s", WideToUtf8(settings_.apiHost), ByteString(endpoint));
}

ByteString DropboxProvider::ContentUrl(std::string_view endpoint) const {
    return Format("https://%s%s", WideToUtf8(settings_.contentHost), ByteString(endpoint));
}

ByteString DropboxProvider::AuthorizationHeader() const {
    return Format("Authorization: Bearer %s", token_);
}

TaskResult DropboxProvider::CheckAccount(TaskContext& task, CloudAuthState& state, CloudAccessLevel) {
    state = CloudAuthState::Authorized;
    ShowLines(task, L"Verzoek om Accountinformatie", L"Aanvraag wordt voorbereid...");
    if (token_.empty()) {
        state = CloudAuthState::NeedsAuthorization;
        return TaskResult::Failed;
    }
    int status = 0;
    ByteBuffer body;
    const TaskResult sent = HttpsExchange(ApiUrl("/2/users/get_current_account"), task, "POST", AuthorizationHeader(),
                                          status, body, ExchangeLimitMs, ExchangeLimitMs);
    if (sent != TaskResult::Done) {
        // No answer says nothing about the token.
        if (sent == TaskResult::Failed) {
            state = CloudAuthState::Unreachable;
        }
        return sent;
    }
    if (!IsSuccessStatus(status)) {
        state = status == 401 || status == 403 ? CloudAuthState::NeedsAuthorization : CloudAuthState::Unreachable;
        return TaskResult::Failed;
    }
    Finish(task, L"Aanvraag voltooid");
    return TaskResult::Done;
}

TaskResult DropboxProvider::Authorize(TaskContext& task, CloudAccessLevel) {
    // The service's sign-in page no longer works in the older versions of that browser.
    if (DefaultBrowserKind() == BrowserKind::InternetExplorer && !IsInternetExplorerAtLeast(10)) {
        task.ReportError(
            L"Dropbox ondersteunt niet langer de Internet Explorer 9 en eerdere versies.\r\n\r\nU moet uw browser naar "
            L"Internet Explorer 10 of hoger bijwerken. U kunt ook een andere browser, zoals Google Chrome of Mozilla "
            L"Firefox gebruiken.");
        return TaskResult::Failed;
    }
    const WideString state = NewAuthorizationState();
    if (settings_.appKey.empty() || state.empty()) {
        task.ReportError(CannotAuthorizeText);
        return TaskResult::Failed;
    }
    const WideString page =
        Format(L"https://%s/oauth2/authorize?response_type=token&client_id=%U&redirect_uri=%s%s&state=%s",
               settings_.webHost, settings_.appKey, OwnUrlScheme, RedirectId, state);
    WideString received;
    if (const TaskResult returned = SignInThroughBrowser(task, host_, RedirectId, page, received);
        returned != TaskResult::Done) {
        return returned;
    }
    if (received.size() <= RedirectId.size() || received[RedirectId.size()] != L'#') {
        task.ReportError(CannotParseToken);
        return TaskResult::Failed;
    }
    if (received.find(L"access_denied") != received.npos) {
        return TaskResult::Cancelled;
    }
    const FormFields fields = ParseFormQuery(std::wstring_view(received).substr(RedirectId.size() + 1));
    const WideString token = GetValueOr(fields, L"access_token");
    const ByteString tokenBytes = WideToUtf8(token);
    if (MayHaveBeenCut(received) || GetValueOr(fields, L"state") != state || token.empty() ||
        tokenBytes.size() > MaxShortTextLength) {
        task.ReportError(CannotParseToken);
        return TaskResult::Failed;
    }
    if (!SettingsKey::User(Section).WriteProtected(TokenName, token)) {
        task.ReportError(CannotAuthorizeText);
        return TaskResult::Failed;
    }
    token_ = tokenBytes;
    return TaskResult::Done;
}

void DropboxProvider::SignOut() {
    token_.clear();
    DeleteSetting(Section, TokenName);
}

TaskResult DropboxProvider::Upload(TaskContext& task, std::wstring_view remotePath, const WideString& localPath,
                                   WideString*, bool overwrite, std::wstring_view revision) {
    ShowLines(task, L"Upload Bestand", L"Upload voorbereiden...");
    const WideString apiPath = ToApiPath(remotePath);
    if (!FileExists(localPath)) {
        return TaskResult::Failed;
    }
    const uint64_t size = FileSizeByName(localPath);
    TaskResult sent = TaskResult::Failed;
    if (size > SessionChunk) {
        sent = UploadInSession(task, apiPath, localPath, size, overwrite, revision);
    } else {
        JsonWriter arguments;
        arguments.BeginObject();
        arguments.WriteString(L"path", apiPath);
        WriteMode(arguments, overwrite, revision);
        arguments.EndObject();
        const ByteString headers =
            Format("%s\r\nDropbox-API-Arg: %s", AuthorizationHeader(), AsciiJson(arguments.Text()));
        HttpsBody body{.file = localPath, .contentType = "application/octet-stream"};
        ByteString reply;
        sent = HttpsRequest(task, "POST", ContentUrl("/2/files/upload"), headers, body, &reply);
    }
    if (sent != TaskResult::Done) {
        return sent;
    }
    Finish(task, L"Upload voltooid");
    return TaskResult::Done;
}

TaskResult DropboxProvider::UploadInSession(TaskContext& task, const WideString& apiPath, const WideString& localPath,
                                            uint64_t size, bool overwrite, std::wstring_view revision) {
    enum class Step { Start, Append, Finish };
    const uint64_t chunks = std::max<uint64_t>(1, (size + SessionChunk / 2) / SessionChunk);
    const double share = 1.0 / static_cast<double>(chunks);
    double done = 0;
    uint64_t remaining = size;
    WideString session;
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    for (Step step = Step::Start;;) {
        JsonWriter arguments;
        arguments.BeginObject();
        if (step != Step::Start) {
            arguments.BeginObject(L"cursor");
            arguments.WriteString(L"session_id", session);
            arguments.WriteInt(L"offset", static_cast<int64_t>(size - remaining));
            arguments.EndObject();
        }
        if (step == Step::Finish) {
            arguments.BeginObject(L"commit");
            arguments.WriteString(L"path", apiPath);
            if (overwrite) {
                arguments.WriteString(L"mode", L"overwrite");
                arguments.WriteBool(L"autorename", false);
            } else {
                WriteMode(arguments, false, revision);
            }
            arguments.WriteBool(L"mute", false);
            arguments.EndObject();
        } else {
            arguments.WriteBool(L"close", false);
        }
        arguments.EndObject();
        static constexpr std::string_view Endpoints[] = {
            "/2/files/upload_session/start", "/2/files/upload_session/append_v2", "/2/files/upload_session/finish"};
        const ByteString headers =
            Format("%s\r\nDropbox-API-Arg: %s", AuthorizationHeader(), AsciiJson(arguments.Text()));
        const uint64_t length = std::min(remaining, SessionChunk);
        HttpsBody body{.file = localPath,
                       .fileOffset = size - remaining,
                       .fileLength = length,
                       .contentType = "application/octet-stream"};
        ByteString reply;
        ForwardingTaskContext sending(task, done, 0.95 * share);
        if (const TaskResult sent =
                HttpsRequest(sending, "POST", ContentUrl(Endpoints[static_cast<int>(step)]), headers, body, &reply);
            sent != TaskResult::Done) {
            return sent;
        }
        if (step == Step::Start) {
            ForwardingTaskContext parsing(task, done + 0.95 * share, 0.05 * share);
            JsonNode answer;
            if (const TaskResult parsed = ParseJson(parsing, reply, answer); parsed != TaskResult::Done) {
                return parsed;
            }
            if ((session = answer.GetString(L"session_id")).empty()) {
                return TaskResult::Failed;
            }
        }
        if (step == Step::Finish) {
            return TaskResult::Done;
        }
        done += share;
        remaining -= length;
        step = remaining <= SessionChunk ? Step::Finish : Step::Append;
        task.SetProgress(done);
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
    }
}

TaskResult DropboxProvider::Download(TaskContext& task, std::wstring_view remotePath, const WideString& localPath,
                                     std::wstring_view revision) {
    ShowLines(task, L"Download Bestand", L"Aanvraag wordt voorbereid...");
    const WideString apiPath = ToApiPath(remotePath);
    const JsonWriter arguments =
        ObjectOf(L"path", revision.empty() ? apiPath : Format(L"rev:%s", WideString(revision)));
    const ByteString headers = Format("%s\r\nDropbox-API-Arg: %s", AuthorizationHeader(), AsciiJson(arguments.Text()));
    if (const TaskResult got =
            HttpsGetToFile(task, ContentUrl("/2/files/download"), {}, headers, localPath, nullptr, false);
        got != TaskResult::Done) {
        return got;
    }
    Finish(task, L"Download voltooid");
    return TaskResult::Done;
}

TaskResult DropboxProvider::Call(TaskContext& task, std::string_view endpoint, const JsonWriter& arguments,
                                 ByteString& reply) {
    const HttpsBody body{.text = arguments.Text(), .contentType = "application/json"};
    return HttpsRequest(task, "POST", ApiUrl(endpoint), AuthorizationHeader(), body, &reply);
}

TaskResult DropboxProvider::CallAndParse(TaskContext& task, std::string_view endpoint, const JsonWriter& arguments,
                                         JsonNode& reply) {
    ByteString text;
    ForwardingTaskContext sending(task, 0, 0.9);
    if (const TaskResult sent = Call(sending, endpoint, arguments, text); sent != TaskResult::Done) {
        return sent;
    }
    ForwardingTaskContext parsing(task, 0.9, 0.1);
    return ParseJson(parsing, text, reply);
}

TaskResult DropboxProvider::Delete(TaskContext& task, std::wstring_view path) {
    ShowLines(task, L"Verwijder Bestand", L"Aanvraag wordt voorbereid...");
    ByteString reply;
    if (const TaskResult sent = Call(task, "/2/files/delete", ObjectOf(L"path", ToApiPath(path)), reply);
        sent != TaskResult::Done) {
        return sent;
    }
    Finish(task, L"Aanvraag voltooid");
    return TaskResult::Done;
}

TaskResult DropboxProvider::GetMetadata(TaskContext& task, std::wstring_view path, double askingShare,
                                        JsonNode& reply) {
    ForwardingTaskContext asking(task, 0, askingShare);
    ShowLines(asking, L"Bestand-/Mapinformatie Aanvragen", L"Aanvraag wordt voorbereid...");
    JsonWriter arguments;
    arguments.BeginObject();
    arguments.WriteString(L"path", ToApiPath(path));
    arguments.WriteBool(L"include_deleted", true);
    arguments.EndObject();
    ByteString text;
    if (const TaskResult sent = Call(asking, "/2/files/get_metadata", arguments, text); sent != TaskResult::Done) {
        return sent;
    }
    Finish(asking, L"Aanvraag voltooid");
    ForwardingTaskContext parsing(task, askingShare, 1 - askingShare);
    return ParseJson(parsing, text, reply);
}

TaskResult DropboxProvider::Exists(TaskContext& task, std::wstring_view path) {
    JsonNode reply;
    if (const TaskResult asked = GetMetadata(task, path, 0.9, reply); asked != TaskResult::Done) {
        return asked;
    }
    return EqualsNoCase(reply.GetString(L".tag"), L"deleted") ? TaskResult::Failed : TaskResult::Done;
}

TaskResult DropboxProvider::GetShareLink(TaskContext& task, std::wstring_view path, WideString& link) {
    const IndeterminateProgress indeterminate(task);
    link.clear();
    JsonNode reply;
    if (const TaskResult asked = CallAndParse(task, "/2/sharing/create_shared_link_with_settings",
                                              ObjectOf(L"path", ToApiPath(path)), reply);
        asked != TaskResult::Done) {
        return asked;
    }
    if (!reply.FindMember(L"url")) {
        return TaskResult::Failed;
    }
    link = reply.GetString(L"url");
    return TaskResult::Done;
}

TaskResult DropboxProvider::ListFolder(TaskContext& task, std::wstring_view folder, CloudFileList& list) {
    const IndeterminateProgress indeterminate(task);
    list.Clear();
    CloudFileList found;
    ListingPages pages;
    JsonNode reply;
    for (TaskResult asked = CallAndParse(task, "/2/files/list_folder", ObjectOf(L"path", ToApiPath(folder)), reply);;
         asked = CallAndParse(task, "/2/files/list_folder/continue", ObjectOf(L"cursor", reply.GetString(L"cursor")),
                              reply)) {
        if (asked != TaskResult::Done) {
            return asked;
        }
        if (const JsonNode* entries = reply.FindMember(L"entries")) {
            if (entries->type != JsonType::Array) {
                return TaskResult::Failed;
            }
            for (const JsonNode& item : entries->elements) {
                if (task.IsCancelled()) {
                    return TaskResult::Cancelled;
                }
                const WideString tag = item.GetString(L".tag");
                CloudFileEntry entry;
                entry.name = item.GetString(L"name");
                entry.path = item.GetString(L"path_display");
                entry.isFolder = tag == L"folder";
                if ((tag != L"file" && !entry.isFolder) || entry.name.empty() || entry.path.empty()) {
                    continue;
                }
                // A size that is not a plain count of bytes is unknown, and the file is listed all the same.
                const JsonNode* size = item.FindMember(L"size");
                entry.size = entry.isFolder                           ? std::optional<uint64_t>(0)
                             : size && size->type == JsonType::Number ? ParseCloudSize(size->text)
                                                                      : std::nullopt;
                found.Append(std::move(entry));
            }
        }
        const JsonNode* more = reply.FindMember(L"has_more");
        if (!more || !more->GetBool()) {
            list.Swap(found);
            return TaskResult::Done;
        }
        if (reply.GetString(L"cursor").empty()) {
            return TaskResult::Failed;
        }
        // What came before the end is shown with the message.
        if (!pages.MayFollow(task, reply.GetString(L"cursor"), found.size())) {
            list.Swap(found);
            return TaskResult::Failed;
        }
    }
}

TaskResult DropboxProvider::ListSharedFolders(TaskContext& task, CloudFileList& list) {
    const IndeterminateProgress indeterminate(task);
    list.Clear();
    CloudFileList found;
    JsonWriter first;
    first.BeginObject();
    first.WriteInt(L"limit", 100);
    first.EndObject();
    ListingPages pages;
    JsonNode reply;
    for (TaskResult asked = CallAndParse(task, "/2/sharing/list_folders", first, reply);;
         asked = CallAndParse(task, "/2/sharing/list_folders/continue", ObjectOf(L"cursor", reply.GetString(L"cursor")),
                              reply)) {
        if (asked != TaskResult::Done) {
            return asked;
        }
        if (const JsonNode* entries = reply.FindMember(L"entries")) {
            for (const JsonNode& item : entries->elements) {
                if (task.IsCancelled()) {
                    return TaskResult::Cancelled;
                }
                CloudFileEntry entry;
                entry.name = item.GetString(L"name");
                entry.itemId = item.GetString(L"shared_folder_id");
                entry.isFolder = true;
                if (item.GetText(L"access_type/.tag") != L"editor" || !item.GetString(L"path_lower").empty() ||
                    entry.name.empty() || entry.itemId.empty()) {
                    continue;
                }
                found.Append(std::move(entry));
            }
        }
        if (reply.GetString(L"cursor").empty()) {
            list.Swap(found);
            return TaskResult::Done;
        }
        if (!pages.MayFollow(task, reply.GetString(L"cursor"), found.size())) {
            list.Swap(found);
            return TaskResult::Failed;
        }
    }
}

TaskResult DropboxProvider::ChangeWithSummary(TaskContext& task, std::string_view endpoint,
                                              const JsonWriter& arguments) {
    ByteString text;
    const TaskResult sent = Call(task, endpoint, arguments, text);
    // The service explains a refused change in its reply.
    if (const std::optional<JsonNode> reply = ParseJson(text)) {
        if (const WideString summary = reply->GetString(L"error_summary"); !summary.empty()) {
            task.ReportError(summary);
            return TaskResult::Failed;
        }
    }
    return sent;
}

TaskResult DropboxProvider::Copy(TaskContext& task, std::wstring_view from, std::wstring_view to) {
    task.SetStatusText(L"Bestand kopiëren", 0);
    task.SetProgress(0);
    return ChangeWithSummary(task, "/2/files/copy_v2", FromTo(from, to));
}

TaskResult DropboxProvider::Move(TaskContext& task, std::wstring_view from, std::wstring_view to) {
    task.SetStatusText(L"Bestand Verplaatsen", 0);
    return ChangeWithSummary(task, "/2/files/move_v2", FromTo(from, to));
}

TaskResult DropboxProvider::CreateFolder(TaskContext& task, std::wstring_view path) {
    task.SetStatusText(L"Map maken", 0);
    task.SetProgress(0);
    return ChangeWithSummary(task, "/2/files/create_folder_v2", ObjectOf(L"path", ToApiPath(path)));
}

TaskResult DropboxProvider::GetSharedFolderId(TaskContext& task, std::wstring_view path, WideString& id) {
    id.clear();
    JsonNode reply;
    if (const TaskResult asked = GetMetadata(task, path, 0.5, reply); asked != TaskResult::Done) {
        return asked;
    }
    if (!reply.GetString(L"error_summary").empty()) {
        return TaskResult::Failed;
    }
    id = reply.GetText(L"sharing_info/shared_folder_id");
    return id.empty() ? TaskResult::Failed : TaskResult::Done;
}

TaskResult DropboxProvider::ShareFolder(TaskContext& task, std::wstring_view folder, std::wstring_view email,
                                        std::wstring_view message, bool viewerOnly) {
    WideString id;
    ForwardingTaskContext looking(task, 0, 0.1);
    if (GetSharedFolderId(looking, folder, id) == TaskResult::Cancelled) {
        return TaskResult::Cancelled;
    }
    if (id.empty()) {
        task.SetStatusText(Format(L"Map \"%s\" delen naar \"%s\"", FolderTitle(folder), WideString(email)), 0);
        JsonNode reply;
        ForwardingTaskContext sharing(task, 0.1, 0.45);
        if (const TaskResult shared =
                CallAndParse(sharing, "/2/sharing/share_folder", ObjectOf(L"path", ToApiPath(folder)), reply);
            shared != TaskResult::Done) {
            return shared;
        }
        if (!reply.GetString(L"error_summary").empty() || (id = reply.GetString(L"shared_folder_id")).empty()) {
            return TaskResult::Failed;
        }
    }
    JsonWriter arguments;
    arguments.BeginObject();
    arguments.WriteString(L"shared_folder_id", id);
    arguments.WriteString(L"custom_message", message);
    arguments.BeginArray(L"members");
    arguments.BeginObject();
    WriteEmailMember(arguments, L"member", email);
    arguments.WriteString(L"access_level", viewerOnly ? L"viewer" : L"editor");
    arguments.EndObject();
    arguments.EndArray();
    arguments.EndObject();
    JsonNode reply;
    ForwardingTaskContext adding(task, 0.55, 0.45);
    if (const TaskResult added = CallAndParse(adding, "/2/sharing/add_folder_member", arguments, reply);
        added != TaskResult::Done) {
        return added;
    }
    return reply.GetString(L"error_summary").empty() ? TaskResult::Done : TaskResult::Failed;
}

TaskResult DropboxProvider::RemoveMember(TaskContext& task, std::wstring_view folder, std::wstring_view email) {
    task.SetStatusText(Format(L"Map %s niet meer delen met %s", FolderTitle(folder), WideString(email)), 0);
    WideString id;
    ForwardingTaskContext looking(task, 0, 0.5);
    if (const TaskResult found = GetSharedFolderId(looking, folder, id); found != TaskResult::Done) {
        return found;
    }
    JsonWriter arguments;
    arguments.BeginObject();
    arguments.WriteString(L"shared_folder_id", id);
    WriteEmailMember(arguments, L"member", email);
    arguments.WriteBool(L"leave_a_copy", false);
    arguments.EndObject();
    JsonNode reply;
    ForwardingTaskContext removing(task, 0.5, 0.5);
    if (const TaskResult removed = CallAndParse(removing, "/2/sharing/remove_folder_member", arguments, reply);
        removed != TaskResult::Done) {
        return removed;
    }
    return reply.GetString(L"error_summary").empty() ? TaskResult::Done : TaskResult::Failed;
}

TaskResult DropboxProvider::MountShared(TaskContext& task, const CloudFileEntry& shared,
                                        std::wstring_view destination) {
    task.SetStatusText(L"Map koppelen", 0);
    JsonNode reply;
    ForwardingTaskContext mounting(task, 0, 0.5);
    if (const TaskResult mounted =
            CallAndParse(mounting, "/2/sharing/mount_folder", ObjectOf(L"shared_folder_id", shared.itemId), reply);
        mounted != TaskResult::Done) {
        return mounted;
    }
    if (!reply.GetString(L"error_summary").empty()) {
        return TaskResult::Failed;
    }
    ForwardingTaskContext moving(task, 0.5, 0.5);
    return MoveFolder(moving, L"/" + shared.name, destination);
}

TaskResult DropboxProvider::ListMembers(TaskContext& task, std::wstring_view folder, CloudMemberList& members) {
    const IndeterminateProgress indeterminate(task);
    WideString id;
    if (const TaskResult found = GetSharedFolderId(task, folder, id); found != TaskResult::Done) {
        return found;
    }
    JsonWriter first;
    first.BeginObject();
    first.WriteString(L"shared_folder_id", id);
    first.WriteInt(L"limit", 1000);
    first.EndObject();
    const auto accessOf = [](const JsonNode& item) {
        const WideString tag = item.GetText(L"access_type/.tag");
        if (tag == L"viewer" || tag == L"viewer_no_comment") {
            return CloudMemberAccess::Viewer;
        }
        return tag == L"editor" ? CloudMemberAccess::Editor : CloudMemberAccess::Other;
    };
    ListingPages pages;
    JsonNode reply;
    for (TaskResult asked = CallAndParse(task, "/2/sharing/list_folder_members", first, reply);;
         asked = CallAndParse(task, "/2/sharing/list_folder_members/continue",
                              ObjectOf(L"cursor", reply.GetString(L"cursor")), reply)) {
        if (asked != TaskResult::Done) {
            return asked;
        }
        for (const auto& [group, person] :
             {std::pair(L"users", L"user/email"), std::pair(L"invitees", L"invitee/email")}) {
            if (const JsonNode* items = reply.FindMember(group)) {
                for (const JsonNode& item : items->elements) {
                    if (WideString email = item.GetText(person); !email.empty()) {
                        InsertCloudMember(members, {std::move(email), accessOf(item)});
                    }
                }
            }
        }
        if (reply.GetString(L"cursor").empty()) {
            return TaskResult::Done;
        }
        if (!pages.MayFollow(task, reply.GetString(L"cursor"), members.size())) {
            return TaskResult::Failed;
        }
    }
}

}  // namespace vesk
