#include "tools/scoretool/score_formats.h"

#include "score/format/score_file.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

struct ScoreFormat {
    std::wstring_view extension;
    Refusal (*transfer)(Score& score, const WideString& path);
};

Refusal CannotWriteUnless(bool written) {
    return written ? Refusal() : L"cannot be written";
}

Refusal OpenNative(Score& score, const WideString& path) {
    const LoadStatus status = ReadScoreFile(score, path);
    if (status == LoadStatus::Loaded) return std::nullopt;
    return status == LoadStatus::Unreadable ? L"cannot be opened as a score" : L"is damaged";
}

Refusal SaveNative(Score& score, const WideString& path) {
    return CannotWriteUnless(WriteScoreFile(score, path));
}

constexpr ScoreFormat Readers[]{
    {ScoreExtension, OpenNative},
};

constexpr ScoreFormat Writers[]{
    {ScoreExtension, SaveNative},
};

Refusal Transfer(std::span<const ScoreFormat> formats, Score& score, const WideString& path) {
    const auto format =
        std::ranges::find_if(formats, [&](const ScoreFormat& row) { return HasExtension(path, row.extension); });
    const Refusal refusal = format == formats.end() ? L"is of an unknown type" : format->transfer(score, path);
    return refusal ? GetFileNamePart(path) + L": " + *refusal : refusal;
}

}  // namespace

Refusal OpenScore(Score& score, const WideString& path) {
    return Transfer(Readers, score, path);
}

Refusal ExportScore(Score& score, const WideString& path) {
    return Transfer(Writers, score, path);
}

}  // namespace varnelo
