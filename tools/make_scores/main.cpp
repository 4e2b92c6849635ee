// Usage: make_scores SOURCE_FOLDER OUTPUT_FOLDER
// Makes a score file of every .score text under the folder; resources/scores/README.md describes those texts.
#include <cstdio>

#include "score/format/score_file.h"
#include "tools/make_scores/score_source.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/image/gdiplus_session.h"

namespace varnelo {
namespace {

// The handler puts the path of the source before the complaint, so the message printed at the end
// tells which text is wrong.
void MakeScore(const WideString& source, const WideString& target) try {
    Score score;
    BuildScore(score, Require(ReadTextFile(source), L"cannot be read").value());
    Require(WriteScoreFile(score, target), L"cannot be written");
} catch (const SourceError& error) {
    throw SourceError{source + L": " + error.text};
}

// Calls itself for subfolders, so the output gets the same tree as the source. The target folder
// is made before anything is written into it, also when it will hold no scores.
void MakeScores(const WideString& sourceFolder, const WideString& outputFolder) {
    Require(CreateFolderPath(outputFolder), L"cannot make " + outputFolder);
    for (const FolderEntry& entry : ListFolder(sourceFolder)) {
        const WideString target = JoinPath(outputFolder, entry.name);
        if (entry.IsFolder()) MakeScores(entry.path, target);
        if (HasExtension(entry.name, L".score")) MakeScore(entry.path, ReplaceExtension(target, ScoreExtension));
    }
}

}  // namespace
}  // namespace varnelo

// The handler covers the whole body, the check of the arguments included. The first mistake ends
// the run with 1, and scores written before it stay.
int wmain(int argc, wchar_t** argv) try {
    varnelo::Require(argc == 3, L"usage: make_scores SOURCE_FOLDER OUTPUT_FOLDER");
    const vesk::GdiPlusSession gdiPlus;
    varnelo::MakeScores(argv[1], argv[2]);
    return 0;
} catch (const varnelo::SourceError& error) {
    std::fprintf(stderr, "%s\n", vesk::WideToUtf8(error.text).c_str());
    return 1;
}
