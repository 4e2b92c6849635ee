#include "editor/dialogs/staves/voices_and_staves_dialog.h"

#include <array>

#include "editor/dialogs/staves/part_commands.h"
#include "editor/dialogs/staves/part_names.h"
#include "editor/dialogs/staves/staff_panel.h"
#include "editor/undo/actions/signature_actions.h"
#include "editor/undo/actions/staff_actions.h"
#include "editor/vocabulary/display_names.h"
#include "pictures/setup.h"
#include "vesk/controls/edit_behaviour.h"
#include "vesk/controls/item_images.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/scope.h"
#include "vesk/window/menu.h"
#include "vesk/window/window_placement.h"

namespace varnelo {
namespace {

enum Control {
    UpId = 10000,
    DownId = 10001,
    DeleteId = 10003,
    AddStandardVoiceCommand = 10004,
    AddStandardStaffCommand = 10005,
    MidiLabelId = 10007,  // No layout shows this label, nor the instrument label.
    NameLabelId,
    NameId,
    InstrumentLabelId = 10013,
    KindLabelId = 10017,
    KindRadioId,
    ClefLabelId = 10024,
    ClefId,
    KeyLabelId,
    KeyId,
    AddStaffLabelId,
    AddVoiceLabelId,
    // Twins that no layout shows, each after the command of its menu, the linked ones without a menu.
    HiddenAddVoiceId = 10051,
    HiddenAddStaffId = 10061,
    AddLinkedLabelId = 10101,
    HiddenAddLinkedId,
    // Followed by the ids for the further types of staff.
    AddVoiceId = 10104,
    AddStaffId = 10107,
    AddLinkedId = 10110,
    KindId = 10112,
    TreeId = 12000,
    CheckClickedCommand = 12002
};

static_assert(HiddenAddVoiceId - 1 == static_cast<int>(VoicesAndStavesCommand::AddVoiceMenu));
static_assert(HiddenAddStaffId - 1 == static_cast<int>(VoicesAndStavesCommand::AddStaffMenu));

/// In dialog units.
constexpr int AddButtonWidth = 48;
constexpr SIZE ClientSize{372, 232};
/// Below the owner's toolbars, where the score setup sheet opens too.
constexpr int DropBelowOwner = 98;
/// Standard, tablature and percussion.
constexpr int KindRadioCount = 3;

/// A row of buttons that add something, one for each of the first types of staff. Each has a twin that no layout
/// shows, and the first two rows a menu of the same choices.
struct AddButtonRow {
    Control firstId;
    int typeCount;
    Control labelId;
    const wchar_t* label;
    const wchar_t* tooltip;
    Control firstTwinId;
    std::array<const wchar_t*, 3> twinTexts;
    std::array<const wchar_t*, 3> menuTexts;
};

constexpr AddButtonRow AddStaffRow = {AddStaffId,
                                      3,
                                      AddStaffLabelId,
                                      L"Notenbalk:",
                                      L"Voeg Nieuwe %s Notenbalk toe",
                                      HiddenAddStaffId,
                                      {L"Standaard Notenbalk", L"Tabulatuur Notenbalk", L"Percussie Notenbalk"},
                                      {L"Normale Notenbalk", L"Tablatuur Notenbalk", L"Drumstel Notenbalk"}};
constexpr AddButtonRow AddVoiceRow = {AddVoiceId,
                                      3,
                                      AddVoiceLabelId,
                                      L"Stem:",
                                      L"Voeg Nieuw Onderdeel toe met %s Notenbalk",
                                      HiddenAddVoiceId,
                                      {L"Nieuwe Stem met Sandaard Notenbalk", L"Nieuwe Stem met Tabulatuur Notenbalk",
                                       L"Nieuwe Stem met Percussie Notenbalk"},
                                      {L"Nieuwe Stem met Normale Notenbalk", L"Nieuwe Stem met Tablatuur Notenbalk",
                                       L"Nieuwe Stem met Drumstel Notenbalk"}};
constexpr AddButtonRow AddLinkedRow = {
    AddLinkedId,
    2,
    AddLinkedLabelId,
    L"Notenbalk:",
    L"Voeg Nieuwe Gekoppelde Notenbalk toe met %s Notenbalk",
    HiddenAddLinkedId,
    {L"Nieuwe Gekoppelde Standaard Notenbalk", L"Nieuwe Gekoppelde Tablatuur Notenbalk"},
    {}};

class VoicesAndStavesWindow final : public VoicesAndStavesDialog, private StaffPanelOwner {
public:
    explicit VoicesAndStavesWindow(ScoreEditor& editor) : editor_(&editor) {}
    ~VoicesAndStavesWindow() override { DestroyHwnd(); }

