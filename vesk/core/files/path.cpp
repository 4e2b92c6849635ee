#include "vesk/core/path.h"

#include <algorithm>

namespace vesk {
namespace {

constexpr std::wstring_view Separators = L"\\/";
constexpr size_t NotFound = std::wstring_view::npos;

size_t NameStart(std::wstring_view path) {
    const size_t separator = path.find_last_of(Separators);
    return separator == NotFound ? 0 : separator + 1;
}

/// The size of the path when it has no extension. A dot that begins the name starts no extension: ".hidden" is a
/// name.
size_t ExtensionStart(std::wstring_view path) {
    const size_t dot = path.rfind(L'.');
    return dot != NotFound && dot > NameStart(path) ? dot : path.size();
}

bool IsAbsolute(std::wstring_view path) {
    const size_t first = path.find_first_of(L"\\/:");
    return first == 0 || (first != NotFound && path[first] == L':');
}

bool StartsWithStep(std::wstring_view path, std::wstring_view step) {
    return path.starts_with(step) && path.size() > step.size() && IsPathSeparator(path[step.size()]);
}

// A direction mark is as good as a control character at making a name pass for another.
bool IsForbiddenInName(wchar_t unit) {
    return unit < L' ' || IsDirectionMark(unit) || std::wstring_view(L":*?\"<>|\\/").find(unit) != NotFound;
}

/// Windows ignores spaces and dots at the end of a name.
std::wstring_view EffectiveName(std::wstring_view name) {
    return name.substr(0, name.find_last_not_of(L" .") + 1);
}

}  // namespace

WideString GetFolderPart(std::wstring_view path) {
    const size_t nameStart = NameStart(path);
    const bool keepsSeparator = nameStart == 0 || (nameStart == 1 && path[0] == L'/');
    return WideString(path.substr(0, keepsSeparator ? nameStart : nameStart - 1));
}

WideString GetFileNamePart(std::wstring_view path) {
    const bool isDrive = path.size() == 2 && path[1] == L':';
    return isDrive ? WideString() : WideString(path.substr(NameStart(path)));
}

WideString GetFileTitle(std::wstring_view path) {
    return ReplaceExtension(GetFileNamePart(path), L"");
}

WideString GetExtensionPart(std::wstring_view path) {
    return WideString(path.substr(ExtensionStart(path)));
}

bool HasExtension(std::wstring_view path, std::wstring_view extension) {
    return EqualsNoCase(GetExtensionPart(path), extension);
}

WideString GetPathRoot(std::wstring_view path) {
    const size_t separator = path.find_first_of(Separators, 2);
    const bool keepsSeparator = separator != NotFound && IsCharAlphaW(path[0]);
    return WideString(path.substr(0, keepsSeparator ? separator + 1 : separator));
}

WideString ReplaceExtension(std::wstring_view path, std::wstring_view extension) {
    return WideString(path.substr(0, ExtensionStart(path))).append(extension);
}

WideString JoinPath(std::wstring_view folder, std::wstring_view name, std::wstring_view suffix) {
    WideString path(folder);
    if (!path.empty() && !IsPathSeparator(path.back())) {
        path += L'\\';
    }
    return path.append(name).append(suffix);
}

WideString JoinSlashPath(std::wstring_view folder, std::wstring_view name) {
    return ReplaceAll(JoinPath(folder, name), L"\\", L"/");
}

WideString ResolvePath(std::wstring_view relative, std::wstring_view baseFolder) {
    if (IsAbsolute(relative)) {
        return WideString(relative);
    }
    while (true) {
        if (StartsWithStep(relative, L"..") && baseFolder.size() >= 2) {
            baseFolder = baseFolder.substr(0, baseFolder.find_last_of(Separators, baseFolder.size() - 2));
        } else if (!StartsWithStep(relative, L".")) {
            return JoinPath(baseFolder, relative);
        }
        relative.remove_prefix(relative.find_first_of(Separators) + 1);
    }
}

std::optional<WideString> SanitizeFileName(std::wstring_view text) {
    WideString kept(text);
    std::erase_if(kept, IsForbiddenInName);
    const std::wstring_view name = EffectiveName(std::wstring_view(kept).substr(0, MaxShortTextLength));
    return name.empty() || IsReservedDeviceName(name) ? std::nullopt : std::optional(WideString(name));
}

bool IsReservedDeviceName(std::wstring_view name) {
    const WideString stem = ToLower(TrimEnd(NextToken(name, L'.')));
    // The superscript digits one to three count as digits here, as Windows has it.
    if (stem.size() == 4 && (stem.starts_with(L"com") || stem.starts_with(L"lpt"))) {
        return (stem.back() >= L'1' && stem.back() <= L'9') || stem.back() == L'\u00B9' || stem.back() == L'\u00B2' ||
               stem.back() == L'\u00B3';
    }
    return stem == L"aux" || stem == L"con" || stem == L"nul" || stem == L"prn" || stem == L"conin$" ||
           stem == L"conout$";
}

bool IsContainedRelativePath(std::wstring_view path) {
    const auto isHarmless = [](const WideString& step) {
        if (step.empty() || step == L".") {
            return true;
        }
        return !EffectiveName(step).empty() && !IsReservedDeviceName(step) &&
               std::ranges::none_of(step, IsForbiddenInName);
    };
    return !path.empty() && !IsAbsolute(path) &&
           std::ranges::all_of(Split(ReplaceAll(path, L"\\", L"/"), L'/'), isHarmless);
}

}  // namespace vesk
