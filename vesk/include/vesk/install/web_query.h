#pragma once

#include <cstdint>
#include <optional>

#include "vesk/core/date_time.h"
#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

// The facts that the maker's pages are opened with: what is installed, on which system, and a sample of how it is
// used. Every piece but the first begins with its own "&"; values are written as the installer stored them.

/// What the query says about the system. Tests put their own in place with a ScopedWebQuerySystem.
struct WebQuerySystem {
    bool wine = false;
    bool virtualMachine = false;
    /// A PRODUCT_ code, or 0.
    uint32_t productType = 0;
    int major = 0;
    int minor = 0;
    /// Whether the system's security centre knows an antivirus program, and whether that one is out of date; nothing
    /// when it cannot be asked.
    struct Antivirus {
        bool present = false;
        bool poor = false;
    };
    std::optional<Antivirus> antivirus;

    static WebQuerySystem Current();
};

using ScopedWebQuerySystem = ScopedOverride<WebQuerySystem>;

/// "?software=...": the product, the installation and the system.
WideString BuildWebQuery();
WideString BuildDaysAndRuns(int days, int runs);
/// The reference that the installation was made with; empty without one.
WideString BuildRefData();
/// Whole days since the first installation, rounded; nothing when none is recorded.
std::optional<int> DaysSinceFirstInstall(TimeValue now);

/// The query of the rating page: "?software=..." with the rating from 1 (the best) to 4, and the user's mail address
/// when one is known.
WideString BuildRatingQuery(int rating, std::wstring_view email);

/// "&instsvar=...": the variants that the program which installed this one had chosen; empty without them.
WideString BuildInstallerVariants();

/// "&osclass=...&ipprivclass=...": the kind of Windows from its product type (a PRODUCT_ code), and the class of
/// the machine's first IPv4 address, given in network order; the class is empty for 0, loopback and multicast.
WideString BuildNetworkClass(uint32_t productType, uint32_t address);
/// The same for this machine.
WideString BuildNetworkClass();

/// The path and query of a help topic's page: the web query, a glimpse of the use and the days and runs.
WideString BuildHelpPath(std::wstring_view topic, TimeValue now);

/// The path and query of the newsletter's page, with the user's mail address when one is known.
WideString BuildNewsletterPath(std::wstring_view email);

/// The newsletter's page on the maker's web site for this user; empty when the build names no web site.
WideString NewsletterAddress();

/// A page address with its query is cut to this many characters.
inline constexpr size_t MaxWebAddressLength = 8192;

}  // namespace vesk
