#pragma once

#include "vesk/core/strings.h"

namespace vesk {

/// The access token that the last sign-in or renewal kept, in UTF-8; empty when there is none. The file operations
/// read it afresh for every request, as the provider holds no token of its own.
ByteString CachedGoogleDriveAccessToken();

}  // namespace vesk
