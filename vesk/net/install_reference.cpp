#include "vesk/net/install_reference.h"

#include "vesk/core/command_line.h"
#include "vesk/core/date_time.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/core/web_encoding.h"
#include "vesk/net/http_client.h"
#include "vesk/net/url.h"

namespace vesk {
namespace {

constexpr size_t ReplyCapacity = 4096;

// The value after the key, up to the next '&' or the end; nothing when the key does not occur.
std::optional<std::string_view> FindValue(std::string_view reply, std::string_view key) {
    const size_t found = reply.find(key);
    if (found == reply.npos) {
        return std::nullopt;
    }
    const std::string_view value = reply.substr(found + key.size());
    return value.substr(0, std::min(value.find('&'), value.size()));
}

}  // namespace

TaskResult QueryInstallRefData(TaskContext& task, std::string_view host) {
    ByteString download;
    ByteString age;
    if (const std::optional<WideString> installer = GetCommandLineValue(L"-installer")) {
        download = UrlEncoded(WideToUtf8(GetFileNamePart(*installer)));
        download.resize(std::min(download.size(), MaxShortTextLength));
        age = Format("&age=%lld", static_cast<long long>(CurrentTime() - FileModifiedTime(*installer)));
    }
    const SettingsKey software = SettingsKey::User(sections::Software);
    const ByteString url =
        Format("https://%s/cgi-bin/getrefdata.exe?software=Varnelo&lang=NL&platform=Win&download=%s&iid=%s%s",
               ByteString(host), download, UrlEncoded(WideToUtf8(software.ReadString(L"IID"))), age);
    ByteString reply;
    if (const TaskResult asked = HttpsGet(url, task, reply, ReplyCapacity); asked != TaskResult::Done) {
        return asked;
    }
    if (ParseHttpStatus(reply) != 200) {
        return TaskResult::Failed;
    }
    if (const std::optional<std::string_view> reference = FindValue(reply, "refdata=")) {
        software.WriteString(L"RefData", PercentDecodeToWide(*reference));
    }
    if (const std::optional<std::string_view> country = FindValue(reply, "country="); country && !country->empty()) {
        software.WriteString(L"InstCountry", Utf8ToWide(country->substr(0, MaxShortTextLength)));
    }
    return TaskResult::Done;
}

std::optional<ByteString> ReadInstallRefData() {
    ByteString reference = UrlEncoded(WideToUtf8(SettingsKey::User(sections::Software).ReadString(L"RefData")));
    return reference.empty() ? std::nullopt : std::optional(std::move(reference));
}

}  // namespace vesk
