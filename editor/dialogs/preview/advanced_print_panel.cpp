/*
 * Lets the user limit the output to text, to some voices or to one part. A choice is written to
 * the PrintSelection shared with the owner of the panel, after which onChange_ tells that owner to
 * bring its pages up to date. The panel holds the score and the selection by reference, so both
 * must outlive it. The boxes above the voices and the part list merely open those controls and do
 * not narrow anything by being ticked.
 */
#include "editor/dialogs/preview/advanced_print_panel.h"

#include "editor/dialogs/staves/part_names.h"
#include "vesk/controls/list_columns.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

// The voice boxes take the ids from FirstVoiceId on, one for each voice, so the numbers up to
// OnlyPartId must stay free.
enum Control { OnlyTextId = 1000, OnlyVoicesId = 1002, FirstVoiceId = 1003, OnlyPartId = 1007, PartsId = 1008 };

constexpr ListColumn PartColumns[] = {
    {L"Stemnaam", 20, LVCFMT_LEFT, true}, {L"Aantal Notenbalken", 19}, {L"Notenbalksoort", 16}};

/// That of the first staff, with a plus when there are others.
WideString StaffTypeText(const ScorePart& part) {
    if (part.staves.empty()) return {};
    const StaffType first = part.staves.front()->type;
    const bool mixed = std::ranges::any_of(part.staves, [&](const Staff* staff) { return staff->type != first; });
    return Format(mixed ? L"%s +" : L"%s", StaffTypeName(first));
}

}  // namespace

AdvancedPrintSettingsPanel::AdvancedPrintSettingsPanel(ItemId id, const Score& score, PrintSelection& selection,
                                                       std::function<void()> onChange)
    : CollapsiblePanel(L"Geavanceerde Instellingen", id, true),
      score_(score),
      selection_(selection),
      onChange_(std::move(onChange)) {
    SetToggleTooltip(L"Toon meer afdrukopties");
}

void AdvancedPrintSettingsPanel::OnInitBody() {
    CreateCheckBox(OnlyTextId, L"Druk alleen Tekst af").Enable(selection_.CanShowOnlyText());
    Layout().AddRowGap().AddCheckBox(OnlyTextId).AddRowGap();
    OnClick(OnlyTextId, [this] {
        selection_.ShowOnlyText(IsDlgItemChecked(OnlyTextId));
        onChange_();
    });
    CreateVoiceBoxes();
    CreatePartList();
}

void AdvancedPrintSettingsPanel::CreateVoiceBoxes() {
    // This box only opens the four below: the voices they leave out stay out while it is cleared.
    CreateCheckBox(OnlyVoicesId, L"Druk Alleen Geselecteerde Spraken af");
    // Each box takes a quarter of the row.
    LayoutBox& row = Layout().AddCheckBox(OnlyVoicesId).AddRowGap().AddBox();
    for (int voice = 0; voice < VoiceCount; ++voice) {
        // The box starts out as the selection has the voice. FlipVoice depends on this, as it
        // never reads the box.
        CreateCheckBox(FirstVoiceId + voice, Format(L"%d", voice + 1), selection_.IsVoiceShown(voice));
        OnClick(FirstVoiceId + voice, [this, voice] { FlipVoice(voice); });
        row.AddCheckBox(FirstVoiceId + voice).Last().sizing.horizontalWeight = Stretch;
    }
    Layout().AddRowGap();
}

void AdvancedPrintSettingsPanel::CreatePartList() {
    CreateCheckBox(OnlyPartId, L"Druk Alleen Geselecteerde Stemmen af");
    AddTooltip(OnlyPartId, L"Schakel stemmen afdrukken in");
    const ListView list = CreateListView(PartsId);
    list.AddListStyle(LVS_EX_DOUBLEBUFFER);
    ListViewAddColumns(list, PartColumns);
    AddTooltip(PartsId, L"Selecteer een enkel stuk om af te drukken");
    for (const ScorePart& part : score_.parts) {
        // Rows are added in the order of the score's parts, which lets ApplyPart use the row's
        // index to find the part.
        list.AppendRow({part.name.empty() ? WideString(NamelessPart) : part.name, Format(L"%d", part.StaffCount()),
                        StaffTypeText(part)});
    }
    Layout().AddCheckBox(OnlyPartId).AddRowGap().AddArea(PartsId, {20, 8});
    // Ticking and clearing the box both take away the row's selection, so a part picked earlier is
    // not still marked when the list is opened again.
    OnClick(OnlyPartId, [list] { list.SelectOnly(NoSelection); });
    OnListSelect(PartsId, [this] { ApplyPart(); });
}

// Must take off the same indent as LayoutBody, or the height would be measured for another width
// than the rows get.
int AdvancedPrintSettingsPanel::BodyHeight(int width) {
    return Layout().NaturalSize(width - DluToPixelsX(Indent)).cy;
}

void AdvancedPrintSettingsPanel::LayoutBody(const ItemRect& area) {
    const int indent = DluToPixelsX(Indent);
    Layout().LayOut({area.x + indent, area.y, area.width - indent, area.height});
}

void AdvancedPrintSettingsPanel::UpdateControls() {
    // Treats the voice boxes as one unbroken run of ids.
    EnableDlgItemRange(FirstVoiceId, FirstVoiceId + VoiceCount - 1, IsDlgItemChecked(OnlyVoicesId));
    EnableDlgItem(PartsId, IsDlgItemChecked(OnlyPartId));
}

void AdvancedPrintSettingsPanel::FlipVoice(int voice) {
    // Turns one voice round in a copy of the present set, and hands the whole set back. The
    // selection has to change before onChange_ is called, as the pages are rebuilt from it.
    PrintSelection::Voices voices = selection_.VoicesShown();
    voices[voice] = !voices[voice];
    selection_.ShowVoices(voices);
    onChange_();
}

void AdvancedPrintSettingsPanel::ApplyPart() {
    selection_.ShowOnlyPart(score_.parts.At(List(PartsId).FirstSelected()));
    onChange_();
}

}  // namespace varnelo
