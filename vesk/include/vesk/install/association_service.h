#pragma once

#include <string_view>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

/// The system's record of which registered application opens a file type for the user. Windows Vista and later keep
/// the user's choice behind it; elsewhere, and under Wine, which does not keep it, there is none and the choice is
/// written to the user's file-type key directly. Tests put their own in place with a ScopedService.
class AssociationService {
public:
    virtual ~AssociationService() = default;

    /// The ProgId that opens the extension for the user now; empty when none does or it cannot be asked.
    virtual WideString QueryCurrentDefault(std::wstring_view extension) = 0;
    /// Makes the registered application (a name under "Software\RegisteredApplications") the user's default for the
    /// extension; false when that was refused.
    virtual bool SetAppAsDefault(std::wstring_view application, std::wstring_view extension) = 0;
};

/// A test's service, else the system's where it keeps the user's choice; none elsewhere.
AssociationService* CurrentAssociationService();

/// The registered application that maps the extension to the ProgId: for an "Applications\" ProgId the name that its
/// key gives, else the first application under the machine's "Software\RegisteredApplications" whose file
/// associations name the ProgId (compared without case). Empty when none does.
WideString FindRegisteredApplication(std::wstring_view extension, std::wstring_view progId);

}  // namespace vesk
