#pragma once

#include <optional>

#include "vesk/core/strings.h"

// Paths as text; nothing here touches the disk. Both slashes separate. A path is never cut short: one that is too
// long makes the operation that uses it fail.

namespace vesk {

constexpr bool IsPathSeparator(wchar_t unit) {
    return unit == L'\\' || unit == L'/';
}

/// Up to the last separator, without it; "/" for "/x".
WideString GetFolderPart(std::wstring_view path);
/// After the last separator; empty for a bare drive.
WideString GetFileNamePart(std::wstring_view path);
/// The file name without its extension.
WideString GetFileTitle(std::wstring_view path);
/// With its dot; empty when there is none. A dot that begins the name starts no extension.
WideString GetExtensionPart(std::wstring_view path);
/// Ignores letter case. The extension carries its dot.
bool HasExtension(std::wstring_view path, std::wstring_view extension);
/// The drive with its separator, or the server of a network path.
WideString GetPathRoot(std::wstring_view path);
/// The extension carries its dot; it is appended when the path has none.
WideString ReplaceExtension(std::wstring_view path, std::wstring_view extension);

/// The folder, a backslash when one is needed, the name and the suffix.
WideString JoinPath(std::wstring_view folder, std::wstring_view name, std::wstring_view suffix = {});
/// With forward slashes throughout.
WideString JoinSlashPath(std::wstring_view folder, std::wstring_view name);
/// Applies leading "." and ".." steps to the base. An absolute path stays as it is.
WideString ResolvePath(std::wstring_view relative, std::wstring_view baseFolder);

/// Drops what a file name may not hold. Nothing when no usable name is left.
std::optional<WideString> SanitizeFileName(std::wstring_view text);
/// "con", "lpt1.txt" and their kind.
bool IsReservedDeviceName(std::wstring_view name);
/// Whether a path from outside, joined to a folder, names something inside that folder.
bool IsContainedRelativePath(std::wstring_view path);

}  // namespace vesk
