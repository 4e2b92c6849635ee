#include "vesk/audioui/audio_format_questions.h"

#include <array>
#include <cwctype>

#include "vesk/audio/headerless_audio.h"
#include "vesk/core/format.h"
#include "vesk/core/geometry.h"
#include "vesk/core/help_pages.h"
#include "vesk/window/dialog.h"

namespace vesk {
namespace {

/// In the order of the codecs.
constexpr std::array<std::wstring_view, HeaderlessCodecCount> CodecNames = {
    L"Dialogic ADPCM",
    L"G711 uLaw",
    L"G711 aLaw",
    L"16 bit PCM (Intel Endian)",
    L"8 bit ondertekend",
    L"8 bit ondertekend",
    L"16 bit PCM (Big Endian)",
    L"32 bit float (Intel Endian)",
    L"32 bit float (Big Endian)",
};
constexpr std::wstring_view MatchSource = L"Match Bron";
constexpr std::array<std::wstring_view, 15> RateNames = {
    MatchSource, L"6000 Hz",  L"8000 Hz",  L"11025 Hz", L"16000 Hz", L"22050 Hz",  L"24000 Hz",  L"32000 Hz",
    L"44100 Hz", L"48000 Hz", L"64000 Hz", L"88200 Hz", L"96000 Hz", L"176400 Hz", L"192000 Hz",
};
struct ChannelChoice {
    std::wstring_view name;
    uint8_t channels;
};
constexpr std::array<ChannelChoice, 5> ChannelChoices = {{
    {MatchSource, 0},
    {L"Mono", 1},
    {L"Stereo", 2},
    {L"5.1", 6},
    {L"7.1", 8},
}};
constexpr int StereoEntry = 2;
constexpr int LowestRate = 6000;
constexpr int HighestRate = 196'000;
constexpr int HelpArticle = 10'259;
constexpr int SeparatorHeight = 2;
/// Dialog units, margins included.
constexpr int DialogWidth = 280;
constexpr int ResetWidth = 80;

/// Blanks and a sign, then decimal digits up to the first other character; 0 without digits.
int ReadRate(std::wstring_view text) {
    const size_t unit = text.find(L" Hz");
    if (unit != std::wstring_view::npos) text = text.substr(0, unit);
    size_t at = 0;
    while (at < text.size() && std::iswspace(text[at])) ++at;
    const bool negative = at < text.size() && text[at] == L'-';
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) ++at;
    int64_t value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9' && value <= HighestRate; ++at) {
        value = value * 10 + (text[at] - L'0');
    }
    return static_cast<int>(negative ? -value : value);
}

class AudioFormatDialog final : public Dialog {
public:
    AudioFormatDialog(AudioFormatSettings& settings, std::wstring_view section)
        : settings_(settings), section_(section) {}

private:
    enum Id { CodecId = 101, CodecLabelId, RateId, RateLabelId, ChannelsId, ChannelsLabelId, LineId, ResetId };

    bool IsVox() const { return section_ == VoxAudioSection; }

