#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <vector>

#include "vesk/core/byte_stream.h"
#include "vesk/core/geometry.h"
#include "vesk/core/paper_size.h"

namespace vesk {

enum class PdfResource { XObject, Font, ExtGState, Pattern };

/// What a page's content needs of a reader beyond drawing shapes.
enum class PdfProcSet { ImageB, ImageC, Text };

/// The structure of a PDF file: numbered objects, pages with their content and resources, and the closing tables.
///
/// Only the open page is held in memory. A failed write shows in the sink.
class PdfWriter {
public:
    PdfWriter(ByteSink& sink, PaperPoints pageSize, bool compress);

    /// A number for an object that is referred to before it is written.
    int ReserveObject();
    /// These answer the object's number.
    int WriteObject(std::string_view text) { return WriteObject(text, ReserveObject()); }
    int WriteObject(std::string_view text, int number);
    /// `entries` go into the stream's dictionary, beside its length and filter.
    int WriteStreamObject(std::string_view entries, ByteSpan bytes);

    bool IsPageOpen() const { return pageOpen_; }
    void BeginPage();
    void EndPage();
    RectF PageRect() const;
    /// From our top-down page coordinates to PDF's own.
    Matrix4 PageFlip() const;

    /// The operators of the open page, to append to. Get it anew for each shape: it is written out when it is large.
    ByteString& Content();
    /// Lists an object among the open page's resources and answers its name there, which starts with `prefix`.
    const ByteString& UseResource(PdfResource kind, std::string_view prefix, int object);
    void UseProcSet(PdfProcSet set) { procSets_[static_cast<size_t>(set)] = true; }

    /// Ends an open page and writes the page tree, information, catalog, cross-reference table and trailer.
    void Finish();

private:
    void BeginObject(int number);
    void FlushContent();
    ByteString ResourceDictionary() const;
    void WriteTrailer(int catalog, int information);

    ByteSink& sink_;
    PaperPoints pageSize_;
    bool compress_;
    std::vector<uint64_t> offsets_;  ///< By object number, from 1.
    int pageTree_;
    std::vector<int> pages_;

    bool pageOpen_ = false;
    ByteString content_;
    std::vector<int> contentStreams_;
    std::array<std::map<int, ByteString>, 4> resources_;  ///< By kind, the name of each object.
    std::array<bool, 3> procSets_{};
};

/// "1 0 R 2 0 R ".
ByteString PdfReferences(std::span<const int> objects);

/// A PDF date such as "D:20240920140509+01'00'".
ByteString PdfDate(const SYSTEMTIME& localTime, int minutesEastOfUtc);

}  // namespace vesk
