#pragma once

#include <optional>

#include "vesk/audio/vst_plugin_host.h"
#include "vesk/window/modeless_dialog.h"
#include "vesk/window/timer.h"
#include "vesk/window/window_placement.h"

namespace vesk {

struct InstrumentSearch {
    VstiList found;
    bool cancelled = false;
};

/// Scans the ';'-separated folders for instruments under a progress window and stores what it found, also when the
/// user cancelled: what was found until then is the new list.
InstrumentSearch ScanForInstruments(HWND owner, const WideString& folders);

/// Lets the user choose a VST instrument, work in its own editor and manage its presets. The owner does the loading:
/// it answers a choice with ShowHost. The window tells its owner by messages sent (not posted) to the notification
/// window, each with the caller value as its second parameter.
class VstiDisplayWindow final : public ToolWindow {
public:
    enum Id {
        PluginsId = 100,
        ClearId,
        RefreshId,
        HelpId,
        PresetsId,
        SavePresetId,
        DeletePresetId,
        AdvancedId,
        // Of the menu under AdvancedId.
        ExportPresetCommand = 120,
        ImportPresetCommand,
    };

    enum Message : UINT {
        /// The first parameter points to the chosen AudioEffect, for the length of the call.
        UseEffectMessage = WM_APP + 0x4B0,
        NoInstrumentMessage,
        HelpRequestedMessage,
        /// The user turned away from the window, or it is closing: the time to store the plug-in's settings.
        LeftMessage,
    };
    /// Plus the pending notification code, sent after each search for instruments.
    static constexpr UINT FirstNotificationMessage = WM_APP + 0xC8;

    VstiDisplayWindow();
    ~VstiDisplayWindow() override;

    /// The notification window may be the owner itself; when the window exists it is only brought forward. The
    /// ';'-separated folders are those that a new search goes through.
    bool Open(HWND owner, HWND notificationWindow, LPARAM callerValue, const WideString& folders);
    /// Negative for none.
    void SetPendingNotification(int code) { pendingNotification_ = code; }
    /// The host is borrowed until the next call or the end of the window. Null for none.
    void ShowHost(VstPluginHost* host);
    VstPluginHost* ShownHost() const { return host_; }

private:
    /// Holds the plug-in's own editor, or says why there is none.
    class PluginEditorPanel final : public ModelessDialog {
    public:
        PluginEditorPanel() : ModelessDialog({.scrollHorizontally = true, .scrollVertically = true, .edge = true}) {}
        void ShowMessage(const WideString& text);

    private:
        void OnInit() override;
        void LayoutAt(const ItemRect& area) override;

        UniqueFont font_;
    };

    void OnInit() override;
    void OnDestroy() override;
    void OnHelp() override;
    void UpdateControls() override;
    void LayoutAt(const ItemRect& area) override;
    void CreateControls();

    void Refresh();
    void FillPlugins();
    void Choose(const AudioEffect& effect);
    void Notify(UINT message, WPARAM wParam = 0) const;

    void FillPresets();
    void SelectCurrentPreset();
    void ApplySelectedPreset();
    PresetRef SelectedUserPreset() const;
    EffectType ShownEffectType() const;
    void ApplyPreset(const ProgramImage& image);
    void SavePreset();
    void DeletePreset();
    void ShowAdvancedMenu();
    void ExportPreset();
    void ImportPreset();

    HWND notificationWindow_ = nullptr;
    LPARAM callerValue_ = 0;
    WideString folders_;
    int pendingNotification_ = -1;
    VstiList plugins_;
    VstPluginHost* host_ = nullptr;
    /// What host_ held when it was shown: the same host showing another plug-in is shown anew.
    std::optional<AudioEffect> shownEffect_;
    std::vector<PresetRef> userPresets_;
    PluginEditorPanel panel_;
    Timer refreshTimer_;
    Timer idleTimer_;
    Timer changeTimer_;
};

}  // namespace vesk
