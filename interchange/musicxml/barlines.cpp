#include "interchange/musicxml/barlines.h"

#include <algorithm>
#include <ranges>

#include "interchange/musicxml/element_values.h"

namespace varnelo::musicxml {
namespace {

/// A repeat counts only with the bar style that draws it: a backward repeat with "light-heavy", a forward one with
/// "heavy-light"; a repeat child under any other style, or without one, leaves a plain barline.
BarlineStyle ReadBarStyle(const XmlNode& barline) {
    using enum BarlineStyle;
    const std::wstring_view style = ChildWord(barline, L"bar-style");
    const std::wstring_view direction = Child(barline, L"repeat").GetAttribute(L"direction");
    if (style == L"light-light") return Double;
    if (style == L"heavy-light") return direction == L"forward" ? BeginRepeat : Normal;
    if (style == L"light-heavy") {
        if (!barline.HasChild(L"repeat")) return Final;
        return direction == L"backward" ? EndRepeat : Normal;
    }
    return Normal;
}

}  // namespace

void BarlineReader::ReadBarline(const XmlNode& barline, Measure& measure) {
    const BarlineStyle style = ReadBarStyle(barline);
    if (barline.GetAttribute(L"location") != L"left") {
        measure.SetBarlineStyle(style);
    } else if (Measure* previous = measure.Previous(); previous && style == BarlineStyle::BeginRepeat) {
        previous->SetBarlineStyle(previous->barlineStyle == BarlineStyle::EndRepeat ? BarlineStyle::DoubleRepeat
                                                                                    : style);
    }
    ReadEnding(Child(barline, L"ending"), measure);
}

void BarlineReader::ReadEnding(const XmlNode& ending, Measure& measure) {
    const std::wstring_view number = ending.GetAttribute(L"number");
    if (number.empty()) return;
    const TypeCode type = ReadTypeAttribute(ending);
    if (type == TypeCode::Start) {
        // Each stop looks for its start among them and marks the measures from there, so a file of endings that are
        // started again and again would take time with the square of its length.
        constexpr size_t MostOpenEndings = 64;
        if (openEndings_.size() == MostOpenEndings) openEndings_.erase(openEndings_.begin());
        openEndings_.push_back({WideString(number), measure.index});
    }
    if (type != TypeCode::Stop && type != TypeCode::Discontinue) return;

    const auto open = std::ranges::find(openEndings_ | std::views::reverse, number, &OpenEnding::number);
    if (open == openEndings_.rend()) return;
    const VoltaPasses passes = ParsePassList(number).value_or(VoltaPasses{});
    const int first = open->startMeasure;
    for (Measure& covered : measure.score->measures.Slice(first, measure.index - first + 1)) {
        covered.SetEnding(passes, type == TypeCode::Discontinue);
    }
    openEndings_.erase(std::next(open).base());
}

void MakeVoltaBrackets(Score& score) {
    MeasureSpan* bracket = nullptr;
    for (Measure& measure : score.measures) {
        const VoltaPasses passes = std::exchange(measure.endingPasses, {});
        const bool openEnd = HasFlag(std::exchange(measure.endingFlags, {}), EndingFlags::OpenEnd);
        if (passes.IsEmpty()) {
            bracket = nullptr;
        } else if (bracket && bracket->passes == passes) {
            bracket->SetRange(*bracket->first, measure);
        } else {
            bracket = &score.NewMeasureSpan(passes, openEnd);
            bracket->SetRange(measure, measure);
        }
    }
}

}  // namespace varnelo::musicxml
