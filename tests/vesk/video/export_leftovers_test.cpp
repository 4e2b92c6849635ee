/*
 * Checks that the two cleanups after exports delete exactly the files whose names carry the id of
 * a process that has ended. One table lists files for a films folder and a temporary folder, each
 * with its expected fate. All of them are written first, then each cleanup runs once on its own
 * folder, and at last the disk is compared with the table.
 */
#include "vesk/video/export_leftovers.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

// No process has this id: ids are multiples of four.
constexpr wchar_t Ended[] = L"4294967281";

TEST(ExportLeftovers, OnlyTheFilesOfEndedExportsGo) {
    TempFolder films;
    TempFolder temporary;
    // The test's own process is certain to be running, so names with its id must survive.
    const WideString running = std::to_wstring(GetCurrentProcessId());
    const struct {
        // A reference, so both folders must outlive the table.
        const TempFolder& folder;
        WideString name;
        bool removed;
    } cases[] = {
        {films, Format(L"Lied.mp4.%s-0.tmp", Ended), true},
        {films, Format(L"Lied.mkv.%s-12.tmp", Ended), true},
        {films, Format(L"Lied van mij.gif.%s-3.tmp", Ended), true},
        {films, Format(L"Lied.mp4.%s-0.tmp", running), false},  // Still being written.
        {films, Format(L"Lied.mp4.%s-0", Ended), false},
        {films, Format(L"Lied.txt.%s-0.tmp", Ended), false},  // Not a film.
        {films, Format(L"Lied.mp4.%sx-0.tmp", Ended), false},
        {films, Format(L"Lied.mp4.%s.tmp", Ended), false},
        {films, L"Lied.mp4", false},
        {temporary, Format(L"shmf%s-20-0.bin.tmp", Ended), true},
        {temporary, Format(L"%s-20-1.mid", Ended), true},
        {temporary, Format(L"%s-20-2.wav", Ended), true},
        {temporary, Format(L"shmf%s-20-0.bin.tmp", running), false},
        {temporary, Format(L"%s-20-2.wav", running), false},
        {temporary, Format(L"%s-20.wav", Ended), false},
        {temporary, Format(L"opname-%s-20-2.wav", Ended), false},
        {temporary, L"stem.wav", false},
    };
    for (const auto& test : cases) test.folder.Write(test.name, "x");

    RemoveLeftoverFilms(films.Path());
    RemoveLeftoverExportFiles(temporary.Path());
    // A missing file has no attributes, so the comparison is true exactly when the file is gone.
    for (const auto& test : cases)
        EXPECT_EQ(GetFileAttributesW(test.folder.Path(test.name).c_str()) == INVALID_FILE_ATTRIBUTES, test.removed)
            << test.name;
}

}  // namespace
}  // namespace vesk