    void SetEditor(ScoreEditor& editor) override {
        if (Exists()) {
            Tree(TreeId).Send(TVM_ENDEDITLABELNOW, TRUE);
            EndNameEdit();
        }
        editor_ = &editor;
        Refresh();
    }

    void RefreshTree() override { Refresh(); }

    void ReloadVstList() override {
        if (!Exists()) return;
        playback_.ReloadVstList();
        UpdatePanel();
    }

    bool WantsKey(UINT virtualKey) const override {
        return virtualKey == VK_DELETE || virtualKey == VK_F2 || playback_.IsPluginButtonFocused();
    }

private:
    ScoreEditor& Editor() const override { return *editor_; }
    Score& GetScore() const { return editor_->GetScore(); }
    PartsTreeEntry Selection() const override { return tree_.Selected(); }

    void Refresh() override {
        if (!Exists()) return;
        tree_.Show(GetScore());
        UpdatePanel();
    }

    void OnInit() override {
        SetText(L"Stemmen en Notenbalken");
        SetIcons(static_cast<int>(picture::VoicesWindowIcon), static_cast<int>(picture::VoicesWindowIcon));
        Layout().SetResponsive(false);
        CreateTreeColumn(FormRows(*this, Layout().AddGrid()));
        CreatePanel(FormRows(*this, Layout().AddColumnGap().AddColumnGap().AddGrid()));
        CreateHiddenTwins();
        ConnectTree();
        ConnectPanel();
        FitToLayout(DluToPixelsX(ClientSize.cx));
        if (const ItemRect client = ClientRect(); client.height < DluToPixelsY(ClientSize.cy)) {
            ResizeClientArea(client.width, DluToPixelsY(ClientSize.cy));
            UpdateLayout();
        }
        if (const NativeWindow owner = Parent(); owner.Exists()) PlaceBesideWindow(owner, Handle(), DropBelowOwner);
        Refresh();
    }

    void OnDestroy() override { EndNameEdit(); }
    bool OnOK() override { return false; }
    void OnHelp() override { OpenHelpTopic(L"parts"); }

    // The tree and its buttons

    void CreateTreeColumn(FormRows form) {
        tree_.Create(*this, TreeId, IsFeatureOn(Feature::Displaypart));
        form.WideRow().AddArea(TreeId, {38, 14});

        LayoutBox& tools = form.WideRow();
        AddPictureButton(*this, tools, UpId, picture::MovePartUp, L"Omhoog");
        AddPictureButton(*this, tools.AddColumnGap(), DownId, picture::MovePartDown, L"Omlaag");
        AddPictureButton(*this, tools.AddStretch(), DeleteId, picture::DeletePart, L"Verwijder");
        OnTreeCommand(UpId, [this] { MoveVoiceOrStaff(Editor(), Selection(), -1); });
        OnTreeCommand(DownId, [this] { MoveVoiceOrStaff(Editor(), Selection(), 1); });
        OnTreeCommand(DeleteId, [this] { DeleteVoiceOrStaff(Editor(), Selection()); });

        CreateAddButtons(form, AddStaffRow, AddStaffOf());
        CreateAddButtons(form, AddVoiceRow, AddVoiceOf());
        CreateAddButtons(form, AddLinkedRow,
                         [this](StaffType type) { AddLinkedStaff(Handle(), Editor(), Selection(), type); });
        OnTreeCommand(AddStandardVoiceCommand, [add = AddVoiceOf()] { add(StaffType::Standard); });
        OnTreeCommand(AddStandardStaffCommand, [add = AddStaffOf()] { add(StaffType::Standard); });
    }

