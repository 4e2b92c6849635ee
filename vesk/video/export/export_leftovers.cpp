/*
 * Clears away temporary files of exports whose process is gone. Each folder listing uses a broad
 * pattern; the name is then taken apart to read the process id written in it, and that id decides.
 * A name that does not fit exactly yields no id, and its file stays. Both entry points end in the
 * same deletion test and share no state.
 */
#include "vesk/video/export_leftovers.h"

#include <algorithm>
#include <cwctype>
#include <optional>

#include "vesk/core/folder.h"
#include "vesk/core/number_text.h"
#include "vesk/core/process.h"
#include "vesk/video/video_output_settings.h"

namespace vesk {
namespace {

/// The first of `groups` runs of digits joined by hyphens that make up the whole text: the process in a name.
std::optional<DWORD> ProcessIn(std::wstring_view text, int groups) {
    std::optional<DWORD> process;
    for (int group = 0; group < groups; ++group) {
        // The last group takes all the remaining text, so one hyphen too many fails the digit
        // test: "12-3-4" is refused for two groups.
        const size_t end = group + 1 < groups ? text.find(L'-') : text.size();
        if (end == 0 || end == std::wstring_view::npos) return std::nullopt;
        const std::wstring_view digits = text.substr(0, end);
        // Ten digits hold the largest DWORD, 4294967295, and keep the parse far from overflowing.
        if (digits.size() > 10 || !std::ranges::all_of(digits, [](wchar_t c) { return iswdigit(c) != 0; }))
            return std::nullopt;
        if (group == 0) {
            const int64_t value = ParseInt64(digits);
            if (value > 0xFFFFFFFF) return std::nullopt;
            process = static_cast<DWORD>(value);
        }
        // After the last group end + 1 lies past the text, hence the min.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return process;
}

// An id that a new process has taken over counts as running, so that file stays for a later call.
bool HasEnded(std::optional<DWORD> process) {
    return process && *process != GetCurrentProcessId() && !IsProcessRunning(*process);
}

void DeleteIfEnded(const FolderEntry& entry, std::optional<DWORD> process) {
    if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && HasEnded(process)) DeleteFileW(entry.path.c_str());
}

/// The name without the prefix and the suffix, when it has both.
std::optional<std::wstring_view> Between(std::wstring_view name, std::wstring_view prefix, std::wstring_view suffix) {
    // An empty middle is refused too.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
}

// "film.mp4.1234-5.tmp" gives process 1234: the stem splits at its last dot, and "film.mp4" must
// carry a known output extension.
std::optional<DWORD> ProcessOfFilm(std::wstring_view name) {
    const std::optional<std::wstring_view> stem = Between(name, L"", L".tmp");
    const size_t dot = stem ? stem->find_last_of(L'.') : std::wstring_view::npos;
    if (dot == std::wstring_view::npos) return std::nullopt;
    if (OutputTypeFromExtension(WideString(stem->substr(0, dot))) == VideoOutputType::Unknown) return std::nullopt;
    return ProcessIn(stem->substr(dot + 1), 2);
}

}  // namespace

void RemoveLeftoverFilms(const WideString& folder) {
    for (const FolderEntry& entry : ListFolder(folder, L"*.tmp")) DeleteIfEnded(entry, ProcessOfFilm(entry.name));
}

void RemoveLeftoverExportFiles(const WideString& temporaryFolder) {
    for (const FolderEntry& entry : ListFolder(temporaryFolder, L"shmf*.bin.tmp")) {
        if (const auto run = Between(entry.name, L"shmf", L".bin.tmp")) DeleteIfEnded(entry, ProcessIn(*run, 3));
    }
    for (const std::wstring_view extension : {L".mid", L".wav"}) {
        for (const FolderEntry& entry : ListFolder(temporaryFolder, WideString(L"*") + WideString(extension))) {
            if (const auto run = Between(entry.name, L"", extension)) DeleteIfEnded(entry, ProcessIn(*run, 3));
        }
    }
}

}  // namespace vesk
