#include "vesk/audioui/cd_track_dialog.h"

#include <dbt.h>

#include <algorithm>

#include "vesk/audio/cd_audio.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/settings.h"
#include "vesk/window/dialog.h"
#include "vesk/window/lists/sortable_list.h"

namespace vesk {
namespace {

constexpr wchar_t Section[] = L"Settings";
constexpr int HelpArticle = 1281;
constexpr int DriveSelectionChanged = 1001;
/// Dialog units.
constexpr SIZE ClientSize = {240, 216};

/// A list view draws its first column left-aligned whatever it is told, so the numbers' column comes after an empty
/// one that cannot be widened.
enum Column { SpacerColumn, NumberColumn, NameColumn, DurationColumn };

class CdTrackDialog final : public Dialog {
public:
    CdTrackDialog(std::vector<ClipList>& clips, std::vector<WideString>& titles) : clips_(clips), titles_(titles) {}

private:
    enum Id {
        DriveGroupId = 101,
        DriveListId = 103,
        RefreshId = 104,
        TrackGroupId = 105,
        TrackListId = 106,
        LookupGroupId = 107,
        LookupId = 108,
    };

    ListView Tracks() const { return ListView(Item(TrackListId)); }

    void OnInit() override {
        SetText(L"Laad Audio-CD-Track(s)");
        CreateGroupBox(DriveGroupId, L"&CD-ROM-station");
        CreateComboBox(DriveListId);
        CreateButton(RefreshId, L"&Vernieuw");
        CreateGroupBox(TrackGroupId, L"&Selecteer Track(s)");
        const ListView tracks = CreateListView(TrackListId, LVS_REPORT | LVS_SHOWSELALWAYS);
        tracks.AddListStyle(LVS_EX_FULLROWSELECT);
        tracks.AppendColumns(
            {{L"", 0}, {L"Nummer", DluToPixelsX(52)}, {L"Naam", DluToPixelsX(120)}, {L"Duur", DluToPixelsX(32)}});
        SetColumnFormat(NumberColumn, LVCFMT_RIGHT);
        CreateGroupBox(LookupGroupId, L"Nummerinformatie Automatisch Vinden");
        CreateCheckBox(LookupId, L"Zoek online de naam van nummers op", ReadSettingBool(Section, L"bUseCDDB", true));
        AddCancelHelpButtons(L"&Laad");
        sorting_.Attach(*this, TrackListId);
        sorting_.SortBy(NumberColumn, true);
        OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM lParam) {
            const auto& header = *reinterpret_cast<const NMHEADERW*>(lParam);
            const bool spacer = header.iItem == SpacerColumn && header.hdr.hwndFrom == Tracks().Header().Handle();
            const bool resizes = header.hdr.code == HDN_BEGINTRACKW || header.hdr.code == HDN_BEGINTRACKA ||
                                 header.hdr.code == HDN_DIVIDERDBLCLICKW || header.hdr.code == HDN_DIVIDERDBLCLICKA;
            return spacer && resizes ? Reply(TRUE) : NotHandled;
        });

        OnClick(RefreshId, [this] {
            busy_ = true;
            RefreshDrives();
            busy_ = false;
        });
        OnComboSelect(DriveListId, [this] { OnCommand(DriveSelectionChanged, 0); });
        OnClick(LookupId, [this] { WriteSettingBool(Section, L"UseFreeDB", IsDlgItemChecked(LookupId)); });
        // Only a row confirms: a double-click on empty space would otherwise load every track.
        OnNotify<NMITEMACTIVATE>(TrackListId, NM_DBLCLK, [this](NMITEMACTIVATE& activate) -> LRESULT {
            if (activate.iItem >= 0) PostMessageW(Handle(), WM_COMMAND, IDOK, 0);
            return 0;
        });
        OnMessage(WM_DEVICECHANGE, [this](WPARAM event, LPARAM) {
            OnDeviceChange(event);
            return Handled;
        });

