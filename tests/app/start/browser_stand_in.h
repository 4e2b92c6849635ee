#pragma once

#include <vector>

#include "score/model/namespace.h"
#include "vesk/core/unique_handle.h"

namespace varnelo {

/// The browser at the end of a sign-in: it follows the sign-in page to the address of the program's own scheme and
/// starts the program beside the tests with it, as the shell does. That second copy hands the address to the copy
/// that is running and ends; its process goes into `started`.
bool StartProgramWithRedirect(std::wstring_view signInPage, std::vector<UniqueKernelHandle>& started);

}  // namespace varnelo