    std::function<void(StaffType)> AddStaffOf() {
        return [this](StaffType type) { AddStaff(Handle(), Editor(), Selection(), type); };
    }
    std::function<void(StaffType)> AddVoiceOf() {
        return [this](StaffType type) { AddVoice(Handle(), Editor(), type); };
    }

    void CreateAddButtons(FormRows& form, const AddButtonRow& row, const std::function<void(StaffType)>& add) {
        CreateLabel(row.labelId, row.label);
        form.WideRow().AddLabel(row.labelId);
        LayoutBox& buttons = form.WideRow();
        for (int index = 0; index < row.typeCount; ++index) {
            const StaffType type{index};
            const ItemId id = row.firstId + index;
            if (index > 0) buttons.AddColumnGap();
            AddPushButton(*this, buttons, id, StaffTypeName(type), Format(row.tooltip, StaffTypeName(type)));
            buttons.Last().sizing.minWidth = DluToPixelsX(AddButtonWidth);
            OnTreeCommand(id, [add, type] { add(type); });
            OnTreeCommand(row.firstTwinId + index, [add, type] { add(type); });
        }
        if (row.menuTexts[0]) OnClick(row.firstTwinId - 1, [this, &row] { ShowAddMenu(row); });
    }

    /// At the mouse pointer; each item is the command of a twin button.
    void ShowAddMenu(const AddButtonRow& row) const {
        PopupMenu menu;
        for (int index = 0; index < row.typeCount; ++index)
            menu.AppendItem(row.firstTwinId + index, row.menuTexts[index]);
        menu.TrackAtCursor(Handle());
    }

    /// Never laid out, so never seen, and no tab stops; they follow the selection as their twins do.
    void CreateHiddenTwins() {
        for (const AddButtonRow* row : {&AddStaffRow, &AddVoiceRow, &AddLinkedRow}) {
            for (int index = 0; index < row->typeCount; ++index) {
                const ItemId id = row->firstTwinId + index;
                CreateChildControl(id, WC_BUTTONW, row->twinTexts[index], WS_GROUP | BS_PUSHBUTTON);
                AddTooltip(id, row->twinTexts[index]);
            }
        }
        for (int index = 0; index < KindRadioCount; ++index) {
            const StaffType type{index};
            CreateChildControl(KindRadioId + index, WC_BUTTONW, StaffTypeName(type),
                               BS_RADIOBUTTON | (index == 0 ? WS_GROUP : 0));
            OnClick(KindRadioId + index, [this, type] { SetSelectedStaffType(type); });
        }
        CreateChildControl(InstrumentLabelId, WC_STATICW, L"Instrument:", SS_LEFT);
        CreateChildControl(MidiLabelId, WC_STATICW, L"MIDI-instrument:", SS_LEFT);
    }

    /// Afterwards the focus returns to the tree.
    void OnTreeCommand(CommandId id, std::function<void()> command) {
        OnClick(id, [this, command = std::move(command)] {
            command();
            Refresh();
            FocusDlgItem(TreeId);
        });
    }

