/*
 * Writes a PDF front to back into the sink. ReserveObject hands out numbers by growing offsets_,
 * BeginObject records where each object starts, and WriteTrailer turns those positions into the
 * cross-reference table. Drawing operators gather in content_, which is flushed into stream
 * objects; EndPage then writes the page object that lists those streams and the page's resources.
 * Finish comes last, since the page tree needs the number of every page.
 */
#include "pdf_writer.h"

#include "pdf_syntax.h"
#include "vesk/core/components.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/graphics/deflate.h"

namespace vesk {
namespace {

constexpr size_t LargestContentStream = size_t{1} << 20;
// Indexed by the values of PdfResource, as ProcSetNames is by those of PdfProcSet, so the orders
// must match.
constexpr std::array ResourceKeys{"/XObject", "/Font", "/ExtGState", "/Pattern"};
constexpr std::array ProcSetNames{"/ImageB ", "/ImageC ", "/Text "};

ByteString CurrentDate() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    TIME_ZONE_INFORMATION zone{};
    const bool daylight = GetTimeZoneInformation(&zone) == TIME_ZONE_ID_DAYLIGHT;
    // A Windows bias is what must be added to local time to reach UTC, hence the minus: a bias of
    // -60 with a daylight bias of -60 gives 120 minutes east.
    return PdfDate(now, -(zone.Bias + (daylight ? zone.DaylightBias : zone.StandardBias)));
}

}  // namespace

ByteString PdfReferences(std::span<const int> objects) {
    ByteString references;
    for (const int object : objects) {
        AppendFormat(references, "%d 0 R ", object);
    }
    return references;
}

ByteString PdfDate(const SYSTEMTIME& time, int minutesEastOfUtc) {
    const int minutes = std::abs(minutesEastOfUtc);
    return Format("D:%04d%02d%02d%02d%02d%02d%s%02d'%02d'", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute, time.wSecond, minutesEastOfUtc < 0 ? "-" : "+", minutes / 60, minutes % 60);
}

// offsets_ is declared before pageTree_, so it exists when the initializer reserves a number. The
// page tree thus becomes object 1, which pages name as their parent long before Finish writes it.
PdfWriter::PdfWriter(ByteSink& sink, PaperPoints pageSize, bool compress)
    : sink_(sink),
      pageSize_(pageSize),
      // Without the compression component the streams are written as they are.
      compress_(compress && GetComponentPath(ZlibComponentId)),
      pageTree_(ReserveObject()) {
    sink_.WriteText("%PDF-1.4\r\n%??\r\n");
}