    void OnInit() override {
        SetText(IsVox() ? L"VOX Encoder-opties" : L"RAW Encoder-opties");
        CreateLabel(CodecLabelId, L"Formaat:");
        CreateComboBox(CodecId).Fill(CodecNames, settings_.codec);
        CreateLabel(RateLabelId, L"Samplefrequentie:");
        const ComboBox rates = CreateComboBoxEx(RateId);
        rates.Fill(RateNames);
        if (settings_.matchSourceSampleRate || settings_.sampleRate == 0) {
            rates.SetSel(0);
        } else {
            rates.SetText(Format(L"%d Hz", settings_.sampleRate));
        }
        CreateLabel(ChannelsLabelId, L"Kanalen:");
        const ComboBox channels = CreateComboBox(ChannelsId);
        for (const ChannelChoice& choice : ChannelChoices) channels.AddString(WideString(choice.name));
        channels.SetSel(settings_.matchSourceChannels ? 0 : EntryOfChannels(settings_.channels));
        CreateLabel(LineId, {}, SS_ETCHEDHORZ);
        CreateButton(ResetId, L"Standaardwaarden");
        AddCancelHelpButtons();
        OnClick(ResetId, [this] { Reset(); });

        LayoutBox& rows = Layout().AddGrid();
        constexpr int RowHeight = 12;
        const auto addRow = [&](ItemId label, ItemId control) {
            // Rows stand 0.3 of a row apart.
            if (!rows.IsEmpty()) rows.AddVerticalSpace(RoundFloat(0.3F * static_cast<float>(DluToPixelsY(RowHeight))));
            rows.AddControlWith(label, DluToPixelsX(80), DluToPixelsY(10), 1, 1)
                .AddControlWith(control, DluToPixelsX(100), DluToPixelsY(RowHeight), 1, 1)
                .NewRow();
        };
        addRow(CodecLabelId, CodecId);
        addRow(RateLabelId, RateId);
        addRow(ChannelsLabelId, ChannelsId);
        // The line lies within the margin above the buttons, so that the dialog keeps its template's 85 units.
        Layout()
            .AddVerticalSpace(DluToPixelsY(dlu::Margin) - SeparatorHeight)
            .AddControlWith(LineId, 0, SeparatorHeight, Stretch, 0);
        FitToLayout(DluToPixelsX(DialogWidth), ResetId);
        FocusDlgItem(IDOK);
    }

    /// The reset button keeps its own width rather than its text's.
    void LayoutAt(const ItemRect& area) override {
        Dialog::LayoutAt(area);
        ItemRect reset = GetDlgItemRect(ResetId);
        reset.width = DluToPixelsX(ResetWidth);
        SetDlgItemPos(ResetId, reset);
    }

    static int EntryOfChannels(int channels) {
        for (size_t entry = 1; entry < ChannelChoices.size(); ++entry) {
            if (ChannelChoices[entry].channels == channels) return static_cast<int>(entry);
        }
        return StereoEntry;
    }

    bool OnOK() override {
        settings_.codec = std::max(Combo(CodecId).GetSel(), 0);
        if (!ReadChosenRate()) return false;
        const int channelEntry = Combo(ChannelsId).GetSel();
        settings_.matchSourceChannels = channelEntry == 0;
        if (channelEntry != 0) {
            settings_.channels =
                ChannelChoices[static_cast<size_t>(channelEntry > 0 ? channelEntry : StereoEntry)].channels;
        }
        WriteAudioFormatSettings(section_, settings_);
        return true;
    }

    /// A rate outside what files hold keeps the dialog open.
    bool ReadChosenRate() {
        const ComboBox rates = Combo(RateId);
        const int rate = rates.GetSel() == 0 ? 0 : ReadRate(rates.GetText());
        settings_.matchSourceSampleRate = true;
        if (rate == 0) return true;
        if (rate < LowestRate || rate > HighestRate) {
            ShowBalloonTip(RateId, L"Selecteer een samplefrequentie tussen 6000 en 196000.", {}, TTI_WARNING);
            return false;
        }
        settings_.sampleRate = rate;
        settings_.matchSourceSampleRate = false;
        return true;
    }

    /// Nothing is stored until OK.
    void Reset() {
        Combo(CodecId).SetSel(
            static_cast<int>(IsVox() ? HeaderlessCodec::DialogicAdpcm : HeaderlessCodec::Pcm16Little));
        Combo(RateId).SetSel(0);
        Combo(ChannelsId).SetSel(IsVox() ? StereoEntry : 0);
    }

    void OnHelp() override { OpenKnowledgeBaseArticle(HelpArticle); }

    AudioFormatSettings& settings_;
    std::wstring_view section_;
};

}  // namespace

bool AskRawFormat(AudioFormatSettings& settings, HWND owner) {
    AudioFormatDialog dialog(settings, RawAudioSection);
    return dialog.DoModal(owner);
}

bool AskVoxFormat(AudioFormatSettings& settings, HWND owner) {
    AudioFormatDialog dialog(settings, VoxAudioSection);
    return dialog.DoModal(owner);
}

}  // namespace vesk
