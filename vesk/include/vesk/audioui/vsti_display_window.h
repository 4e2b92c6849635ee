#pragma once

#include <functional>
#include <optional>

#include "vesk/audio/vst_plugin_host.h"
#include "vesk/window/modeless_dialog.h"
#include "vesk/window/timer.h"
#include "vesk/window/window_placement.h"

namespace vesk {

/// Scans the user's plug-in folders for instruments under a progress window and stores what it found.
/// Nothing when it was cancelled.
std::optional<VstiList> ScanForInstruments(HWND owner);

/// Lets the user choose a VST instrument, work in its own editor and manage its presets. The owner does the loading:
/// it answers a choice with ShowHost.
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

    struct Handlers {
        /// An effect of no type stands for no instrument.
        std::function<void(const AudioEffect&)> onChosen;
        /// The user turned away from the window, or it is closing: the time to store the plug-in's settings.
        std::function<void()> onLeft;
        /// A new search stored another list of instruments.
        std::function<void()> onRescanned;
    };

    explicit VstiDisplayWindow(Handlers handlers);
    ~VstiDisplayWindow() override;

    bool Open(HWND owner);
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

    void FillPresets();
    void SelectCurrentPreset();
    void ApplySelectedPreset();
    PresetRef SelectedUserPreset() const;
    void ApplyPreset(const ProgramImage& image);
    void SavePreset();
    void DeletePreset();
    void ShowAdvancedMenu();
    void ExportPreset();
    void ImportPreset();

    Handlers handlers_;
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