int PdfWriter::ReserveObject() {
    // The 0 is a placeholder. A reserved object must be written before WriteTrailer runs, or the
    // table lists it at offset 0.
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

void PdfWriter::BeginObject(int number) {
    offsets_[number - 1] = sink_.Tell();
    sink_.WriteText(Format("%d 0 obj", number));
}

int PdfWriter::WriteObject(std::string_view text, int number) {
    BeginObject(number);
    sink_.WriteText(text);
    sink_.WriteText("\r\nendobj\r\n");
    return number;
}

int PdfWriter::WriteStreamObject(std::string_view entries, ByteSpan bytes) {
    PlainTaskContext task;
    ByteBuffer packed;
    // If deflating fails or does not shrink the data, the bytes go out as they came, and the
    // filter entry is left out to match.
    const bool compressed = compress_ && DeflateBuffer(packed, ComponentDeflate(), task, bytes) == TaskResult::Done &&
                            packed.size() < bytes.size();
    const ByteSpan stored = compressed ? packed : bytes;

    const int number = ReserveObject();
    BeginObject(number);
    sink_.WriteText(
        Format("<<%s%s/Length %u>>\r\nstream\r\n", entries, compressed ? "/Filter/FlateDecode " : "", stored.size()));
    sink_.Write(stored);
    sink_.WriteText("\r\nendstream\r\nendobj\r\n");
    return number;
}

RectF PdfWriter::PageRect() const {
    return {0, 0, static_cast<float>(pageSize_.width), static_cast<float>(pageSize_.height)};
}

Matrix4 PdfWriter::PageFlip() const {
    return Matrix4::Affine(1, 0, 0, -1, 0, PageRect().bottom);
}

void PdfWriter::BeginPage() {
    if (std::exchange(pageOpen_, true)) {
        return;
    }
    // The flip stands alone in the page's first stream, so that every later stream draws in page coordinates.
    content_.clear();
    AppendFormat(content_, "%f %f %f %f %f %f cm\r\n", 1.0, 0.0, 0.0, -1.0, 0.0, static_cast<double>(pageSize_.height));
    FlushContent();
}

// The size is checked before a caller appends, not during it, so a stream may outgrow the limit by
// what was last appended.
ByteString& PdfWriter::Content() {
    if (content_.size() > LargestContentStream) {
        FlushContent();
    }
    return content_;
}

void PdfWriter::FlushContent() {
    if (content_.empty()) {
        return;
    }
    contentStreams_.push_back(WriteStreamObject("", AsBytes(content_)));
    content_.clear();
}

const ByteString& PdfWriter::UseResource(PdfResource kind, std::string_view prefix, int object) {
    if (kind == PdfResource::Font) {
        UseProcSet(PdfProcSet::Text);
    }
    // The first prefix for an object wins: F with object 12 yields /F12 for the rest of the page.
    // Map nodes do not move, so the returned reference holds until EndPage resets resources_.
    const auto [entry, isNew] = resources_[static_cast<size_t>(kind)].try_emplace(object);
    if (isNew) {
        entry->second = PdfName(Format("%s%d", prefix, object));
    }
    return entry->second;
}

ByteString PdfWriter::ResourceDictionary() const {
    ByteString dictionary = "<</ProcSet [/PDF ";
    for (size_t set = 0; set < procSets_.size(); ++set) {
        dictionary += procSets_[set] ? ProcSetNames[set] : "";
    }
    dictionary += "] ";
    for (size_t kind = 0; kind < resources_.size(); ++kind) {
        if (resources_[kind].empty()) {
            continue;
        }
        AppendFormat(dictionary, "%s <<", ResourceKeys[kind]);
        for (const auto& [object, name] : resources_[kind]) {
            AppendFormat(dictionary, " %s %d 0 R", name, object);
        }
        dictionary += ">> ";
    }
    return dictionary + ">>";
}

void PdfWriter::EndPage() {
    if (!std::exchange(pageOpen_, false)) {
        return;
    }
    FlushContent();
    pages_.push_back(
        WriteObject(Format("<</Type/Page /Parent %d 0 R /MediaBox [0 0 %d %d] "
                           "/Group <</Type /Group /S /Transparency /CS /DeviceRGB>> "
                           "/Resources %s %s>>",
                           pageTree_, pageSize_.width, pageSize_.height, ResourceDictionary(),
                           contentStreams_.empty() ? "" : "/Contents [" + PdfReferences(contentStreams_) + "]")));
    contentStreams_.clear();
    resources_ = {};
    procSets_ = {};
}

void PdfWriter::Finish() {
    EndPage();
    const ByteString kids = pages_.empty() ? " >>" : " /Kids [" + PdfReferences(pages_) + "]>>";
    WriteObject(Format("<</Type/Pages /Count %u%s", pages_.size(), kids), pageTree_);
    const ByteString producer = PdfLiteralString(Format("%s %s (%s)", ProductName, ProductVersion, MakerName));
    const ByteString date = CurrentDate();
    const int information = WriteObject(Format("<</Producer%s/CreationDate(%s)/ModDate(%s)>>", producer, date, date));
    WriteTrailer(WriteObject(Format("<</Type/Catalog /Pages %d 0 R>>", pageTree_)), information);
}

void PdfWriter::WriteTrailer(int catalog, int information) {
    // Object 0, the head of the free list, counts too: five objects give 6 entries.
    const size_t entries = offsets_.size() + 1;
    ByteString table = Format("xref\r\n0 %u\r\n0000000000 65535 f\r\n", entries);
    for (const uint64_t offset : offsets_) {
        // Each entry must be exactly 20 bytes, line end included, because readers find entries by
        // multiplying.
        AppendFormat(table, "%010u 00000 n\r\n", offset);
    }
    // The table is still in memory here, so Tell gives the position at which xref will start;
    // writing the table first would make startxref wrong.
    AppendFormat(table, "trailer\r\n<</Size %u /Root %d 0 R /Info %d 0 R>>\r\nstartxref\r\n%u\r\n%%%%EOF\r\n", entries,
                 catalog, information, sink_.Tell());
    sink_.WriteText(table);
}

}  // namespace vesk
