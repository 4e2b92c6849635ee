#include "vesk/install/maker_servers.h"

#include <windows.h>

#include "vesk/core/strings.h"
#include "vesk/core/web_encoding.h"

// The build's values: VARNELO_MAKER_HOSTS and the other cache entries of the build script.
#include "maker_servers.inc"

namespace vesk {

MakerServers BuiltInMakerServers() {
    MakerServers servers;
    servers.versionHost = Utf8ToWide(MakerVersionHost);
    servers.componentHost = Utf8ToWide(MakerComponentHost);
    servers.webHost = Utf8ToWide(MakerWebHost);
    servers.secondWebHost = Utf8ToWide(MakerSecondWebHost);
    servers.mirrorHost = Utf8ToWide(MakerMirrorHost);
    servers.crashReportHost = Utf8ToWide(MakerCrashReportHost);
    servers.referenceHost = Utf8ToWide(MakerReferenceHost);
    servers.uninstallReportHost = Utf8ToWide(MakerUninstallReportHost);
    servers.publisherNames = {Utf8ToWide(MakerPublisherName1), Utf8ToWide(MakerPublisherName2),
                              Utf8ToWide(MakerPublisherName3)};
    servers.sharedZipSha256 = Utf8ToWide(SharedZipSha256);
    servers.packagePublisher = Utf8ToWide(MakerPackagePublisher);
    return servers;
}

namespace {

#ifdef VARNELO_CHECKED
// The tests of the whole program point the servers of a checked build at loopback, as a query text in the variable
// VARNELO_TEST_SERVERS: "version=127.0.0.1:8001&crash=127.0.0.1:8002". A release build never reads it.
MakerServers WithTestServers(MakerServers servers) {
    wchar_t text[2048] = {};
    const DWORD length = GetEnvironmentVariableW(L"VARNELO_TEST_SERVERS", text, std::size(text));
    if (length == 0 || length >= std::size(text)) {
        return servers;
    }
    const FormFields fields = ParseFormQuery(std::wstring_view(text, length));
    servers.versionHost = GetValueOr(fields, L"version", servers.versionHost);
    servers.componentHost = GetValueOr(fields, L"component", servers.componentHost);
    servers.webHost = GetValueOr(fields, L"web", servers.webHost);
    servers.secondWebHost = GetValueOr(fields, L"web2", servers.secondWebHost);
    servers.mirrorHost = GetValueOr(fields, L"mirror", servers.mirrorHost);
    servers.crashReportHost = GetValueOr(fields, L"crash", servers.crashReportHost);
    servers.referenceHost = GetValueOr(fields, L"reference", servers.referenceHost);
    servers.uninstallReportHost = GetValueOr(fields, L"uninstallreport", servers.uninstallReportHost);
    servers.publisherNames[0] = GetValueOr(fields, L"publisher", servers.publisherNames[0]);
    return servers;
}
#else
MakerServers WithTestServers(MakerServers servers) {
    return servers;
}
#endif

}  // namespace

MakerHosts ToMakerHosts(const MakerServers& servers) {
    MakerHosts hosts;
    hosts.web = servers.webHost;
    hosts.olderWeb = servers.webHost;
    hosts.help = servers.webHost;
    hosts.downloads = servers.componentHost;
    hosts.reports = servers.crashReportHost;
    return hosts;
}

const MakerServers& CurrentMakerServers() {
    static const MakerServers builtIn = WithTestServers(BuiltInMakerServers());
    const MakerServers* overridden = ScopedMakerServers::Current();
    return overridden ? *overridden : builtIn;
}

}  // namespace vesk
