#pragma once

#include "score/model/namespace.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/net/mail_settings.h"

namespace varnelo {

/// Mail goes by SMTP, with TLS and a login, to that one of the loopback mail servers. The user confirmed these
/// settings before, so the mail program's own defaults are not taken over.
[[nodiscard]] inline bool SendMailThrough(const LoopbackServer& servers, std::wstring_view server) {
    MailSettings settings;
    settings.useMapi = false;
    settings.sendDirect = false;
    settings.useSsl = true;
    settings.smtpHost = Format(L"localhost:%d", static_cast<int>(servers.Port(server)));
    settings.smtpUserName = L"varnelo";
    settings.smtpPassword = L"geheim";
    settings.replyTo = L"afzender@example.test";
    return WriteSettingBool(sections::Email, L"DefaultsSet", true) && settings.Write();
}

}  // namespace varnelo
