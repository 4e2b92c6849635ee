#pragma once

#include <functional>

#include "score/model/namespace.h"
#include "vesk/core/structured_container.h"

namespace varnelo {

/// A small container of the user's own presets, which is read and replaced whole.
class PresetFile {
public:
    explicit PresetFile(WideString path) : path_(std::move(path)) {}

    /// `read` gets the root, and answers whether it understood all of it. A file that is not there is not read.
    void Load(const std::function<bool(const Element& root)>& read);
    /// A file that did not load whole is first copied to its name with ".bak" appended, since what was not read
    /// would be lost. Without that copy it is not replaced.
    [[nodiscard]] bool Save(const std::function<void(StructuredWriter&)>& write);

private:
    WideString path_;
    bool needsBackup_ = false;
};

}  // namespace varnelo
