/*
 * Fills the wizard page on which a time signature and a key can be chosen, and writes each choice
 * into the record as soon as it is made. The record keeps two sets apart: `chosen`, whose parts
 * stay empty until the user picks something, and `ofTemplate`, which Refresh shows for whatever is
 * still empty. Handlers carry values from the controls to the record and Refresh carries them the
 * other way, with `refreshing_` keeping the second from setting off the first. OnOK therefore
 * stores nothing and only checks the custom numbers.
 */
#include "editor/dialogs/new_score/time_signature_page.h"

#include "editor/dialogs/new_score/picture_list.h"
#include "editor/dialogs/new_score/signature_pictures.h"
#include "editor/vocabulary/display_names.h"
#include "vesk/controls/item_images.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/number_text.h"
#include "vesk/core/scope.h"

namespace varnelo {
namespace {

// The code counts on runs of ids here. The radio buttons take 108 to 116 without a gap, CustomId
// being the last, and 118 to 121 are the two arrows, each followed by its edit field.
enum Control {
    ExplanationId = 105,
    GroupId,
    FirstPresetId = 108,
    CustomId = 116,
    BeatsId = 118,
    BeatsEditId,
    UnitId,
    UnitEditId,
    KeyLabelId,
    KeysId,
    ResetId,
    FirstPictureId = 8000
};

struct Preset {
    TimeSignature signature;
    const wchar_t* name;
};

using enum TimeSignatureKind;

// An entry's index is added to FirstPresetId and to FirstPictureId, so Common Time at index 5 has
// button 113 and picture 8005. The eight buttons end at 115, right below CustomId; a ninth entry
// would take that id.
constexpr Preset Presets[] = {{{Numeric, 4, 4}, L"4/4"},          {{Numeric, 3, 4}, L"3/4"},
                              {{Numeric, 2, 4}, L"2/4"},          {{Numeric, 2, 2}, L"2/2"},
                              {{Numeric, 6, 8}, L"6/8"},          {{Common, 4, 4}, L"Common Time"},
                              {{AllaBreve, 2, 2}, L"Alla Breve"}, {{Free, 4, 4}, L"Vrije Tijd"}};

constexpr TimeSignature FirstCustomSignature{Numeric, 7, 8};
constexpr int SmallestNumber = 1;
constexpr int LargestNumber = 99;

// In dialog units.
/// The round button alone.
constexpr int RadioWidth = 10;
/// From a radio button's left edge to its picture, or to the custom signature's numbers.
constexpr int BesideRadio = 12;
constexpr int NumberHeight = 12;

// A numeric signature must match an entry in full: numeric 2/2 gives 108 + 3 = 111, while 5/4,
// which no entry has, gives CustomId. Other kinds match by kind alone, whatever their numbers.
int ButtonFor(const TimeSignature& signature) {
    const auto preset = std::ranges::find_if(Presets, [&](const Preset& candidate) {
        return signature.kind == Numeric ? candidate.signature == signature
                                         : candidate.signature.kind == signature.kind;
    });
    return preset == std::end(Presets) ? CustomId : FirstPresetId + static_cast<int>(preset - Presets);
}

}  // namespace

void TimeSignaturePage::OnInit() {
    WindowLayoutBox& page = Layout();
    page.SetResponsive(false);
    CreateLabel(ExplanationId,
                L"Stel in of wijzig de maatsoort en toonsoort als u wilt. Opmerking: maatsoort of toonsoort is niet "
                L"geselecteerd als er meerdere instellingen voor zijn in de geselecteerde partituursjabloon.");
    page.AddText(ExplanationId).AddRowGap();

    CreateGroupBox(GroupId, L"Duur");
    LayoutBox& group = page.AddGroup(GroupId);
    AddTimeSignatures(group);
    AddCustomSignature(group);

    CreateLabel(KeyLabelId, L"Toon:");
    CreateKeyList();
    CreateButton(ResetId, L"Herstel");
    OnClick(ResetId, [this] { Reset(); });
    page.AddRowGap().AddLabel(KeyLabelId).AddRowGap().AddArea(KeysId, {}).AddRowGap().AddButton(ResetId);
    page.Last().sizing.minWidth = MeasureButtonWidth(ResetId);
    UpdateLayout();
}

void TimeSignaturePage::AddTimeSignatures(LayoutBox& row) {
    const int side = ColumnsToPixels(5.5f);
    for (int index = 0; index < std::ssize(Presets); ++index) {
        const Preset& preset = Presets[index];
        const int button = FirstPresetId + index;
        const int picture = FirstPictureId + index;
        CreateRadioButton(button, {}, index == 0 ? WS_GROUP | WS_TABSTOP : 0);
        // The captured reference outlives the loop because Presets has static storage.
        OnClick(button, [this, &preset] { record_.chosen.time = preset.signature; });
        // A click on the picture is passed on as a click on its button, whose handler then records
        // the signature.
        OnClick(picture, [this, button] { Item(button).Send(BM_CLICK); });
        AddTooltip(button, preset.name);
        AddRadio(row, button);
        row.AddFixedControl(picture, side, side).AddStretch(DialogUnitWidth());
    }
}

void TimeSignaturePage::AddCustomSignature(LayoutBox& row) {
    constexpr float NumberColumns = 8;
    CreateRadioButton(CustomId, {});
    // WS_GROUP on the beats field ends the group that the first preset's button began, so that the
    // arrow keys stay among the radio buttons.
    CreateUpDown(BeatsId, SmallestNumber, LargestNumber, FirstCustomSignature.beats).Buddy().ChangeStyle(0, WS_GROUP);
    CreateUpDown(UnitId, SmallestNumber, LargestNumber, FirstCustomSignature.unit);
    AddTooltip(CustomId, L"Aangepaste maatsoort");
    AddTooltip(BeatsId, L"Aantal beats in een maat");
    AddTooltip(UnitId, L"Nootwaarde voor één maat");
    AddRadio(row, CustomId);
    LayoutBox& fraction = row.AddColumnBox();
    for (const Control spin : {BeatsId, UnitId}) {
        // The pixels beyond the units are the edit's frame.
        fraction.AddUpDown(spin, NumberColumns).Last().sizing.minHeight = DluToPixelsY(NumberHeight) + 2;
    }

    const auto choose = [this] { ChooseCustomSignature(); };
    OnClick(CustomId, choose);
    // EN_CHANGE also comes when the program sets the text, which is why ChooseCustomSignature
    // looks at `refreshing_`.
    OnControl(BeatsEditId, EN_CHANGE, choose);
    OnControl(UnitEditId, EN_CHANGE, choose);

    // After the radio buttons, so that the arrow keys do not stop at them.
    for (int index = 0; index < std::ssize(Presets); ++index) {
        AdoptObject(std::make_unique<TimeSignaturePicture>(Presets[index].signature))
            .Create(*this, FirstPictureId + index);
        AddTooltip(FirstPictureId + index, Presets[index].name);
    }
}

void TimeSignaturePage::AddRadio(LayoutBox& row, int id) {
    const int width = DluToPixelsX(RadioWidth);
    // The space is what the button's own width leaves of the 12 units, so the next control starts
    // 12 units from the button's left edge.
    row.AddFixedControl(id, width, TextRowHeight()).AddHorizontalSpace(DluToPixelsX(BesideRadio) - width);
}

void TimeSignaturePage::CreateKeyList() {
    const ListView list = CreatePictureList(*this, KeysId);
    // Each key's picture is a square of 22 horizontal dialog units.
    const SIZE size{DluToPixelsX(22), DluToPixelsX(22)};
    // Rows are added in the order of the Key codes, so that a row number and a Key convert into
    // each other by a plain cast, here and in Refresh.
    for (int code = 0; code < KeyCount; ++code) {
        const auto key = static_cast<Key>(code);
        ListViewAddImage(list, WideString(KeyName(key)), DrawKeyPicture(key, size));
    }
    ArrangePictureList(list, {DluToPixelsX(80), size.cy + DluToPixelsY(18)});

    OnListSelect(KeysId, [this] {
        const int row = List(KeysId).FirstSelected();
        if (!refreshing_ && row != NoSelection) record_.chosen.key = static_cast<Key>(row);
    });
}

// Clamping keeps the record within 1 to 99 while a field is being typed in. With 120 over 8 in the
// fields it stores 99 over 8, and OnOK still refuses, because it reads the fields themselves.
void TimeSignaturePage::ChooseCustomSignature() {
    if (refreshing_ || !IsDlgItemChecked(CustomId)) return;
    const auto number = [this](Control id) {
        return std::clamp(ParseInt(GetDlgItemString(id)), SmallestNumber, LargestNumber);
    };
    record_.chosen.time = {Numeric, number(BeatsEditId), number(UnitEditId)};
}

void TimeSignaturePage::Reset() {
    record_.chosen = {};
    // Has to come before Refresh. For a template in 5/4, Refresh then puts 5 and 4 over the 7 and
    // 8; in the other order 7/8 would stand beside the checked custom button.
    ShowCustomNumbers(FirstCustomSignature);
    Refresh();
}

void TimeSignaturePage::ShowCustomNumbers(const TimeSignature& signature) {
    const ScopedValue refreshing(refreshing_, true);
    Spin(BeatsId).SetPos(signature.beats);
    Spin(UnitId).SetPos(signature.unit);
}

// Runs each time the page is shown, so a template picked meanwhile on the first page shows up
// here, except in a part the user has already chosen.
void TimeSignaturePage::Refresh() {
    const ScopedValue refreshing(refreshing_, true);
    if (!record_.chosen.time) ShowTimeSignature(record_.ofTemplate.time);
    if (!record_.chosen.key) {
        List(KeysId).SelectOnly(record_.ofTemplate.key ? static_cast<int>(*record_.ofTemplate.key) : NoSelection);
    }
}

void TimeSignaturePage::ShowTimeSignature(const std::optional<TimeSignature>& signature) {
    const int button = signature ? ButtonFor(*signature) : int{NoItem};
    for (int id = FirstPresetId; id <= CustomId; ++id) CheckDlgItem(id, id == button);
    // Unchecking takes the tab stop from a radio button.
    if (!signature) Item(FirstPresetId).ChangeStyle(0, WS_TABSTOP);

    // The numbers show another signature only when it is the template's; otherwise they keep what they hold.
    if (button == CustomId) ShowCustomNumbers(*signature);
}

void TimeSignaturePage::UpdateControls() {
    EnableDlgItemRange(BeatsId, UnitEditId, IsDlgItemChecked(CustomId));
    // Picking the very value that the template has counts as a choice too, and leaves the button
    // enabled.
    const bool canReset = record_.chosen != Signatures{};
    // When "Herstel" turns grey under the focus, the focus goes on to the next control.
    if (!canReset && GetFocus() == Item(ResetId).Handle()) Send(WM_NEXTDLGCTL);
    EnableDlgItem(ResetId, canReset);
}

// The fields matter only under the custom button, also when the template's signature checked it.
// The first number out of range gets the tip, and the second is then not looked at.
bool TimeSignaturePage::OnOK() {
    if (!IsDlgItemChecked(CustomId)) return true;
    for (const Control id : {BeatsEditId, UnitEditId}) {
        const int number = ParseInt(GetDlgItemString(id));
        if (number >= SmallestNumber && number <= LargestNumber) continue;
        ShowBalloonTip(id, Format(L"Voer waarden in van %d tot %d.", SmallestNumber, LargestNumber));
        return false;
    }
    return true;
}

void TimeSignaturePage::OnHelp() {
    OpenHelpTopic(L"sigdlg");
}

}  // namespace varnelo
