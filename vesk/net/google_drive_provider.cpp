#include "vesk/net/google_drive_provider.h"

#include <algorithm>
#include <chrono>

#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/core/web_encoding.h"
#include "vesk/net/https_request.h"
#include "vesk/net/url.h"

#include "google_drive_token.h"

// Signing in to the second file service and the cache of its tokens. The file operations are beside it, in
// google_drive_files.cpp.

namespace vesk {
namespace {

constexpr wchar_t SettingsSection[] = L"GoogleDrive";
constexpr wchar_t CacheSection[] = L"GoogleDriveAuthCache";
constexpr wchar_t AccessTokenName[] = L"AccessToken";
constexpr wchar_t ExpiresName[] = L"AccessTokenExpires";
constexpr wchar_t RefreshTokenName[] = L"RefreshToken";
constexpr wchar_t ScopesName[] = L"Scopes";
constexpr std::wstring_view RedirectId = L"googleauth";

constexpr int64_t FreshForSeconds = 1200;
// A renewal that names no lifetime counts for a year.
constexpr int64_t DefaultLifetimeSeconds = 31'557'600;

constexpr wchar_t CannotParseToken[] = L"Kon toegangstoken van antwoord niet parseren.";

SettingsKey Cache() {
    return SettingsKey::User(CacheSection);
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

WideString ReadScopes() {
    WideString scopes = SettingsKey::Machine(CacheSection).ReadString(ScopesName);
    return scopes.empty() ? Cache().ReadString(ScopesName) : scopes;
}

void WriteScopes(std::wstring_view scopes) {
    // The machine's copy is written where the user may.
    (void)SettingsKey::Machine(CacheSection).WriteString(ScopesName, scopes);
    (void)Cache().WriteString(ScopesName, scopes);
}

StringList Pieces(std::wstring_view text, wchar_t separator) {
    StringList pieces;
    for (WideString& piece : Split(text, separator)) {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

}  // namespace

ByteString CachedGoogleDriveAccessToken() {
    return WideToUtf8(Cache().ReadProtected(AccessTokenName).value_or(WideString()));
}

GoogleDriveSettings GoogleDriveSettings::Read() {
    const SettingsKey key = SettingsKey::User(SettingsSection);
    return {key.ReadString(L"SignInHost", L"accounts.google.com"), key.ReadString(L"ApiHost", L"www.googleapis.com"),
            key.ReadString(L"ClientId")};
}

GoogleDriveProvider::GoogleDriveProvider(CloudHost host, GoogleDriveSettings settings)
    : host_(std::move(host)), settings_(std::move(settings)) {}

ByteString GoogleDriveProvider::TokenUrl() const {
    return Format("https://%s/o/oauth2/token", WideToUtf8(settings_.signInHost));
}

WideString GoogleDriveProvider::ScopeOf(CloudAccessLevel level) const {
    static constexpr std::wstring_view Paths[] = {L"/auth/drive.file", L"/auth/drive.readonly", L"/auth/drive"};
    const auto index = static_cast<size_t>(level);
    return index < std::size(Paths) ? Format(L"https://%s%s", settings_.apiHost, Paths[index]) : WideString();
}

// Authorisation

TaskResult GoogleDriveProvider::CheckAccount(TaskContext& task, CloudAuthState& state, CloudAccessLevel level) {
    state = CloudAuthState::Authorized;
    const WideString scope = ScopeOf(level);
    if (scope.empty()) {
        state = CloudAuthState::NeedsAuthorization;
        return TaskResult::Failed;
    }
    switch (RefreshAccessToken(task, scope)) {
        case Renewal::Renewed:
            return TaskResult::Done;
        case Renewal::Cancelled:
            return TaskResult::Cancelled;
        case Renewal::Unreachable:
            state = CloudAuthState::Unreachable;
            return TaskResult::Failed;
        case Renewal::Refused:
            break;
    }
    state = CloudAuthState::NeedsAuthorization;
    return TaskResult::Failed;
}

TaskResult GoogleDriveProvider::Authorize(TaskContext& task, CloudAccessLevel level) {
    task.SetStatusText(L"Autorisatiestatus controleren", 0);
    CloudAuthState state = CloudAuthState::Authorized;
    ForwardingTaskContext checking(task, 0, 0.2, 1);
    const TaskResult checked = CheckAccount(checking, state, level);
    if (checked != TaskResult::Failed || ScopeOf(level).empty()) {
        return checked;
    }
    task.SetStatusText(L"Autoriseren", 0);
    ForwardingTaskContext flow(task, 0.2, 0.8, 1);
    return RunAuthorizationFlow(flow, ScopeOf(level));
}

void GoogleDriveProvider::SignOut() {
    (void)Cache().DeleteTree();
}

bool GoogleDriveProvider::HasGrantedScope(std::wstring_view scope) {
    const WideString stored = ReadScopes();
    if (stored.empty()) {
        return false;
    }
    if (scope.starts_with(stored)) {
        return true;
    }
    const StringList granted = Pieces(stored, L'+');
    return std::ranges::all_of(Pieces(scope, L'+'), [&](const WideString& piece) {
        return std::ranges::find(granted, piece) != granted.end();
    });
}

GoogleDriveProvider::Renewal GoogleDriveProvider::RefreshAccessToken(TaskContext& task, std::wstring_view scope) {
    if (!HasGrantedScope(scope)) {
        return Renewal::Refused;
    }
    const WideString refreshToken = Cache().ReadProtected(RefreshTokenName).value_or(WideString());
    if (refreshToken.empty()) {
        return Renewal::Refused;
    }
    const ByteString form = Format("refresh_token=%U&client_id=%U&grant_type=refresh_token",
                                   WideToUtf8(refreshToken).substr(0, 511), WideToUtf8(settings_.clientId));
    task.SetStatusText(L"Toegangstoken Ophalen...", 0);
    ByteString reply;
    const TaskResult sent = HttpsRequest(task, "POST", TokenUrl(), {},
                                         {.text = form, .contentType = "application/x-www-form-urlencoded"}, &reply);
    if (sent == TaskResult::Cancelled || task.IsCancelled()) {
        return Renewal::Cancelled;
    }
    const std::optional<JsonNode> answer = ParseJson(reply);
    if (sent != TaskResult::Done) {
        // Only an answer that names an error is the service's refusal; anything else says nothing of the token.
        return answer && answer->FindMember(L"error") ? Renewal::Refused : Renewal::Unreachable;
    }
    if (!answer) {
        return Renewal::Unreachable;
    }
    const WideString accessToken = answer->GetString(L"access_token");
    if (accessToken.empty()) {
        return Renewal::Refused;
    }
    if (!scope.empty()) {
        const StringList returned = Pieces(answer->GetString(L"scope"), L' ');
        const bool covered = std::ranges::all_of(Pieces(scope, L'+'), [&](const WideString& piece) {
            return std::ranges::any_of(returned, [&](const WideString& given) { return piece.starts_with(given); });
        });
        if (!covered) {
            return Renewal::Refused;
        }
    }
    const JsonNode* expires = answer->FindMember(L"expires_in");
    int64_t lifetime = expires ? ParseDecimal(WideToUtf8(expires->text)).value_or(0) : 0;
    if (lifetime <= 0) {
        lifetime = DefaultLifetimeSeconds;
    }
    if (!Cache().WriteProtected(AccessTokenName, accessToken) || !Cache().WriteInt(ExpiresName, Now() + lifetime)) {
        return Renewal::Unreachable;
    }
    return Renewal::Renewed;
}

TaskResult GoogleDriveProvider::RunAuthorizationFlow(TaskContext& task, std::wstring_view scope) {
    const WideString state = NewAuthorizationState();
    if (settings_.clientId.empty() || state.empty()) {
        task.ReportError(CannotAuthorizeText);
        return TaskResult::Failed;
    }
    const WideString page = Format(
        L"https://%s/o/oauth2/auth?client_id=%U&redirect_uri=%s%s&response_type=code&include_granted_scopes=true"
        L"&scope=%s&state=%s",
        settings_.signInHost, settings_.clientId, OwnUrlScheme, RedirectId, WideString(scope), state);
    WideString received;
    if (const TaskResult returned = SignInThroughBrowser(task, host_, RedirectId, page, received);
        returned != TaskResult::Done) {
        return returned;
    }
    if (received.size() <= RedirectId.size() || received[RedirectId.size()] != L'?' || MayHaveBeenCut(received)) {
        task.ReportError(CannotParseToken);
        return TaskResult::Failed;
    }
    const FormFields fields = ParseFormQuery(std::wstring_view(received).substr(RedirectId.size() + 1));
    const WideString code = GetValueOr(fields, L"code");
    if (GetValueOr(fields, L"state") != state || code.empty()) {
        task.ReportError(CannotParseToken);
        return TaskResult::Failed;
    }
    if (const TaskResult exchanged = ExchangeCode(task, code); exchanged != TaskResult::Done) {
        return exchanged;
    }
    const WideString stored = ReadScopes();
    if (stored.empty()) {
        WriteScopes(scope);
    } else {
        WideString scopes = stored;
        const StringList present = Pieces(stored, L'+');
        for (const WideString& piece : Pieces(scope, L'+')) {
            if (std::ranges::find(present, piece) == present.end()) {
                scopes += L"+" + piece;
            }
        }
        WriteScopes(scopes);
    }
    return TaskResult::Done;
}

TaskResult GoogleDriveProvider::ExchangeCode(TaskContext& task, std::wstring_view code) {
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    task.SetStatusText(L"Toegangstoken aanvragen", 0);
    const ByteString form =
        Format("code=%U&client_id=%U&redirect_uri=%U&grant_type=authorization_code", WideToUtf8(code),
               WideToUtf8(settings_.clientId), WideToUtf8(WideString(OwnUrlScheme) + WideString(RedirectId)));
    ByteString reply;
    const TaskResult sent = HttpsRequest(task, "POST", TokenUrl(), {},
                                         {.text = form, .contentType = "application/x-www-form-urlencoded"}, &reply);
    if (sent != TaskResult::Done) {
        if (sent == TaskResult::Failed) {
            task.ReportError(L"Kan de autorisatieaanvraag niet posten.");
        }
        return sent;
    }
    const JsonNode answer = ParseJson(reply).value_or(JsonNode());
    const WideString accessToken = answer.GetString(L"access_token");
    const WideString refreshToken = answer.GetString(L"refresh_token");
    const JsonNode* expires = answer.FindMember(L"expires_in");
    const std::optional<uint64_t> lifetime = expires ? ParseDecimal(WideToUtf8(expires->text)) : std::nullopt;
    if (accessToken.empty() || refreshToken.empty() || !lifetime) {
        task.ReportError(L"Tokens waren niet geldig");
        return TaskResult::Failed;
    }
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    if (!Cache().WriteProtected(AccessTokenName, accessToken) ||
        !Cache().WriteInt(ExpiresName, Now() + static_cast<int64_t>(*lifetime)) ||
        !Cache().WriteProtected(RefreshTokenName, refreshToken)) {
        SignOut();
        task.ReportError(L"Tokens waren niet geldig");
        return TaskResult::Failed;
    }
    return TaskResult::Done;
}

TaskResult GoogleDriveProvider::EnsureFreshToken(TaskContext& task) {
    const WideString token = Cache().ReadProtected(AccessTokenName).value_or(WideString());
    const int64_t expires = Cache().ReadInt64(ExpiresName);
    if (!token.empty() && expires > 0 && expires - Now() >= FreshForSeconds) {
        return TaskResult::Done;
    }
    switch (RefreshAccessToken(task, ScopeOf(CloudAccessLevel::OwnFiles))) {
        case Renewal::Renewed:
            return TaskResult::Done;
        case Renewal::Cancelled:
            return TaskResult::Cancelled;
        case Renewal::Unreachable:
            return TaskResult::Failed;
        case Renewal::Refused:
            break;
    }
    SignOut();
    return TaskResult::Failed;
}

TaskResult GoogleDriveProvider::GetAccessTokenForRequest(TaskContext& task, ByteString& token) {
    ForwardingTaskContext renewing(task, 0, 0.5);
    if (const TaskResult fresh = EnsureFreshToken(renewing); fresh != TaskResult::Done) {
        return fresh;
    }
    token = CachedGoogleDriveAccessToken();
    if (token.empty()) {
        return TaskResult::Failed;
    }
    task.SetProgress(1.0);
    return TaskResult::Done;
}

TaskResult GoogleDriveProvider::FreshToken(TaskContext& task, double share, ByteString& token) {
    ForwardingTaskContext renewing(task, 0, share);
    if (const TaskResult fresh = EnsureFreshToken(renewing); fresh != TaskResult::Done) {
        return fresh;
    }
    token = CachedGoogleDriveAccessToken();
    return token.empty() ? TaskResult::Failed : TaskResult::Done;
}

}  // namespace vesk