    void ConnectTree() {
        OnNotify(TreeId, TVN_SELCHANGEDW, [this] { UpdatePanel(); });
        OnNotify<NMTVKEYDOWN>(TreeId, TVN_KEYDOWN, [this](NMTVKEYDOWN& key) {
            if (key.wVKey == VK_DELETE) PostCommand(DeleteId);
            if (key.wVKey == VK_SPACE) PostCommand(CheckClickedCommand);
            if (key.wVKey == VK_F2) tree_.EditSelectedLabel();
            return NotHandled;
        });

        OnNotify(TreeId, TVN_BEGINLABELEDITW, [this] { BeginLabelEdit(); });
        OnNotify(TreeId, TVN_ENDLABELEDITW, [this] { Editor().Frame().SetTextEditing(false); });
        OnTreeLabelEdit(TreeId, [this](HTREEITEM item, const WideString& text) {
            RenameVoiceOrStaff(Editor(), tree_.EntryOf(item), text);
            Refresh();
        });

        OnTreeCheckClick(*this, TreeId, CheckClickedCommand);
        OnNotify(TreeId, NM_DBLCLK, [this] { PostCommand(CheckClickedCommand); });
        OnClick(CheckClickedCommand, [this] {
            if (ScorePart* part = tree_.FindToggledPart()) ToggleVoiceShown(Editor(), *part);
            Refresh();
        });
    }

    void BeginLabelEdit() {
        Editor().Frame().SetTextEditing(true);
        const NativeWindow edit = reinterpret_cast<HWND>(Tree(TreeId).Send(TVM_GETEDITCONTROL));
        // Enter and Escape end the edit; they are not for the window.
        SubclassControl(edit, [](const SubclassMessage& message) {
            return message.id == WM_GETDLGCODE ? DLGC_WANTALLKEYS : message.Forward();
        });
    }

    // The properties of the selection

    void CreatePanel(FormRows form) {
        form.Text(NameId, L"Naam", NameLabelId).LimitText(MaxShortTextLength);
        form.Choice(KindId, L"Notenbalksoort:", StaffTypeNames, KindLabelId);
        form.Choice(ClefId, L"Eerste Sleutel:", {L"Hoge Tonen", L"Bas", L"Alt", L"Tenor", L"Hoge Tonen 8vb"},
                    ClefLabelId);
        const ComboBox keys = form.Choice(KeyId, L"Eerste Toonsoort:", {}, KeyLabelId);
        for (int key = 0; key < KeyCount; ++key) keys.AddString(WideString(KeyName(Key{key})));
        presets_.Create(form);
        playback_.Create(form);
    }

    void ConnectPanel() {
        OnControl(NameId, EN_SETFOCUS, [this] { Editor().Frame().SetTextEditing(true); });
        OnControl(NameId, EN_CHANGE, [this] { OnNameTyped(); });
        OnControl(NameId, EN_KILLFOCUS, [this] { EndNameEdit(); });

        OnComboSelect(KindId, [this] {
            if (Combo(KindId).GetSel() != NoSelection) SetSelectedStaffType(StaffType{Combo(KindId).GetSel()});
        });
        OnStaffChoice(ClefId, [this](StaffMeasure& first, int index) {
            return NewSetClefAction(GetScore(), first, Clef{index});
        });
        OnStaffChoice(KeyId, [this](StaffMeasure& first, int index) {
            return MakeSetKeySignatureAction(GetScore(), first, Key{index});
        });
    }

    /// The action is made from the selected staff's first measure and the chosen entry.
    void OnStaffChoice(ItemId list, std::function<Action(StaffMeasure&, int)> newAction) {
        OnComboSelect(list, [this, list, newAction = std::move(newAction)] {
            StaffMeasure* first = FirstMeasureOf(Selection().staff);
            if (!first || Combo(list).GetSel() == NoSelection) return;
            // The key's factory answers none when the staff has that key already.
            if (Action action = newAction(*first, Combo(list).GetSel())) ApplyAction(std::move(action));
        });
    }

    /// Also the kind the staff has already: the step gives it that kind's usual number of lines.
    void SetSelectedStaffType(StaffType type) {
        Staff* staff = Selection().staff;
        if (!staff) return;
        ApplyAction(NewSetStaffTypeAndLinesAction(GetScore(), *staff, type, 0));
    }