        LayoutBox& drives = Layout().AddGroup(DriveGroupId);
        drives.AddComboBox(DriveListId, 38).AddColumnGap().AddButton(RefreshId);
        Layout().NewRow().AddRowGap().NewRow();
        Layout().AddGroup(TrackGroupId).AddArea(TrackListId, {50, 10});
        Layout().NewRow().AddRowGap().NewRow();
        Layout().AddGroup(LookupGroupId).AddCheckBox(LookupId);
        FitToLayout(DluToPixelsX(ClientSize.cx));
        if (const ItemRect client = ClientRect(); client.height < DluToPixelsY(ClientSize.cy)) {
            ResizeClientArea(client.width, DluToPixelsY(ClientSize.cy));
            UpdateLayout();
        }
        FillNameColumn();
        RefreshDrives();
    }

    /// The name takes whatever width the other two columns leave.
    void FillNameColumn() const {
        const ListView tracks = Tracks();
        RECT client{};
        GetClientRect(tracks.Handle(), &client);
        const int others = ListView_GetColumnWidth(tracks.Handle(), NumberColumn) +
                           ListView_GetColumnWidth(tracks.Handle(), DurationColumn) + GetSystemMetrics(SM_CXVSCROLL);
        ListView_SetColumnWidth(tracks.Handle(), NameColumn, std::max<int>(client.right - others, DluToPixelsX(40)));
    }

    void SetColumnFormat(int column, int format) const {
        LVCOLUMNW record{};
        record.mask = LVCF_FMT;
        record.fmt = format;
        Tracks().Send(LVM_SETCOLUMNW, column, reinterpret_cast<LPARAM>(&record));
    }

    void RefreshDrives() {
        const ComboBox drives = Combo(DriveListId);
        drives.Clear();
        DriveScanResult scan;
        scan.speedUnit = 1;
        const TaskResult result = RunProgressTask(Handle(), L"CD-stations Laden",
                                                  [&](TaskContext& task) { return ScanOpticalDrives(task, scan); });
        if (result != TaskResult::Done) {
            if (result == TaskResult::Failed) ShowDriveError(L"Fout bij het laden van CD-stations");
            EmptyTracks();
            return;
        }
        if (scan.driveCount == 0) {
            ShowDriveError(
                L"Geen CD-ROM-stations werden gedetecteerd. Als u een CD-ROM-station hebt geïnstalleerd, "
                L"maar toch dit bericht ziet, lees dan het Help-onderwerp over het laden van CD-tracks");
            PostMessageW(Handle(), WM_COMMAND, IDCANCEL, 0);
            EmptyTracks();
            return;
        }
        for (size_t index = 0; index < scan.driveCount; ++index) {
            const DriveInfo& drive = scan.drives[index];
            drives.AddString(Format(L"%s %s (%s)", GetOpticalDriveRoot(static_cast<int>(index)), drive.vendor,
                                    DiscTypeName(drive.discType)));
        }
        const int stored = ReadSettingInt(Section, L"Drive", 0);
        drives.SetSel(stored >= 0 && stored < scan.driveCount ? stored : 0);
        ReloadTracks();
    }

    /// The drive list's two messages carry the system's own caption.
    void ShowDriveError(const wchar_t* text) const { MessageBoxW(Handle(), text, nullptr, MB_OK | MB_ICONERROR); }

    void EmptyTracks() {
        Tracks().Clear();
        list_ = CdTrackList();
        UpdateControls();
    }

    void ReloadTracks() {
        Tracks().Clear();
        list_ = CdTrackList();
        list_.driveIndex = static_cast<uint8_t>(std::max(Combo(DriveListId).GetSel(), 0));
        list_.useLookup = IsDlgItemChecked(LookupId);
        const TaskResult result = RunProgressTask(Handle(), L"Track(s) Laden",
                                                  [this](TaskContext& task) { return LoadTrackList(task, list_); });
        if (result != TaskResult::Done && list_.tracks.empty()) {
            UpdateControls();
            return;
        }
        for (size_t at = 0; at < list_.tracks.size(); ++at) {
            const CdTrackEntry& track = list_.tracks[at];
            if (!track.isAudio) continue;
            Tracks().AppendRow({{},
                                Format(L"%i", static_cast<int>(at + 1)),
                                track.title,
                                Format(L"%d:%.2d", track.seconds / 60, track.seconds % 60)},
                               static_cast<LPARAM>(at));
        }
        sorting_.Sort();
        UpdateControls();
    }

