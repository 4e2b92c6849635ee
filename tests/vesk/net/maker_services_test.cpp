#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "vesk/core/command_line.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/net/http_client.h"
#include "vesk/net/install_reference.h"
#include "vesk/net/minidump_upload.h"

namespace vesk {
namespace {

class MakerServicesTest : public testing::Test {
protected:
    void SetUp() override {
        server_ = &LoopbackServer::Shared();
        ASSERT_TRUE(server_->IsRunning());
        server_->Clear();
    }

    // What the server stored of the last upload.
    ByteString Stored(std::string_view name) const {
        ByteString reply;
        PlainTaskContext plain;
        EXPECT_EQ(HttpGet(server_->Url(L"http", "/stored/" + ByteString(name)), plain, reply, 1 << 20, 10'000),
                  TaskResult::Done);
        return reply.substr(std::min(reply.find("\r\n\r\n"), reply.size() - 4) + 4);
    }

    LoopbackServer* server_ = nullptr;
    TempFolder folder_;
    RecordingTask task_;
};

TEST_F(MakerServicesTest, UploadsADumpAsTheOneFileOfAForm) {
    const ByteBuffer dump = LoopbackServer::Pattern(4097);
    ASSERT_EQ(UploadMinidump(task_, server_->Url(L"http", "/minidumpupload"), folder_.Write(L"crash.dmp", dump),
                             L"Varnelo-10.53-0001.dmp"),
              TaskResult::Done);
    const ByteString expected =
        "--VarneloMinidumpBoundary2x7Q\r\nContent-Disposition: form-data; name=\"file\"; "
        "filename=\"Varnelo-10.53-0001.dmp\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
        ByteString(AsText(dump)) + "\r\n--VarneloMinidumpBoundary2x7Q--\r\n";
    EXPECT_EQ(Stored("minidump"), expected);
    EXPECT_EQ(task_.progress, std::vector<double>({4096.0 / 4097, 1.0}));
    const std::vector<JsonNode> requests = server_->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].GetText(L"headers/Content-Type"),
              L"multipart/form-data; boundary=VarneloMinidumpBoundary2x7Q");

    const WideString empty = folder_.Write(L"empty.dmp", "");
    ASSERT_EQ(UploadMinidump(task_, server_->Url(L"http", "/minidumpupload"), empty, L"e.dmp"), TaskResult::Done);
    EXPECT_TRUE(Stored("minidump").ends_with("octet-stream\r\n\r\n\r\n--VarneloMinidumpBoundary2x7Q--\r\n"));

    task_.cancelled = true;
    EXPECT_EQ(UploadMinidump(task_, server_->Url(L"http", "/minidumpupload"), empty, L"e.dmp"), TaskResult::Cancelled);
    EXPECT_EQ(UploadMinidump(task_, server_->Url(L"http", "/minidumpupload"), folder_.Path(L"none.dmp"), L"n.dmp"),
              TaskResult::Cancelled);
    task_.cancelled = false;
    EXPECT_EQ(UploadMinidump(task_, server_->Url(L"http", "/minidumpupload"), folder_.Path(L"none.dmp"), L"n.dmp"),
              TaskResult::Failed);
    EXPECT_EQ(MinidumpUploadUrl("crash.example"), "http://crash.example:120/minidumpupload");
    EXPECT_EQ(MinidumpUploadUrl("127.0.0.1:8120"), "http://127.0.0.1:8120/minidumpupload");
}

TEST_F(MakerServicesTest, StoresTheReferenceAndCountryOfTheInstallation) {
    const SettingsKey software = SettingsKey::User(sections::Software);
    software.WriteString(L"IID", L"{12-ab}");
    const ByteString host = Format("localhost:%d", server_->Port(L"https"));
    ASSERT_EQ(QueryInstallRefData(task_, host), TaskResult::Done);
    EXPECT_EQ(software.ReadString(L"RefData"), L"a b cé");
    EXPECT_EQ(software.ReadString(L"InstCountry"), L"NL");
    EXPECT_EQ(ReadInstallRefData(), "a%20b%20c%C3%A9");
    // Without an installer on the command line, an empty download and no age.
    EXPECT_EQ(server_->Requests().back().GetString(L"path"),
              L"/cgi-bin/getrefdata.exe?software=Varnelo&lang=NL&platform=Win&download=&iid=%7B12-ab%7D");

    const WideString installer = folder_.Write(L"Varnelo Setup é.exe", "MZ");
    const ScopedCommandLine arguments({{L"varnelo.exe", L"-installer", installer}});
    ASSERT_EQ(QueryInstallRefData(task_, host), TaskResult::Done);
    EXPECT_TRUE(server_->Requests().back().GetString(L"path").find(L"download=Varnelo%20Setup%20%C3%A9.exe&iid=") !=
                WideString::npos);
    EXPECT_TRUE(server_->Requests().back().GetString(L"path").find(L"&age=") != WideString::npos);
}

}  // namespace
}  // namespace vesk
