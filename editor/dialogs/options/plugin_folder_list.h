#pragma once

#include <vector>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

/// A folder that the user has listed for instrument plug-ins. Only the enabled ones are searched.
struct PluginFolder {
    WideString path;
    bool enabled = true;

    bool operator==(const PluginFolder&) const = default;
};

/// A folder that does not exist comes disabled. Without a stored list these are the folders that are searched now.
std::vector<PluginFolder> LoadPluginFolderList();
/// When a row differs from what was stored, or an enabled row went, the enabled folders become the ones searched and
/// the plug-ins found so far are forgotten; answers whether that happened.
bool SavePluginFolderList(const std::vector<PluginFolder>& folders);

}  // namespace varnelo
