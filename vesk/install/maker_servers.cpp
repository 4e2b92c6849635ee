#include "vesk/install/maker_servers.h"

#include "vesk/core/strings.h"

// The build's values: VARNELO_MAKER_HOSTS and the other cache entries of the build script.
#include "maker_servers.inc"

namespace vesk {

MakerServers BuiltInMakerServers() {
    MakerServers servers;
    servers.versionHost = Utf8ToWide(MakerVersionHost);
    servers.componentHost = Utf8ToWide(MakerComponentHost);
    servers.webHost = Utf8ToWide(MakerWebHost);
    servers.crashReportHost = Utf8ToWide(MakerCrashReportHost);
    servers.referenceHost = Utf8ToWide(MakerReferenceHost);
    servers.publisherNames = {Utf8ToWide(MakerPublisherName1), Utf8ToWide(MakerPublisherName2),
                              Utf8ToWide(MakerPublisherName3)};
    servers.sharedZipSha256 = Utf8ToWide(SharedZipSha256);
    return servers;
}

const MakerServers& CurrentMakerServers() {
    static const MakerServers builtIn = BuiltInMakerServers();
    const MakerServers* overridden = ScopedMakerServers::Current();
    return overridden ? *overridden : builtIn;
}

}  // namespace vesk
