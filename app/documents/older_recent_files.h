#pragma once

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

/// Earlier versions kept the recent files in a file of their own. Answers its paths in the stored order and empties it.
StringList TakeOlderRecentFiles();

}  // namespace varnelo
