/*
 * Frees the layout of system and page records that the latest run left out of use; the records
 * themselves stay in their pools.
 */
#include "score/engrave/layout/layout_writer.h"

namespace varnelo {

void LayoutWriter::FreeUnusedSystemsAndPages(int oldSystemCount, int oldPageCount) {
    const int systems = score_.systemCount_;
    const int pages = score_.pageCount_;
    for (System& system : score_.systemPool_.Slice(systems, oldSystemCount - systems)) system.layout.Free();
    for (Page& page : score_.pagePool_.Slice(pages, oldPageCount - pages)) page.layout.Free();
}

}  // namespace varnelo
