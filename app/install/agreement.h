#pragma once

#include <string_view>

namespace varnelo {

/// The end-user agreement that the setup shows before it installs.
extern const std::wstring_view EndUserAgreement;

}  // namespace varnelo
