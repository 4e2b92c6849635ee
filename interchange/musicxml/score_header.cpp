/*
 * Takes the headings, staff size, paper, side margins and text fonts from the top of the document.
 * Headings are filled in three passes of falling trust: credits that state a known type, then
 * untyped credits judged by their place on the page, then the movement title and the
 * identification. `filled_` carries what is settled from one pass to the next, so that a guess or
 * a fallback never replaces an earlier find. Page lengths are given in tenths and become
 * millimetres through the document's own scale.
 */
#include "interchange/musicxml/score_header.h"

#include <cmath>
#include <set>
#include <vector>

#include "interchange/musicxml/element_values.h"
#include "vesk/core/number_text.h"
#include "vesk/core/paper_size.h"

namespace varnelo::musicxml {
namespace {

constexpr HeadingKind Title = HeadingKind::Title;
constexpr HeadingKind Composer = HeadingKind::Right;
constexpr HeadingKind Lyricist = HeadingKind::Left;
constexpr HeadingKind Rights = HeadingKind::Footer;

/// A credit that does not say what it is. In tenths, upwards from the bottom of the page.
struct PositionedCredit {
    // Points into the document; never null in a stored credit, since a credit without words is not
    // kept.
    const XmlNode* words = nullptr;
    double x = 0;
    double y = 0;
};

class CreditReader {
public:
    explicit CreditReader(Score& score) : score_(score) {}

    // A typed credit is applied at once, and a later one of the same type replaces it. One whose
    // type is not in the table waits for `GuessFromPositions`.
    void ReadCredit(const XmlNode& credit) {
        // An empty value marks a type that is known but has no heading here. Such a credit is
        // dropped; left to the guessing, a subtitle high on the page could become the title.
        static constexpr Keyword<std::optional<HeadingKind>> Types[]{
            {L"title", Title}, {L"composer", Composer}, {L"lyricist", Lyricist}, {L"rights", Rights},
            {L"arranger", {}}, {L"subtitle", {}},       {L"page number", {}}};
        const XmlNode* words = FirstWords(credit);
        if (!words) return;
        if (const auto type = LookUp(Types, ChildWord(credit, L"credit-type"))) {
            if (*type) ApplyCredit(*words, **type);
            return;
        }
        const double x = ParseDouble(words->GetAttribute(L"default-x", L"-1"));
        const double y = ParseDouble(words->GetAttribute(L"default-y", L"-1"));
        // A missing coordinate reads as -1, so a credit takes part in the guessing only when both
        // are given.
        if (x >= 0 && y >= 0) positioned_.push_back({words, x, y});
    }

    // The order of the four picks matters, because each takes its credit away from the next. On a
    // page 1000 high, take credits at (600, 950), (1100, 900) and (100, 900), as x and y. The
    // first is the highest and becomes the title, the second lies furthest right and becomes the
    // composer, and the third is left for the lyricist. A single high credit becomes the title if
    // no typed credit has filled it.
    void GuessFromPositions(double pageHeight) {
        if (pageHeight <= 0) return;
        // The bounds are kept as the single-precision fractions they have always been.
        constexpr double High = 0.66f, TopThird = 0.667f, BottomThird = 0.333f;
        const auto isHigh = [&](const PositionedCredit& credit) { return credit.y > High * pageHeight; };
        const auto isInTopThird = [&](const PositionedCredit& credit) { return credit.y > TopThird * pageHeight; };
        const auto isFooter = [&](const PositionedCredit& credit) {
            // Only the first character is tested, so any text that begins with a digit counts as a
            // page number.
            const bool isPageNumber = IsAllDigits(credit.words->GetText().substr(0, 1));
            return credit.y < BottomThird * pageHeight && !isPageNumber;
        };
        TakeBest(Title, isHigh, [](const PositionedCredit& credit) { return credit.y; });
        TakeBest(Composer, isHigh, [](const PositionedCredit& credit) { return credit.x; });
        // Negated, so that the lowest credit ranks best; the lyricist's rank does the same for the
        // leftmost.
        TakeBest(Rights, isFooter, [](const PositionedCredit& credit) { return -credit.y; });
        TakeBest(Lyricist, isInTopThird, [](const PositionedCredit& credit) { return -credit.x; });
    }

    void ReadFallbacks(const XmlNode& root) {
        FillIfUnset(Title, root.FindChild(L"movement-title"));
        const XmlNode& identification = Child(root, L"identification");
        for (const XmlNode& creator : identification.Children(L"creator")) {
            const std::wstring_view type = creator.GetAttribute(L"type");
            if (type == L"composer" && FillIfUnset(Composer, &creator)) break;
            if (type == L"lyricist" && FillIfUnset(Lyricist, &creator)) break;
        }
        FillIfUnset(Rights, identification.FindChild(L"rights"));
    }

private:
    static const XmlNode* FirstWords(const XmlNode& credit) {
        for (const XmlNode& words : credit.Children(L"credit-words")) {
            if (!words.GetText().empty()) return &words;
        }
        return nullptr;
    }

    // Starts from the heading's present font and lays the credit's attributes over it. It does not
    // ask whether the heading is filled; `TakeBest` does that before it calls.
    void ApplyCredit(const XmlNode& words, HeadingKind kind) {
        FontSpec font = score_.Heading(kind).font;
        ApplyFontFace(words, font);
        ApplyFontSize(words, font);
        ApplyFontStyle(words, font);
        score_.SetHeaderTextFont(kind, font);
        score_.SetHeaderText(kind, words.GetText());
        filled_.insert(kind);
    }

