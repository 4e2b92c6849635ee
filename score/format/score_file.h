#pragma once

#include <functional>
#include <optional>

#include "score/model/score.h"
#include "vesk/core/byte_stream.h"

// Score files and templates, described in docs/file-format.md. Nothing here shows a message or changes a setting.

namespace varnelo {

inline constexpr std::wstring_view ScoreExtension = L".vnl";

enum class LoadStatus {
    Loaded,
    /// Part of the file is missing or unreadable. The score holds the rest, and must not be saved over that file.
    Incomplete,
    /// No staff or no measure came out of it, or it does not fit in memory. The score is of no use.
    Damaged,
    /// The file could not be opened, or is not a score file.
    Unreadable,
};

constexpr bool GaveScore(LoadStatus status) {
    return status == LoadStatus::Loaded || status == LoadStatus::Incomplete;
}

struct LoadOptions {
    /// Older files place their notes by fractions of the laid-out measure; without this, of its stored width.
    std::function<void(Score&)> layOut;
    /// Only for the program's own recovery copies: any other file could aim the next save at a path of its choice.
    bool takeStoredPath = false;
};

/// Reads a file of any version into a new score. The score is marked as saved only when the status is `Loaded`.
[[nodiscard]] LoadStatus ReadScore(Score& score, ByteSource& source, const LoadOptions& options = {});
/// The same by name. It is for the caller to give the score that path.
[[nodiscard]] LoadStatus ReadScoreFile(Score& score, const WideString& path, const LoadOptions& options = {});
/// True only for a template that was read whole.
[[nodiscard]] bool LoadScoreTemplate(Score& score, const WideString& path);

/// Whether it is a score file that this version reads but would save in a newer format.
bool IsOlderScoreFile(const WideString& path);

/// Every measure is written, laid out or not.
[[nodiscard]] bool WriteScore(const Score& score, ByteSink& sink);
/// Nothing when memory runs out.
[[nodiscard]] std::optional<ByteBuffer> SerializeScore(const Score& score);
/// A failure leaves an existing file as it was, and its reason in GetLastError. The score is not marked as saved.
[[nodiscard]] bool WriteScoreFile(const Score& score, const WideString& path);

}  // namespace varnelo
