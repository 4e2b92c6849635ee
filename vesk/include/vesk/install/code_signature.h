#pragma once

#include <optional>
#include <span>

#include "vesk/core/strings.h"
#include "vesk/core/unique_handle.h"

namespace vesk {

/// A file whose code signature was found good. The file stays open against writing and deleting for as long as this
/// lives, so what runs is what was checked.
class VerifiedFile {
public:
    VerifiedFile(WideString path, UniqueKernelHandle handle) : path_(std::move(path)), handle_(std::move(handle)) {}

    const WideString& Path() const { return path_; }

private:
    WideString path_;
    UniqueKernelHandle handle_;
};

/// Nothing unless the file carries an intact embedded signature whose signer has a chain to a trusted root and
/// carries one of the names as its common or organisation name, exactly. Empty names match nothing, and a
/// certificate that merely lies among the signature's certificates counts for nothing.
[[nodiscard]] std::optional<VerifiedFile> VerifyCodeSignature(const WideString& path,
                                                              std::span<const WideString> signerNames);
/// The same against the maker's publisher names.
[[nodiscard]] std::optional<VerifiedFile> VerifyComponentSignature(const WideString& path);

}  // namespace vesk
