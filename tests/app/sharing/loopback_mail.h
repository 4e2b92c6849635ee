#pragma once

#include "tests/app/documents/document_fixture.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/net/mail_settings.h"

namespace varnelo {

/// The main window, with mail going by SMTP, with TLS and a login, to that one of the loopback mail servers. The user
/// confirmed these settings before, so the mail program's own defaults are not taken over.
class LoopbackMailTest : public DocumentFixture {
protected:
    void SetUp() override {
        servers = &LoopbackServer::SharedMail();
        ASSERT_TRUE(servers->IsRunning());
        servers->Clear();
        MailSettings settings;
        settings.useMapi = false;
        settings.sendDirect = false;
        settings.useSsl = true;
        settings.smtpHost = Format(L"localhost:%d", static_cast<int>(servers->Port(L"smtp-starttls")));
        settings.smtpUserName = L"varnelo";
        settings.smtpPassword = L"geheim";
        settings.replyTo = L"afzender@example.test";
        ASSERT_TRUE(WriteSettingBool(sections::Email, L"DefaultsSet", true) && settings.Write());
    }

    LoopbackServer* servers = nullptr;
};

}  // namespace varnelo
