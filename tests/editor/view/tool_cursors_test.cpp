/*
 * Compares the bitmaps of the tools' cursors to make sure that no two tools of a family look
 * alike, and checks that tools outside these families have no cursor of their own.
 */
#include "editor/view/tools/tool_cursors.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace varnelo {
namespace {

/// The colour and mask bits of a cursor, to tell two apart.
std::vector<uint8_t> PixelsOf(HCURSOR cursor) {
    ICONINFO info{};
    // A cursor that cannot be read gives no pixels, and a second one in the same family would then
    // count as a duplicate.
    if (!GetIconInfo(cursor, &info)) return {};
    std::vector<uint8_t> pixels;
    for (HBITMAP bitmap : {info.hbmColor, info.hbmMask}) {
        // A black and white cursor has no colour bitmap; its mask holds both parts.
        if (!bitmap) continue;
        BITMAP header{};
        GetObjectW(bitmap, sizeof(header), &header);
        const size_t start = pixels.size();
        pixels.resize(start + static_cast<size_t>(header.bmWidthBytes) * header.bmHeight);
        GetBitmapBits(bitmap, static_cast<LONG>(pixels.size() - start), pixels.data() + start);
        // GetIconInfo makes copies that belong to the caller, so they have to be deleted here.
        DeleteObject(bitmap);
    }
    return pixels;
}

TEST(ToolCursors, EachClefKeyAndLineToolShowsItsOwnSymbol) {
    struct Family {
        const char* name;
        Tool first;
        Tool last;
    };
    for (const auto& [name, first, last] :
         {Family{"clefs", Tool::FirstClef, Tool::LastClef}, Family{"keys", Tool::FirstKey, Tool::LastKey},
          Family{"octave lines", Tool::FirstOctaveLine, Tool::LastOctaveLine},
          Family{"pedal lines", Tool::FirstPedalLine, Tool::LastPedalLine}}) {
        // Begins empty for each family: a clef may look like a key, but not like another clef.
        std::set<std::vector<uint8_t>> seen;
        for (Tool tool = first; IsToolIn(tool, first, last); tool = ToolAt(tool, 1)) {
            const HCURSOR cursor = ToolCursor(tool);
            ASSERT_TRUE(cursor) << name << " " << static_cast<int>(tool);
            // The same handle twice shows that the cursor is kept and not made again at each call.
            EXPECT_EQ(ToolCursor(tool), cursor) << "made once";
            EXPECT_TRUE(seen.insert(PixelsOf(cursor)).second)
                << name << ": tool " << static_cast<int>(tool) << " looks like another";
        }
    }
}

TEST(ToolCursors, OtherToolsKeepTheArrow) {
    for (const Tool tool : {Tool::Select, Tool::QuarterNote, Tool::TimeThreeFour, Tool::BeginRepeat}) {
        // A null cursor means that the tool has none of its own.
        EXPECT_FALSE(ToolCursor(tool)) << static_cast<int>(tool);
    }
}

}  // namespace
}  // namespace varnelo
