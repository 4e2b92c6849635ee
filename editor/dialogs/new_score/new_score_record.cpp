/*
 * Keeps the choices of the wizard and turns them into a score. SetTemplate reads a template file
 * into a score that it throws away, just to learn its signatures; Fill loads the template again
 * and applies the choices to it. The two limits work on a score that is laid out, so each brings
 * the layout up to date before it starts.
 */
#include "editor/dialogs/new_score/new_score_record.h"

#include "score/engrave/layout/layout_pass.h"
#include "score/engrave/layout/spacing.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

template <class Value>
std::optional<Value> CommonValue(const std::vector<Value>& values) {
    // The test for empty must come first, as front() needs an element. Of 4/4, 4/4 and 3/4 only
    // two equal the first, so there is no common value.
    if (values.empty() || std::ranges::count(values, values.front()) != std::ssize(values)) return std::nullopt;
    return values.front();
}

Signatures SignaturesThroughout(const Score& score) {
    std::vector<TimeSignature> times;
    for (const Measure& measure : score.measures) times.push_back(measure.timeSignature);
    std::vector<Key> keys;
    // Every staff counts, a drum staff too: a template whose staves differ in key offers none.
    ForEachStaffMeasure(score, [&](const StaffMeasure& staffMeasure) { keys.push_back(staffMeasure.key); });
    return {CommonValue(times), CommonValue(keys)};
}

void SetSignatures(Score& score, const Signatures& signatures) {
    if (signatures.time) {
        for (Measure& measure : score.measures) measure.SetTimeSignature(*signatures.time);
    }
    if (!signatures.key) return;
    // A drum staff takes the key as well; it neither draws nor plays it.
    ForEachStaffMeasure(score, [&](StaffMeasure& staffMeasure) { staffMeasure.SetKey(*signatures.key); });
}

/// The closing bar line stays at the end.
void AppendMeasures(Score& score, int count) {
    Measure* last = score.measures.Last();
    // A score without measures has nothing to copy from, and a count below 1 asks for nothing:
    // measures are never taken away.
    if (!last || count < 1) return;
    const BarlineStyle closing = last->barlineStyle;
    last->SetBarlineStyle(BarlineStyle::Normal);

    MeasureRun run;
    for (int added = 0; added < count; ++added) {
        run.measures.Append(score.NewMeasure(NewMeasureWidth)).CopySettingsFrom(*last);
    }
    // There is a last measure here, since the count is at least 1. It takes over the bar line that
    // the old last measure gave up above.
    run.measures.back().SetBarlineStyle(closing);
    score.InsertMeasures(std::move(run));
}

void LimitMeasuresPerLine(Score& score, int limit) {
    RelayoutIfDirty(score);
    const std::vector<float> widths = PlanMeasureWidths(score, limit);
    for (size_t index = 0; index < widths.size(); ++index) {
        Measure& measure = score.measures[index];
        std::vector<EventPosition> positions;
        Spacing::Allocate(measure, widths[index], true, positions);
        score.SetEventPositions(positions);
        measure.SetWidth(widths[index]);
    }
}

// The number of pages is asked for anew each round, because a break moves systems to later pages.
// With a limit of 8, a page of 20 systems gets a break before its ninth; the other 12 flow on and
// are checked when the loop reaches them.
void LimitSystemsPerPage(Score& score, int limit) {
    RelayoutIfDirty(score);
    for (int index = 0; index < score.PageCount(); ++index) {
        const Page& page = *score.GetPage(index);
        if (page.systemCount <= limit) continue;
        score.GetSystem(page.firstSystem + limit)->FirstMeasure()->SetBreakKind(BreakKind::Page);
        RelayoutIfDirty(score);
    }
}

}  // namespace

void NewScoreRecord::SetTemplate(const TemplateSource& newSource) {
    // A file's path names the same file in any case.
    const auto* newPath = std::get_if<WideString>(&newSource);
    const auto* path = std::get_if<WideString>(&source);
    // Choosing the same template again keeps the signatures found before and saves reading the
    // file.
    if (newPath && path ? EqualsNoCase(*newPath, *path) : newSource == source) return;
    source = newSource;
    Score score;
    const bool isFile = std::holds_alternative<WideString>(source);
    // A built-in score, or a file that cannot be read, leaves both signatures unknown.
    ofTemplate = isFile && LoadTemplate(source, score) ? SignaturesThroughout(score) : Signatures{};
}

bool NewScoreRecord::Fill(Score& score) const {
    if (!LoadTemplate(source, score)) return false;

    // The headings come first: they take room from the systems of the first page.
    score.SetHeaderText(HeadingKind::Title, title);
    score.SetHeaderText(HeadingKind::Left, lyricist);
    score.SetHeaderText(HeadingKind::Right, composer);
    score.SetHeaderText(HeadingKind::Footer, rightsNotice);
    // The signatures come before the new measures, which copy their settings from the last one,
    // and the limits come after, so that they cover the new measures too.
    SetSignatures(score, chosen);
    // With 32 wanted and 8 in the template, 24 are added. With 0 or 4 wanted the difference is
    // negative and the template keeps its 8.
    AppendMeasures(score, measureCount - score.MeasureCount());
    if (measuresPerLine > 0) LimitMeasuresPerLine(score, measuresPerLine);
    if (systemsPerPage > 0) LimitSystemsPerPage(score, systemsPerPage);
    score.FixTempoMarkPositions();

    score.SetPathText({});
    score.MarkAllDirty();
    RelayoutIfDirty(score);
    return true;
}

}  // namespace varnelo