    StaffMeasure* FirstMeasureOf(const Staff* staff) const {
        return staff ? GetScore().GetStaffMeasureAt(0, staff->index) : nullptr;
    }

    void UpdatePanel() {
        if (playback_.IsScanning()) return;
        const PartsTreeEntry selection = Selection();
        if (selection.part) ShowName(selection);
        if (const StaffMeasure* first = FirstMeasureOf(selection.FirstStaff())) {
            Combo(KindId).SetSel(static_cast<int>(first->GetStaffType()));
            for (int index = 0; index < KindRadioCount; ++index)
                CheckDlgItem(KindRadioId + index, first->GetStaffType() == StaffType{index});
            Combo(ClefId).SetSel(static_cast<int>(first->EffectiveClef()));
            Combo(KeyId).SetSel(static_cast<int>(first->key));
        }
        presets_.Show(selection);
        playback_.Show(selection);
        EnableCommands(selection);
    }

    void ShowName(const PartsTreeEntry& selection) {
        if (!nameGroup_ && GetDlgItemString(NameId) != selection.Name()) {
            const ScopedValue showing(showingName_, true);
            SetDlgItemString(NameId, selection.Name());
        }
        SetEditCueBanner(Item(NameId), selection.Placeholder());
    }

    void EnableCommands(const PartsTreeEntry& selection) const {
        const bool standard = selection.IsStaffOfType(StaffType::Standard);
        EnableDlgItem(UpId, selection.Position() > 0);
        EnableDlgItem(DownId, selection.Position() + 1 < selection.SiblingCount());
        EnableDlgItem(DeleteId, selection.SiblingCount() > 1);
        const bool linkable = standard || selection.IsStaffOfType(StaffType::Tablature);
        EnableDlgItemRange(AddLinkedId, AddLinkedId + AddLinkedRow.typeCount - 1, linkable);
        EnableDlgItemRange(HiddenAddLinkedId, HiddenAddLinkedId + AddLinkedRow.typeCount - 1, linkable);
        const bool selected = selection.part != nullptr;
        EnableDlgItems({NameLabelId, NameId, AddStaffLabelId}, selected);
        EnableDlgItemRange(HiddenAddStaffId, HiddenAddStaffId + AddStaffRow.typeCount - 1, selected);
        EnableDlgItems({KindLabelId, KindId}, selection.staff != nullptr);
        EnableDlgItemRange(KindRadioId, KindRadioId + KindRadioCount - 1, selection.staff != nullptr);
        EnableDlgItems({ClefLabelId, ClefId, KeyLabelId, KeyId}, standard);
    }

    /// Every keystroke shows in the score, and those of one visit to the box are one undo step.
    void OnNameTyped() {
        if (showingName_ || !Item(NameId).HasFocus()) return;
        if (!nameGroup_) nameGroup_.emplace(Editor(), L"Wijizg stem/notenbalknaam");
        RenameVoiceOrStaff(Editor(), Selection(), GetDlgItemString(NameId));
        Refresh();
    }

    void EndNameEdit() {
        Editor().Frame().SetTextEditing(false);
        if (!nameGroup_) return;
        nameGroup_.reset();
        // Undo is possible again.
        Editor().Frame().UpdateEditCommands();
    }

    ScoreEditor* editor_;
    PartsTree tree_;
    StaffPresetRow presets_{*this, *this};
    PlaybackGroup playback_{*this, *this};
    std::optional<ActionGroup> nameGroup_;
    bool showingName_ = false;
};

}  // namespace

std::unique_ptr<VoicesAndStavesDialog> VoicesAndStavesDialog::Make(ScoreEditor& editor) {
    return std::make_unique<VoicesAndStavesWindow>(editor);
}

}  // namespace varnelo
