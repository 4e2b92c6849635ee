#include "vesk/net/google_drive_provider.h"

#include <algorithm>
#include <array>

#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/web_encoding.h"
#include "vesk/net/https_request.h"
#include "vesk/net/mail_settings.h"
#include "vesk/net/net_socket.h"
#include "vesk/net/url.h"

#include "google_drive_token.h"

// The file operations of the second file service: paths turned into ids, listings, uploads, downloads and sharing.

namespace vesk {
namespace {

constexpr wchar_t FolderType[] = L"application/vnd.google-apps.folder";
constexpr wchar_t ShortcutType[] = L"application/vnd.google-apps.shortcut";

constexpr char Boundary[] = "OrvikGoogleDriveBoundaryABCDEF123456";
constexpr size_t UploadPiece = 32'768;
constexpr size_t ReplyCapacity = 16'384;
constexpr DWORD UploadLimitMs = 20'000;
constexpr DWORD PieceLimitMs = 47'768;
constexpr DWORD ReplyLimitMs = 60'000;
constexpr uint64_t CountedUploadBytes = 65'536;

/// Between apostrophes in a search, with apostrophes and backslashes escaped.
WideString Quoted(std::wstring_view text) {
    WideString quoted = L"'";
    for (const wchar_t c : text) {
        if (c == L'\'' || c == L'\\') {
            quoted += L'\\';
        }
        quoted += c;
    }
    return quoted + L"'";
}

std::wstring_view FolderPart(std::wstring_view path) {
    const size_t slash = path.find_last_of(L'/');
    return slash == path.npos ? std::wstring_view() : path.substr(0, slash);
}

std::wstring_view NamePart(std::wstring_view path) {
    return path.substr(path.find_last_of(L'/') + 1);
}

WideString WithoutExtension(std::wstring_view name) {
    const size_t dot = name.find_last_of(L'.');
    return WideString(dot != name.npos && dot > 0 ? name.substr(0, dot) : name);
}

WideString Listed(std::wstring_view title) {
    return ReplaceAll(title, L"/", L"_");
}

ByteString Id8(std::wstring_view id) {
    return UrlEncoded(WideToUtf8(id));
}

std::string_view ContentTypeOf(const WideString& path) {
    static constexpr std::pair<std::wstring_view, std::string_view> Types[] = {
        {L".zip", "application/zip"}, {L".bkz", "application/zip"}, {L".bmp", "image/bmp"},  {L".gif", "image/gif"},
        {L".jpg", "image/jpeg"},      {L".png", "image/png"},       {L".tiff", "image/tiff"}};
    const size_t dot = path.find_last_of(L'.');
    const std::wstring_view extension = dot == path.npos ? std::wstring_view() : std::wstring_view(path).substr(dot);
    for (const auto& [known, type] : Types) {
        if (EqualsNoCase(extension, known)) {
            return type;
        }
    }
    return "application/octet-stream";
}

/// "parents" as the service wants it: an array of one object.
void WriteParent(JsonWriter& json, std::wstring_view id) {
    json.BeginArray(L"parents");
    json.BeginObject();
    json.WriteString(L"id", id);
    json.EndObject();
    json.EndArray();
}

struct FolderRecord {
    WideString title;
    WideString parentId;
    WideString id;
};

}  // namespace

ByteString GoogleDriveProvider::ApiUrl(std::string_view path) const {
    return Format("https://%s%s", WideToUtf8(settings_.apiHost), ByteString(path));
}

// Requests

TaskResult GoogleDriveProvider::Get(TaskContext& task, std::string_view path, std::string_view query,
                                    const ByteString& token, JsonNode& reply) {
    ByteString text;
    ForwardingTaskContext asking(task, 0, 0.9);
    if (const TaskResult got =
            HttpsGetToFile(asking, ApiUrl(path), query, Format("Authorization: Bearer %s", token), {}, &text, false);
        got != TaskResult::Done) {
        return got;
    }
    ForwardingTaskContext parsing(task, 0.9, 0.1);
    return ParseJson(parsing, text, reply);
}

TaskResult GoogleDriveProvider::Send(TaskContext& task, std::string_view method, std::string_view path,
                                     const ByteString& token, const JsonWriter* json, ByteString* reply) {
    HttpsBody body{.text = json ? json->Text() : ByteString(),
                   .contentType = json ? "application/json" : "application/x-www-form-urlencoded"};
    ByteString ignored;
    return HttpsRequest(task, method, ApiUrl(path), Format("Authorization: Bearer %s", token), body,
                        reply ? reply : &ignored);
}

TaskResult GoogleDriveProvider::ResolveFolderPath(TaskContext& task, std::wstring_view path, bool create,
                                                  WideString& id) {
    id.clear();
    const ByteString token = CachedGoogleDriveAccessToken();
    if (token.empty()) {
        return TaskResult::Failed;
    }
    if (path.empty() || path == L"/") {
        id = L"root";
        return TaskResult::Done;
    }
    const ByteString search = UrlEncoded(ByteString(
        "(mimeType='application/vnd.google-apps.folder' or mimeType='application/vnd.google-apps.shortcut') and "
        "trashed=false"));
    JsonNode reply;
    if (const TaskResult listed =
            Get(task, "/drive/v2/files", Format("q=%s&fields=items(id,title,parents,mimeType,shortcutDetails)", search),
                token, reply);
        listed != TaskResult::Done) {
        return listed;
    }
    const JsonNode* items = reply.FindMember(L"items");
    if (!items) {
        return TaskResult::Failed;
    }
    std::vector<FolderRecord> folders;
    for (const JsonNode& item : items->elements) {
        FolderRecord record{Listed(item.GetString(L"title")), L"root", item.GetString(L"id")};
        if (const JsonNode* parents = item.FindMember(L"parents"); parents && !parents->elements.empty()) {
            const JsonNode& first = parents->elements.front();
            const JsonNode* isRoot = first.FindMember(L"isRoot");
            if (!(isRoot && isRoot->GetBool())) {
                record.parentId = first.GetString(L"id");
            }
        }
        if (item.GetString(L"mimeType") == ShortcutType) {
            if ((record.id = item.GetText(L"shortcutDetails/targetId")).empty()) {
                return TaskResult::Failed;
            }
        }
        folders.push_back(std::move(record));
    }
    const IndeterminateProgress indeterminate(task);
    WideString current = L"root";
    bool creating = false;
    std::wstring_view rest = path.starts_with(L'/') ? path.substr(1) : path;
    while (!rest.empty()) {
        const size_t slash = rest.find(L'/');
        const std::wstring_view component = rest.substr(0, slash);
        rest = slash == rest.npos ? std::wstring_view() : rest.substr(slash + 1);
        if (component.empty()) {
            continue;
        }
        const auto found = creating ? folders.end() : std::ranges::find_if(folders, [&](const FolderRecord& record) {
            return record.parentId == current && record.title == component;
        });
        if (found != folders.end()) {
            current = found->id;
            continue;
        }
        if (!create) {
            return TaskResult::Failed;
        }
        creating = true;
        JsonWriter json;
        json.BeginObject();
        json.WriteString(L"title", component);
        WriteParent(json, current);
        json.WriteString(L"mimeType", FolderType);
        json.EndObject();
        ByteString text;
        if (const TaskResult made = Send(task, "POST", "/drive/v2/files?supportsAllDrives=true", token, &json, &text);
            made != TaskResult::Done) {
            return made;
        }
        current = ParseJson(text).value_or(JsonNode()).GetString(L"id");
    }
    task.SetProgress(1.0);
    id = current;
    return TaskResult::Done;
}

TaskResult GoogleDriveProvider::FindFileByPath(TaskContext& task, std::wstring_view path, WideString& id,
                                               WideString& revision) {
    id.clear();
    revision.clear();
    const ByteString token = CachedGoogleDriveAccessToken();
    if (token.empty()) {
        return TaskResult::Failed;
    }
    WideString folder;
    ForwardingTaskContext resolving(task, 0, 0.45);
    if (const TaskResult resolved = ResolveFolderPath(resolving, FolderPart(path), false, folder);
        resolved != TaskResult::Done) {
        return resolved;
    }
    const WideString search = Format(L"%s in parents and title=%s and mimeType!='%s' and trashed=false", Quoted(folder),
                                     Quoted(NamePart(path)), FolderType);
    JsonNode reply;
    ForwardingTaskContext finding(task, 0.45, 0.55);
    if (const TaskResult found = Get(finding, "/drive/v2/files",
                                     Format("q=%U&fields=items(id,headRevisionId)", WideToUtf8(search)), token, reply);
        found != TaskResult::Done) {
        return found;
    }
    const JsonNode* items = reply.FindMember(L"items");
    if (!items || items->elements.empty()) {
        return TaskResult::Failed;
    }
    id = items->elements.front().GetString(L"id");
    revision = items->elements.front().GetString(L"headRevisionId");
    return TaskResult::Done;
}

TaskResult GoogleDriveProvider::FindFileOrFolder(TaskContext& task, std::wstring_view path, WideString& id) {
    WideString revision;
    const TaskResult found = FindFileByPath(task, path, id, revision);
    return found == TaskResult::Failed ? ResolveFolderPath(task, path, false, id) : found;
}

WideString PropertyCondition(std::wstring_view key, std::wstring_view value) {
    return Format(L"properties has { key=%s and value=%s and visibility='PUBLIC' }", Quoted(key), Quoted(value));
}

TaskResult GoogleDriveProvider::ListItems(TaskContext& task, std::wstring_view path, CloudFileList& list,
                                          std::wstring_view condition, bool shared) {
    ByteString token;
    ForwardingTaskContext renewing(task, 0, 0.2);
    if (const TaskResult got = GetAccessTokenForRequest(renewing, token); got != TaskResult::Done) {
        return got;
    }
    WideString folder = L"root";
    if (!shared && path != L"/") {
        ForwardingTaskContext resolving(task, 0.2, 0.1);
        if (const TaskResult resolved = ResolveFolderPath(resolving, path, false, folder);
            resolved != TaskResult::Done) {
            return resolved;
        }
    }
    WideString search = shared ? WideString(L"sharedWithMe and trashed=false")
                               : Format(L"%s in parents and trashed=false", Quoted(folder));
    if (!condition.empty()) {
        search += L" and " + WideString(condition);
    }
    JsonNode reply;
    ForwardingTaskContext listing(task, 0.3, 0.6);
    if (const TaskResult listed =
            Get(listing, "/drive/v2/files",
                Format("q=%U&fields=items(id,mimeType,title,fileSize,shortcutDetails)&supportsAllDrives=true",
                       WideToUtf8(search)),
                token, reply);
        listed != TaskResult::Done) {
        return listed;
    }
    const JsonNode* items = reply.FindMember(L"items");
    if (!items) {
        return TaskResult::Failed;
    }
    std::vector<CloudFileEntry> found;
    for (const JsonNode& item : items->elements) {
        CloudFileEntry entry;
        const WideString type = item.GetString(L"mimeType");
        entry.isFolder = type == FolderType;
        if (type == ShortcutType) {
            const WideString target = item.GetText(L"shortcutDetails/targetMimeType");
            if (target.empty()) {
                return TaskResult::Failed;
            }
            entry.isFolder = target == FolderType;
        }
        entry.name = Listed(item.GetString(L"title"));
        entry.path = path == L"/" ? L"/" + entry.name : WideString(path) + L"/" + entry.name;
        // The service writes the size as a text; one that is not a plain count of bytes leaves it unknown.
        entry.size = entry.isFolder ? std::optional<uint64_t>(0) : ParseCloudSize(item.GetString(L"fileSize"));
        entry.itemId = item.GetString(L"id");
        found.push_back(std::move(entry));
    }
    for (CloudFileEntry& entry : found) {
        list.InsertSorted(std::move(entry));
    }
    task.SetProgress(1.0);
    return TaskResult::Done;
}

// Files

TaskResult GoogleDriveProvider::Upload(TaskContext& task, std::wstring_view remotePath, const WideString& localPath,
                                       WideString* link, bool overwrite, std::wstring_view) {
    task.SetStatusText(L"Bestand uploaden naar Google Drive", 0);
    if (!FileExists(localPath)) {
        return TaskResult::Failed;
    }
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.02, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString parent;
    ForwardingTaskContext resolving(task, 0.02, 0.03);
    if (const TaskResult resolved = ResolveFolderPath(resolving, FolderPart(remotePath), true, parent);
        resolved != TaskResult::Done) {
        return resolved;
    }
    WideString replaced;
    if (overwrite) {
        WideString revision;
        ForwardingTaskContext finding(task, 0.03, 0.05);
        const TaskResult found = FindFileByPath(finding, remotePath, replaced, revision);
        if (found == TaskResult::Cancelled) {
            return found;
        }
        if (found != TaskResult::Done) {
            replaced.clear();
        }
    }
    return SendUpload(task, token, NamePart(remotePath), parent, replaced, localPath, link);
}

TaskResult GoogleDriveProvider::SendUpload(TaskContext& task, const ByteString& token, std::wstring_view title,
                                           std::wstring_view parentId, std::wstring_view replacedId,
                                           const WideString& localPath, WideString* link) {
    NetSocket socket;
    ForwardingTaskContext connecting(task, 0.05, 0.1);
    if (const TaskResult connected = socket.ConnectUtf8(WideToUtf8(settings_.apiHost), 443, connecting, UploadLimitMs);
        connected != TaskResult::Done) {
        return connected;
    }
    if (const TaskResult secured = socket.StartTls(connecting); secured != TaskResult::Done) {
        return secured;
    }
    JsonWriter metadata;
    metadata.BeginObject();
    metadata.WriteString(L"title", title);
    WriteParent(metadata, parentId);
    metadata.EndObject();
    const ByteString firstPart = Format(
        "--%s\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n%s\r\n\r\n--%s\r\nContent-Type: %s\r\n\r\n",
        Boundary, metadata.Text(), Boundary, ByteString(ContentTypeOf(localPath)));
    const ByteString closing = Format("\r\n--%s--", Boundary);
    BufferedFile file;
    if (!file.Open(localPath, 1000)) {
        return TaskResult::Failed;
    }
    const uint64_t size = FileSizeByName(localPath);
    task.SetStatusText(L"Aanvraag Verzenden...", 1);
    const ByteString head = Format(
        "%s /upload/drive/v2/files%s?uploadType=multipart&supportsAllDrives=true HTTP/1.1\r\nHost: %s\r\n"
        "Authorization: Bearer %s\r\nContent-Type: multipart/related; boundary=\"%s\"\r\nContent-Length: %llu\r\n\r\n",
        replacedId.empty() ? "POST" : "PUT", replacedId.empty() ? ByteString() : "/" + Id8(replacedId),
        WideToUtf8(settings_.apiHost), token, Boundary,
        static_cast<unsigned long long>(firstPart.size() + size + closing.size()));
    if (const TaskResult sent = socket.SendText(head, task, UploadLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    task.SetProgress(0.15);
    if (const TaskResult sent = socket.SendText(firstPart, task, UploadLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    task.SetProgress(0.2);
    std::vector<uint8_t> piece(UploadPiece);
    for (uint64_t sentBytes = 0; sentBytes < size && !task.IsCancelled();) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size - sentBytes, UploadPiece));
        if (file.Read(piece.data(), wanted) != wanted) {
            return TaskResult::Failed;
        }
        if (const TaskResult sent = socket.Send({piece.data(), wanted}, task, PieceLimitMs); sent != TaskResult::Done) {
            return sent;
        }
        sentBytes += wanted;
        task.SetProgress(0.2 + 0.7 * static_cast<double>(sentBytes) / static_cast<double>(size));
        task.SetStatusText(size > CountedUploadBytes
                               ? Format(L"Bestand Uploaden... [%llu van %llu KB]", sentBytes / 1024, size / 1024)
                               : WideString(L"Bestand Uploaden..."),
                           1);
    }
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    if (const TaskResult sent = socket.SendText(closing, task, UploadLimitMs); sent != TaskResult::Done) {
        return sent;
    }
    task.SetProgress(0.95);
    ByteString line;
    if (const TaskResult read = socket.ReadLine(line, task, UploadLimitMs); read != TaskResult::Done) {
        return read;
    }
    const int status = ParseHttpStatus(line);
    if (status < 200 || status > 299) {
        return TaskResult::Failed;
    }
    std::optional<uint64_t> length;
    for (;;) {
        if (socket.ReadLine(line, task, ReplyLimitMs) != TaskResult::Done || line.empty()) {
            break;
        }
        if (!length && StartsWithNoCase(line, "Content-Length:")) {
            length = ParseDecimal(std::string_view(line).substr(15));
        }
    }
    // The reply is small; one that does not fit the buffer is not the one expected.
    std::array<uint8_t, ReplyCapacity> buffer{};
    size_t received = 0;
    if (length) {
        if (*length >= buffer.size()) {
            return TaskResult::Failed;
        }
        if (const TaskResult read =
                socket.ReceiveExact(std::span(buffer).first(static_cast<size_t>(*length)), task, ReplyLimitMs);
            read != TaskResult::Done) {
            return read;
        }
        received = static_cast<size_t>(*length);
    } else {
        while (received < buffer.size() - 1) {
            size_t count = 0;
            const TaskResult read = socket.Receive(std::span(buffer).subspan(received, buffer.size() - 1 - received),
                                                   count, task, ReplyLimitMs);
            if (read == TaskResult::Cancelled) {
                return read;
            }
            if (read != TaskResult::Done) {
                break;
            }
            received += count;
        }
    }
    const std::optional<JsonNode> reply =
        ParseJson(std::string_view(reinterpret_cast<const char*>(buffer.data()), received));
    if (!reply || !reply->FindMember(L"alternateLink")) {
        return TaskResult::Failed;
    }
    if (link) {
        *link = reply->GetString(L"alternateLink").substr(0, MaxShortTextLength);
    }
    task.SetProgress(1.0);
    return TaskResult::Done;
}

TaskResult GoogleDriveProvider::Download(TaskContext& task, std::wstring_view remotePath, const WideString& localPath,
                                         std::wstring_view) {
    task.SetStatusText(L"Bestand downloaden van Google Drive", 0);
    task.SetStatusText(L"Bestand downloaden...", 1);
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.02, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString id;
    WideString revision;
    ForwardingTaskContext finding(task, 0.02, 0.13);
    if (const TaskResult found = FindFileByPath(finding, remotePath, id, revision); found != TaskResult::Done) {
        return found;
    }
    ForwardingTaskContext getting(task, 0.15, 0.85);
    return HttpsGetToFile(getting, ApiUrl(Format("/drive/v2/files/%s", Id8(id))),
                          Format("revisionID=%s&alt=media&supportsAllDrives=true", Id8(revision)),
                          Format("Authorization: Bearer %s", token), localPath, nullptr, true);
}

TaskResult GoogleDriveProvider::Delete(TaskContext& task, std::wstring_view path) {
    task.SetStatusText(L"Google Drive-bestand naar de prullenbak verplaatsen", 0);
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.02, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString id;
    ForwardingTaskContext finding(task, 0.02, 0.48);
    if (const TaskResult found = FindFileOrFolder(finding, path, id); found != TaskResult::Done) {
        return found;
    }
    ForwardingTaskContext trashing(task, 0.5, 0.5);
    return Send(trashing, "POST", Format("/drive/v2/files/%s/trash", Id8(id)), token, nullptr, nullptr);
}

TaskResult GoogleDriveProvider::Exists(TaskContext& task, std::wstring_view path) {
    task.SetStatusText(L"Zoeken naar bestand op Google Drive", 0);
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.02, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString id;
    WideString revision;
    ForwardingTaskContext finding(task, 0.02, 0.98);
    return FindFileByPath(finding, path, id, revision);
}

TaskResult GoogleDriveProvider::FolderExists(TaskContext& task, std::wstring_view path) {
    task.SetStatusText(L"Op zoek naar een map in Google Drive", 0);
    ByteString token;
    ForwardingTaskContext renewing(task, 0, 0.2);
    if (const TaskResult got = GetAccessTokenForRequest(renewing, token); got != TaskResult::Done) {
        return got;
    }
    WideString id;
    ForwardingTaskContext resolving(task, 0.2, 0.8);
    return ResolveFolderPath(resolving, path, false, id);
}

TaskResult GoogleDriveProvider::GetShareLink(TaskContext& task, std::wstring_view path, WideString& link) {
    link.clear();
    task.SetStatusText(L"Krijg deellink van het bestand op Google Drive", 0);
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.1, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString id;
    ForwardingTaskContext finding(task, 0.1, 0.4);
    if (const TaskResult found = FindFileOrFolder(finding, path, id); found != TaskResult::Done) {
        return found;
    }
    JsonWriter permission;
    permission.BeginObject();
    permission.WriteString(L"role", L"reader");
    permission.WriteString(L"type", L"anyone");
    permission.WriteString(L"value", L"");
    permission.EndObject();
    ForwardingTaskContext sharing(task, 0.5, 0.25);
    if (const TaskResult shared =
            Send(sharing, "POST", Format("/drive/v2/files/%s/permissions?supportsAllDrives=true", Id8(id)), token,
                 &permission, nullptr);
        shared != TaskResult::Done) {
        return shared;
    }
    JsonNode reply;
    ForwardingTaskContext reading(task, 0.75, 0.25);
    if (const TaskResult got = Get(reading, Format("/drive/v2/files/%s", Id8(id)), {}, token, reply);
        got != TaskResult::Done) {
        return got;
    }
    if (!reply.FindMember(L"alternateLink")) {
        return TaskResult::Failed;
    }
    link = reply.GetString(L"alternateLink");
    return TaskResult::Done;
}

TaskResult GoogleDriveProvider::ListFolderByProperty(TaskContext& task, std::wstring_view folder, CloudFileList& list,
                                                     std::wstring_view key, std::wstring_view value) {
    return ListItems(task, folder, list, PropertyCondition(key, value), false);
}

TaskResult GoogleDriveProvider::ListFolder(TaskContext& task, std::wstring_view folder, CloudFileList& list) {
    return ListItems(task, folder, list, {}, false);
}

TaskResult GoogleDriveProvider::ListSharedByProperty(TaskContext& task, CloudFileList& list, std::wstring_view key,
                                                     std::wstring_view value) {
    return ListItems(task, L"/", list, PropertyCondition(key, value), true);
}

TaskResult GoogleDriveProvider::ListSharedFolders(TaskContext& task, CloudFileList& list) {
    return ListItems(task, L"/", list, {}, true);
}

TaskResult GoogleDriveProvider::Copy(TaskContext& task, std::wstring_view from, std::wstring_view to) {
    task.SetStatusText(L"Bestand kopiëren", 0);
    task.SetProgress(0);
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.25, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString id;
    WideString revision;
    ForwardingTaskContext finding(task, 0.25, 0.25);
    if (const TaskResult found = FindFileByPath(finding, from, id, revision); found != TaskResult::Done) {
        return found;
    }
    WideString folder;
    ForwardingTaskContext resolving(task, 0.5, 0.25);
    if (const TaskResult resolved = ResolveFolderPath(resolving, FolderPart(to), true, folder);
        resolved != TaskResult::Done) {
        return resolved;
    }
    JsonWriter json;
    json.BeginObject();
    json.WriteString(L"title", NamePart(to));
    WriteParent(json, folder);
    json.EndObject();
    ForwardingTaskContext copying(task, 0.75, 0.25);
    return Send(copying, "POST", Format("/drive/v2/files/%s/copy?supportsAllDrives=true", Id8(id)), token, &json,
                nullptr);
}

TaskResult GoogleDriveProvider::Move(TaskContext& task, std::wstring_view from, std::wstring_view to) {
    task.SetStatusText(L"Bestand Verplaatsen", 0);
    task.SetProgress(0);
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.2, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString id;
    WideString revision;
    WideString oldParent;
    WideString newParent;
    ForwardingTaskContext looking(task, 0.2, 0.6);
    if (const TaskResult found = FindFileByPath(looking, from, id, revision); found != TaskResult::Done) {
        return found;
    }
    if (const TaskResult resolved = ResolveFolderPath(looking, FolderPart(from), false, oldParent);
        resolved != TaskResult::Done) {
        return resolved;
    }
    if (const TaskResult resolved = ResolveFolderPath(looking, FolderPart(to), true, newParent);
        resolved != TaskResult::Done) {
        return resolved;
    }
    const JsonWriter empty;
    ForwardingTaskContext moving(task, 0.8, 0.2);
    return Send(moving, "PUT",
                Format("/drive/v2/files/%s?addParents=%s&removeParents=%s&supportsAllDrives=true", Id8(id),
                       Id8(newParent), Id8(oldParent)),
                token, &empty, nullptr);
}

TaskResult GoogleDriveProvider::CreateFolder(TaskContext& task, std::wstring_view path) {
    task.SetStatusText(L"Map maken", 0);
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.5, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString id;
    ForwardingTaskContext resolving(task, 0.5, 0.5);
    return ResolveFolderPath(resolving, path, true, id);
}

TaskResult GoogleDriveProvider::ShareFolder(TaskContext& task, std::wstring_view folder, std::wstring_view email,
                                            std::wstring_view message, bool viewerOnly) {
    if (!IsValidEmailAddress(email)) {
        return TaskResult::Failed;
    }
    task.SetStatusText(Format(L"Map \"%s\" delen naar \"%s\"", WithoutExtension(NamePart(folder)), WideString(email)),
                       0);
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.25, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString id;
    ForwardingTaskContext resolving(task, 0.25, 0.25);
    if (const TaskResult resolved = ResolveFolderPath(resolving, folder, false, id); resolved != TaskResult::Done) {
        return resolved;
    }
    JsonWriter json;
    json.BeginObject();
    json.WriteString(L"role", viewerOnly ? L"reader" : L"writer");
    json.WriteString(L"type", L"user");
    json.WriteString(L"value", email);
    json.EndObject();
    const ByteString path =
        message.empty()
            ? Format("/drive/v2/files/%s/permissions?supportsAllDrives=true", Id8(id))
            : Format("/drive/v2/files/%s/permissions?emailMessage=%U&sendNotificationEmail=true&supportsAllDrives=true",
                     Id8(id), WideToUtf8(message));
    ForwardingTaskContext sharing(task, 0.5, 0.5);
    return Send(sharing, "POST", path, token, &json, nullptr);
}

TaskResult GoogleDriveProvider::GetPermissionId(TaskContext& task, std::wstring_view email, WideString& id) {
    id.clear();
    if (!IsValidEmailAddress(email)) {
        return TaskResult::Failed;
    }
    ByteString token;
    ForwardingTaskContext renewing(task, 0, 0.33);
    if (const TaskResult got = GetAccessTokenForRequest(renewing, token); got != TaskResult::Done) {
        return got;
    }
    JsonNode reply;
    ForwardingTaskContext asking(task, 0.33, 0.67);
    if (const TaskResult got = Get(asking, Format("/drive/v2/permissionIds/%U", WideToUtf8(email)), {}, token, reply);
        got != TaskResult::Done) {
        return got;
    }
    id = reply.GetString(L"id");
    return id.empty() ? TaskResult::Failed : TaskResult::Done;
}

TaskResult GoogleDriveProvider::RemoveMember(TaskContext& task, std::wstring_view folder, std::wstring_view email) {
    if (!IsValidEmailAddress(email)) {
        return TaskResult::Failed;
    }
    task.SetStatusText(Format(L"Map %s niet meer delen met %s", WithoutExtension(NamePart(folder)), WideString(email)),
                       0);
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.25, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString folderId;
    WideString permission;
    ForwardingTaskContext looking(task, 0.25, 0.5);
    if (const TaskResult resolved = ResolveFolderPath(looking, folder, false, folderId); resolved != TaskResult::Done) {
        return resolved;
    }
    if (const TaskResult found = GetPermissionId(looking, email, permission); found != TaskResult::Done) {
        return found;
    }
    ForwardingTaskContext removing(task, 0.75, 0.25);
    return Send(removing, "DELETE",
                Format("/drive/v2/files/%s/permissions/%s?supportsAllDrives=true", Id8(folderId), Id8(permission)),
                token, nullptr, nullptr);
}

TaskResult GoogleDriveProvider::MountShared(TaskContext& task, const CloudFileEntry& shared,
                                            std::wstring_view destination) {
    return CreateShortcutToEntry(task, shared, FolderPart(destination));
}

TaskResult GoogleDriveProvider::ListMembers(TaskContext& task, std::wstring_view folder, CloudMemberList& members) {
    ByteString token;
    if (const TaskResult fresh = FreshToken(task, 0.25, token); fresh != TaskResult::Done) {
        return fresh;
    }
    WideString id;
    ForwardingTaskContext resolving(task, 0.25, 0.25);
    if (const TaskResult resolved = ResolveFolderPath(resolving, folder, false, id); resolved != TaskResult::Done) {
        return resolved;
    }
    JsonNode reply;
    ForwardingTaskContext listing(task, 0.5, 0.5);
    if (const TaskResult got =
            Get(listing, Format("/drive/v2/files/%s/permissions?supportsAllDrives=true", Id8(id)), {}, token, reply);
        got != TaskResult::Done) {
        return got;
    }
    const JsonNode* items = reply.FindMember(L"items");
    if (!items) {
        return TaskResult::Failed;
    }
    for (const JsonNode& item : items->elements) {
        const WideString role = item.GetString(L"role");
        CloudMemberAccess access = CloudMemberAccess::Other;
        if (EqualsNoCase(role, L"writer") || EqualsNoCase(role, L"organizer") || EqualsNoCase(role, L"fileOrganizer")) {
            access = CloudMemberAccess::Editor;
        } else if (EqualsNoCase(role, L"reader")) {
            access = CloudMemberAccess::Viewer;
        }
        InsertCloudMember(members, {item.GetString(L"emailAddress"), access});
    }
    return TaskResult::Done;
}

TaskResult GoogleDriveProvider::AddProperty(TaskContext& task, std::wstring_view id, std::wstring_view key,
                                            std::wstring_view value) {
    task.SetStatusText(L"Eigenschap toevoegen...", 0);
    ByteString token;
    ForwardingTaskContext renewing(task, 0, 0.2);
    if (const TaskResult got = GetAccessTokenForRequest(renewing, token); got != TaskResult::Done) {
        return got;
    }
    JsonWriter json;
    json.BeginObject();
    json.WriteString(L"key", key);
    json.WriteString(L"value", value);
    json.WriteString(L"visibility", L"PUBLIC");
    json.EndObject();
    ForwardingTaskContext adding(task, 0.2, 0.8);
    return Send(adding, "POST", Format("/drive/v2/files/%s/properties", Id8(id)), token, &json, nullptr);
}

TaskResult GoogleDriveProvider::AddPropertyToEntry(TaskContext& task, const CloudFileEntry& entry,
                                                   std::wstring_view key, std::wstring_view value) {
    return AddProperty(task, entry.itemId, key, value);
}

TaskResult GoogleDriveProvider::AddPropertyToFile(TaskContext& task, std::wstring_view path, std::wstring_view key,
                                                  std::wstring_view value) {
    WideString id;
    WideString revision;
    ForwardingTaskContext finding(task, 0, 0.2);
    if (const TaskResult found = FindFileByPath(finding, path, id, revision); found != TaskResult::Done) {
        return found;
    }
    ForwardingTaskContext adding(task, 0.2, 0.8);
    return AddProperty(adding, id, key, value);
}

TaskResult GoogleDriveProvider::AddPropertyToFolder(TaskContext& task, std::wstring_view path, std::wstring_view key,
                                                    std::wstring_view value) {
    WideString id;
    ForwardingTaskContext finding(task, 0, 0.2);
    if (const TaskResult found = ResolveFolderPath(finding, path, false, id); found != TaskResult::Done) {
        return found;
    }
    ForwardingTaskContext adding(task, 0.2, 0.8);
    return AddProperty(adding, id, key, value);
}

TaskResult GoogleDriveProvider::CreateShortcut(TaskContext& task, std::wstring_view name, std::wstring_view targetId,
                                               std::wstring_view folder) {
    task.SetStatusText(Format(L"Snelkoppeling maken naar %s...", WideString(name)), 0);
    ByteString token;
    ForwardingTaskContext renewing(task, 0, 0.2);
    if (const TaskResult got = GetAccessTokenForRequest(renewing, token); got != TaskResult::Done) {
        return got;
    }
    WideString folderId;
    ForwardingTaskContext resolving(task, 0.2, 0.3);
    if (const TaskResult resolved = ResolveFolderPath(resolving, folder, false, folderId);
        resolved != TaskResult::Done) {
        return resolved;
    }
    JsonWriter json;
    json.BeginObject();
    json.WriteString(L"title", name);
    json.WriteString(L"mimeType", ShortcutType);
    json.BeginObject(L"shortcutDetails");
    json.WriteString(L"targetId", targetId);
    json.EndObject();
    WriteParent(json, folderId);
    json.EndObject();
    ByteString reply;
    ForwardingTaskContext making(task, 0.5, 0.5);
    if (const TaskResult made = Send(making, "POST", "/drive/v2/files", token, &json, &reply);
        made != TaskResult::Done) {
        return made;
    }
    return ParseJson(reply).value_or(JsonNode()).GetString(L"id").empty() ? TaskResult::Failed : TaskResult::Done;
}

TaskResult GoogleDriveProvider::CreateShortcutToEntry(TaskContext& task, const CloudFileEntry& entry,
                                                      std::wstring_view folder) {
    return CreateShortcut(task, entry.name, entry.itemId, folder);
}

TaskResult GoogleDriveProvider::CreateShortcutToFile(TaskContext& task, std::wstring_view path,
                                                     std::wstring_view folder) {
    WideString id;
    WideString revision;
    ForwardingTaskContext finding(task, 0, 0.2);
    if (const TaskResult found = FindFileByPath(finding, path, id, revision); found != TaskResult::Done) {
        return found;
    }
    ForwardingTaskContext making(task, 0.2, 0.8);
    return CreateShortcut(making, WithoutExtension(NamePart(path)), id, folder);
}

TaskResult GoogleDriveProvider::CreateShortcutToFolder(TaskContext& task, std::wstring_view path,
                                                       std::wstring_view folder) {
    WideString id;
    ForwardingTaskContext finding(task, 0, 0.2);
    if (const TaskResult found = ResolveFolderPath(finding, path, false, id); found != TaskResult::Done) {
        return found;
    }
    ForwardingTaskContext making(task, 0.2, 0.8);
    return CreateShortcut(making, WithoutExtension(NamePart(path)), id, folder);
}

}  // namespace vesk
