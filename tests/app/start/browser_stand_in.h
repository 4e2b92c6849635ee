#pragma once

#include <optional>
#include <vector>

#include "score/model/namespace.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/unique_handle.h"

namespace varnelo {

/// The browser at the end of a sign-in: it follows the sign-in page to the address of the program's own scheme and
/// starts the program beside the tests with it, as the shell does. That second copy hands the address to the copy
/// that is running and ends; its process goes into `started`.
bool StartProgramWithRedirect(std::wstring_view signInPage, std::vector<UniqueKernelHandle>& started);

/// The program that Wine hands web addresses to, for as long as this lives: a script that writes the address it was
/// given into a file beside it.
class BrowserStandIn {
public:
    explicit BrowserStandIn(const TempFolder& folder);
    ~BrowserStandIn();

    /// The address that it was given, once it has been.
    std::optional<WideString> OpenedAddress() const;

private:
    WideString script_;
};

}  // namespace varnelo
