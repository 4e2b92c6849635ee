// Times the drawing of a dense page, and leaves that page as PNG and PDF in a folder to be compared.

#include <cstdio>

#include "vesk/core/date_time.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/gdiplus_canvas.h"
#include "vesk/graphics/pdf_document.h"
#include "vesk/image/gdiplus_session.h"
#include "vesk/image/image_saving.h"

namespace vesk {
namespace {

constexpr int PageWidth = 1200;
constexpr int PageHeight = 800;
constexpr int Staves = 10;
constexpr int NotesPerStaff = 75;
constexpr float Space = 7.3f;
constexpr std::wstring_view Lyrics =
    L"Één lied van ’t café (a\\b), Καλημέρα κόσμε, Доброе утро, B♭7 en nog veel meer woorden";

// Both ellipses go into one path before the turn, so the hole tilts with the head. The inner one
// is flatter in proportion, 0.5 by 0.2 spaces against 0.65 by 0.45, which leaves a thicker rim
// above and below than at the sides.
GraphicsPath NoteHead(bool hollow) {
    GraphicsPath head;
    head.AddEllipse(0, 0, 0.65f * Space, 0.45f * Space);
    if (hollow) {
        head.AddEllipse(0, 0, 0.5f * Space, 0.2f * Space);
    }
    head.RotateMinus30();
    return head;
}

void DrawStaff(Canvas& canvas, int staff) {
    // Built once, at the first call, so that later calls time the drawing and not the making of
    // the paths. With 75 notes and one hollow head in three, a staff gets 50 filled and 25 hollow
    // heads.
    static const std::array heads{NoteHead(false), NoteHead(false), NoteHead(true)};
    // The last staff, number 9, starts at 30 + 77.3 * 9 = 725.7, and its text begins near 758,
    // still inside the page height of 800.
    const float top = 30 + 77.3f * static_cast<float>(staff);
    for (int line = 0; line < 5; ++line) {
        const float y = top + Space * static_cast<float>(line);
        canvas.DrawLineXY(20, y, PageWidth - 20, y, colors::Black, 0.8f);
    }
    for (int note = 0; note < NotesPerStaff; ++note) {
        // Translate adds to the transform in force, so without this reset each note would be moved
        // on from the one before it.
        canvas.SetTransform({});
        // The steps of 5 modulo 9 take nine successive notes through all nine places from the top
        // line to the bottom one, half a space apart. The last note stands at 35 + 15.2 * 74 =
        // 1159.8, before the staff lines end at 1180.
        canvas.Translate(35 + 15.2f * static_cast<float>(note),
                         top + Space / 2 * static_cast<float>((note * 5 + staff) % 9));
        canvas.FillPath(colors::Black, heads[note % heads.size()]);
        canvas.FillRect(colors::Black, 0.5f * Space, -3 * Space, 0.9f, 2.9f * Space);
    }
    // The slur and the text below are given in page coordinates, so the offset of the last note
    // has to go first.
    canvas.SetTransform({});

    GraphicsPath slur;
    slur.AddBezier(40, top - 8, 80, top - 25, 160, top - 25, 200, top - 8);
    const StrokeStyle style{.dashCap = DashCap::Round, .dashStyle = static_cast<DashStyle>(staff % 5)};
    canvas.StrokePath({0, 120, 255, 200}, slur, 2, &style);

    const wchar_t* const faces[] = {L"Times New Roman", L"Arial", L"DejaVu Serif", L"Courier New", L"Tahoma"};
    // Ten staves take the style through all the values 0 to 7, in the order 0, 3, 6, 1, 4, 7, 2,
    // 5, and then 0 and 3 again. The five faces and the five dash styles come round twice.
    canvas.SetFont({faces[staff % 5], 14.5f, FontSizeUnit::DrawingUnits, static_cast<FontStyle>(staff * 3 % 8)});
    canvas.DrawText(colors::Black, Lyrics, UnboundedText, RectF::FromSize(230, top + 4.4f * Space, 0, 0));
}

// Draws through the Canvas interface, so the bitmap and the PDF get the same calls and can be
// compared.
void DrawPage(Canvas& canvas) {
    for (int staff = 0; staff < Staves; ++staff) {
        DrawStaff(canvas, staff);
    }
}

/// What a page of music lacks: gradients, a soft mask and an image.
void DrawPaints(PdfDocument& document) {
    GraphicsPath box;
    box.AddRoundedRectangle({0, 0, 300, 150}, 30, 30);
    const Color red{255, 0, 0};
    const Paint paints[] = {MakeLinearGradientBrush(red, {0, 0, 255}, {100, 0}, {160, 30}),
                            MakeRadialGradientBrush({150, 75}, 150, 75, red, red.WithAlpha(0))};
    // Wide enough for two boxes of 300 with a step of 320 between their left sides.
    RasterImage image(PixelFormat::Bgra32, 620, 150);
    GraphicsContext context(image);
    for (const Paint& paint : paints) {
        // The document copies the offset of the bitmap's context, so a box stands at the same
        // place in both. The context moves on only after both have been filled.
        document.SetTransform(context.GetTransform());
        document.FillWithPaint(paint, box);
        context.FillPath(paint, box);
        context.Translate(320, 0);
    }
    // The document still has the offset of the second box, 320, which would shift the image as
    // well.
    document.SetTransform({});
    document.WriteImage(image, 0, 170, 0, 0);
}

/// Prints the best of several runs.
template <class Work>
void Time(const char* name, int runs, const Work& work) {
    uint32_t best = UINT32_MAX;
    for (int run = 0; run < runs; ++run) {
        const uint32_t start = MicrosecondsNow();
        work();
        // Unsigned subtraction gives the right time even when the counter passes its top between
        // the two readings: from 4294967290 to 10 is 16 microseconds.
        best = std::min(best, MicrosecondsNow() - start);
    }
    std::printf("%-50s %9.2f ms\n", name, best / 1000.0);
}

// The page of paints comes on top of the number asked for, so 100 pages of music make a document
// of 101.
bool WritePdf(const WideString& path, int pages) {
    PdfDocument document(path, {PageWidth, PageHeight});
    PdfCanvas canvas(document);
    for (int page = 0; page < pages; ++page) {
        document.BeginPage();
        DrawPage(canvas);
        document.EndPage();
    }
    document.BeginPage();
    DrawPaints(document);
    return document.Finish();
}

bool Run(const WideString& folder) {
    const GdiPlusSession gdiPlus;
    const DibSection window = CreateDibSection(PageWidth, PageHeight);
    const UniqueDC dc(CreateCompatibleDC(nullptr));
    {
        // The bitmap is selected only within this block, and is free of the device context again
        // when it is read for the PNG below.
        const SelectedObject selected(dc.get(), window.bitmap.get());
        Time("empty page, buffered", 50, [&] {
            MemoryGraphicsContext context(dc.get(), {0, 0, PageWidth, PageHeight});
            context.Clear(colors::White);
            context.Flush();
        });
        // The head is made in the capture, outside the timed work. The moves add up to 1050 by 750
        // after 1500 heads, so the heads stay within the page.
        Time("1,500 note heads", 50, [&, head = NoteHead(false)] {
            GraphicsContext context(dc.get());
            for (int note = 0; note < 1500; ++note) {
                context.Translate(0.7f, 0.5f);
                context.FillPath(colors::Black, head);
            }
        });
        Time("860 letters", 50, [&] {
            GraphicsContext context(dc.get());
            context.SetFont({L"Times New Roman", 14.5f, FontSizeUnit::DrawingUnits});
            for (int line = 0; line < Staves; ++line) {
                context.DrawStringAt({20, 20}, Lyrics, colors::Black);
            }
        });
        // This has to stay the last drawing into the bitmap, for what it leaves there is saved as
        // page.png. Clearing to white in each run keeps the runs from piling up.
        Time("page of 1,550 shapes and 860 letters, buffered", 50, [&] {
            MemoryGraphicsContext context(dc.get(), {0, 0, PageWidth, PageHeight});
            context.Clear(colors::White);
            GdiPlusCanvas canvas(context);
            DrawPage(canvas);
            context.Flush();
        });
    }
    const WideString longPdf = JoinPath(folder, L"long.pdf");
    bool written = false;
    // Time ignores what the work returns, so the outcome leaves through a captured variable.
    Time("PDF of 100 such pages", 1, [&] { written = WritePdf(longPdf, 100); });
    std::printf("%-50s %9u kB\n", "its size", static_cast<unsigned>(FileSizeByName(longPdf) / 1000));

    PlainTaskContext task;
    // A failure stops the steps after it: without the long PDF, neither page.pdf nor page.png is
    // made, and the program ends with 1.
    return written && WritePdf(JoinPath(folder, L"page.pdf"), 1) &&
           SaveImageFile(task, BitmapToRasterImage(window.bitmap.get()), JoinPath(folder, L"page.png")) ==
               TaskResult::Done;
}

}  // namespace
}  // namespace vesk

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: graphics_benchmark FOLDER\n", stderr);
        return 1;
    }
    return vesk::Run(argv[1]) ? 0 : 1;
}