    void OnCommand(int id, int /*notification*/) override {
        if (id == DriveSelectionChanged) ReloadTracks();
    }

    void UpdateControls() override {
        const NativeWindow ok = Item(IDOK);
        const bool enable = Tracks().GetCount() > 0;
        if (!enable && GetFocus() == ok.Handle()) SendMessageW(Handle(), WM_NEXTDLGCTL, 0, FALSE);
        EnableWindow(ok.Handle(), enable);
    }

    void OnDeviceChange(WPARAM event) {
        if (event == DBT_DEVICEARRIVAL && !busy_) {
            for (const ItemId id : {RefreshId, TrackListId}) {
                if (GetFocus() == Item(id).Handle()) SendMessageW(Handle(), WM_NEXTDLGCTL, 0, FALSE);
                EnableWindow(Item(id).Handle(), FALSE);
            }
            ReloadTracks();
            for (const ItemId id : {RefreshId, TrackListId}) EnableWindow(Item(id).Handle(), TRUE);
        } else if (event == DBT_DEVICEREMOVECOMPLETE) {
            EmptyTracks();
        }
    }

    bool OnOK() override {
        const int drive = Combo(DriveListId).GetSel();
        if (drive < 0 || drive >= static_cast<int>(MaxScannedDrives)) return false;
        const ListView tracks = Tracks();
        std::vector<int> rows = tracks.SelectedRows();
        if (rows.empty()) {
            // Nothing chosen loads every track, and the list shows them chosen.
            tracks.SelectAll();
            rows = tracks.SelectedRows();
        }
        if (rows.empty()) return false;
        WriteSettingBool(Section, L"bUseCDDB", IsDlgItemChecked(LookupId));
        clips_.assign(rows.size(), ClipList());
        titles_.assign(rows.size(), WideString());
        for (size_t k = 0; k < rows.size(); ++k) {
            clips_[k].mark = static_cast<uint8_t>(rows[k] + 1);
            CdTrackRequest request;
            request.driveIndex = static_cast<uint8_t>(drive);
            // The row's own track, however the rows are sorted.
            request.trackIndex = static_cast<uint8_t>(tracks.GetItemParam(rows[k]));
            request.writer = NewClipCacheWriter(clips_[k]);
            const TaskResult result =
                RunProgressTask(Handle(), L"Clip Laden", [&](TaskContext& task) { return RipTrack(task, request); });
            // The clip list takes its audio when the writer goes.
            const bool stored = request.writer->Finish();
            request.writer.reset();
            // A rip whose audio could not be kept leaves the dialog open without a result.
            if (result != TaskResult::Done || !stored) return false;
            titles_[k] = tracks.GetItemText(rows[k], NameColumn);
        }
        confirmed_ = true;
        return true;
    }

    void OnDestroy() override { WriteSettingInt(Section, L"Drive", std::max(Combo(DriveListId).GetSel(), 0)); }

    void OnHelp() override { OpenKnowledgeBaseArticle(HelpArticle); }

public:
    bool confirmed_ = false;

private:
    std::vector<ClipList>& clips_;
    std::vector<WideString>& titles_;
    CdTrackList list_;
    SortableList sorting_;
    bool busy_ = false;
};

}  // namespace

bool ShowCdTrackDialog(HWND owner, std::vector<ClipList>& clips, std::vector<WideString>& titles) {
    CdTrackDialog dialog(clips, titles);
    return dialog.DoModal(owner) && dialog.confirmed_;
}

}  // namespace vesk
