#pragma once

#include <vector>

#include "score/model/namespace.h"
#include "vesk/window/menu.h"

namespace varnelo {

/// The whole menu but for help and the recent files, as this user's variants of the interface have it.
std::vector<MenuRecord> MainMenuTable();

}  // namespace varnelo
