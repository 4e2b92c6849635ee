#pragma once

#include <vector>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

struct SessionDocument {
    /// Empty for a score that has no file.
    WideString path;
    /// Where its recovery copy lies, if it has one yet.
    WideString autoSavePath;

    bool operator==(const SessionDocument&) const = default;
};

/// Which scores were open.
struct SessionRecord {
    static constexpr int NoTab = -1;

    std::vector<SessionDocument> documents;
    int activeTab = NoTab;

    bool operator==(const SessionRecord&) const = default;
};

/// Of a damaged file, what comes before the damage; empty when there is no file.
SessionRecord ReadSessionFile(const WideString& path);
/// The earlier file stays unless the new one is complete.
[[nodiscard]] bool WriteSessionFile(const WideString& path, const SessionRecord& record);

}  // namespace varnelo