    // The null test comes first, so a missing element does not mark the heading as filled. Only
    // the text is set; the heading keeps its font.
    bool FillIfUnset(HeadingKind kind, const XmlNode* element) {
        if (!element || !filled_.insert(kind).second) return false;
        score_.SetHeaderText(kind, element->GetText());
        return true;
    }

    /// Of equals, the last in the document wins.
    template <class Filter, class Rank>
    void TakeBest(HeadingKind kind, Filter qualifies, Rank rank) {
        if (filled_.contains(kind)) return;
        auto best = positioned_.end();
        for (auto credit = positioned_.begin(); credit != positioned_.end(); ++credit) {
            // The test against the end must come before the ranks are compared, since `best`
            // points at no credit until one qualifies.
            if (qualifies(*credit) && (best == positioned_.end() || rank(*credit) >= rank(*best))) best = credit;
        }
        if (best == positioned_.end()) return;
        ApplyCredit(*best->words, kind);
        // Erased only after it is applied, as `best` is invalid from here on. Without this, one
        // credit could fill two headings.
        positioned_.erase(best);
    }

    Score& score_;
    std::set<HeadingKind> filled_;
    std::vector<PositionedCredit> positioned_;
};

// Takes the first paper whose two sides each differ by less than the tolerance, and sets that
// paper's exact size: 209.7 by 297.3 gives 210 by 297. When none fits, the score keeps its layout
// size.
void ChoosePaper(Score& score, double width, double height) {
    constexpr double Tolerance = 0.5;
    for (const PaperSize& paper : ChoosablePaperSizes()) {
        if (paper.family == PaperFamily::IsoB || paper.id == PaperId::Ledger) continue;
        if (std::abs(paper.width - width) >= Tolerance || std::abs(paper.height - height) >= Tolerance) continue;
        score.SetLayoutSize(static_cast<int>(paper.id), static_cast<float>(paper.width),
                            static_cast<float>(paper.height));
        return;
    }
}

/// Paper is chosen only when the document gives its page a size; side margins it leaves out, or gives as nothing, are
/// the usual ones.
void ReadPageLayout(Score& score, const XmlNode& layout, double millimetresPerTenth) {
    constexpr float UsualWidth = 210, UsualHeight = 297, UsualMargin = 14;
    const auto length = [&](const XmlNode& parent, std::wstring_view name, double fallback) {
        const std::optional<double> tenths = ChildReal(parent, name);
        return tenths ? *tenths * millimetresPerTenth : fallback;
    };
    // Each side falls back on its own: a layout that gives only a width is matched with the usual
    // height.
    ChoosePaper(score, length(layout, L"page-width", UsualWidth), length(layout, L"page-height", UsualHeight));

    const XmlNode* margins = layout.FindChild(L"page-margins");
    // Without this element the score's margins stay as they are; the usual margin replaces only
    // single values within it.
    if (!margins) return;
    const auto readMargin = [&](std::wstring_view name, float ScoreSettings::*setting) {
        const double margin = length(*margins, name, 0);
        score.Set(setting, margin > 0 ? static_cast<float>(margin) : UsualMargin);
    };
    readMargin(L"left-margin", &Score::leftMargin);
    readMargin(L"right-margin", &Score::rightMargin);
}

// Face and size only; unlike a heading's credit, a default font's style is not read.
void ReadDefaultFont(const XmlNode& element, FontSpec& font) {
    ApplyFontFace(element, font);
    ApplyFontSize(element, font);
}

}  // namespace

void ReadCredits(Score& score, const XmlNode& root) {
    CreditReader reader(score);
    for (const XmlNode& credit : root.Children(L"credit")) reader.ReadCredit(credit);
    // Runs after all credits are read, so a typed credit wins even when it stands later in the
    // document. A missing page height reads as 0, which turns the guessing off.
    reader.GuessFromPositions(ChildReal(Child(Child(root, L"defaults"), L"page-layout"), L"page-height").value_or(0));
    reader.ReadFallbacks(root);
}

DocumentFonts ReadDefaults(Score& score, const XmlNode& root) {
    constexpr double LargestStaffSize = 35;
    constexpr double TenthsPerStaff = 40;
    const XmlNode& defaults = Child(root, L"defaults");
    const XmlNode& scaling = Child(defaults, L"scaling");
    // The staff size is the scale's millimetres as they stand; its tenths only convert the page's lengths.
    double millimetres = ChildReal(scaling, L"millimeters").value_or(0);
    // The replaced size also enters the conversion of page lengths below, not just the staff size.
    if (millimetres < 1 || millimetres > LargestStaffSize) millimetres = DefaultStaffSize;
    double tenths = ChildReal(scaling, L"tenths").value_or(TenthsPerStaff);
    // No tenths at all would make every length on the page endless.
    if (tenths <= 0) tenths = TenthsPerStaff;

    score.Set(&Score::staffSize, static_cast<float>(millimetres));
    if (const XmlNode* layout = defaults.FindChild(L"page-layout")) {
        // With 7 millimetres to 40 tenths, one tenth is 0.175 millimetres, and a page width of
        // 1200 tenths becomes 210 millimetres.
        ReadPageLayout(score, *layout, millimetres / tenths);
    }

    DocumentFonts fonts;
    ReadDefaultFont(Child(defaults, L"lyric-font"), fonts.lyric);
    ReadDefaultFont(Child(defaults, L"word-font"), fonts.word);
    return fonts;
}

}  // namespace varnelo::musicxml
