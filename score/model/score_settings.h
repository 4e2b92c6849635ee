#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "score/model/base/defaults.h"
#include "score/model/base/geometry_codes.h"
#include "score/model/markings/text_item.h"
#include "score/model/structure/voice.h"
#include "vesk/core/color.h"

namespace varnelo {

enum class PageArrangement : int32_t { SideBySide = 0, Stacked = 1 };
/// When an unchanged clef, key or time signature is shown again. `Hidden` never shows it, not even when it changes.
enum class RepeatMode : int32_t { Never = 0, EveryPage = 1, EverySystem = 2, Hidden = 3 };
enum class LabelRepeat : int32_t { FirstSystem = 0, EveryPage = 1, EverySystem = 2 };
enum class BarNumberMode : int32_t { None = 0, EverySystem = 1, EveryMeasure = 2 };
enum class PageNumberMode : int32_t { None = 0, OddPages = 1, EvenPages = 2, EveryPage = 3 };

/// Left or top, centre, right or bottom.
enum class WatermarkAlignment : int32_t { Near = 0, Centre = 1, Far = 2 };

struct Watermark {
    bool textEnabled = false;
    WideString text;
    Color textColor;
    FontSpec textFont = DefaultTextFont(10.0f);  ///< Sized in millimetres.
    WatermarkAlignment textHAlign = WatermarkAlignment::Centre;
    WatermarkAlignment textVAlign = WatermarkAlignment::Centre;
    int textOpacity = 10;  ///< Percent.
    bool diagonal = false;

    bool imageEnabled = false;
    WideString imagePath;
    WatermarkAlignment imageHAlign = WatermarkAlignment::Centre;
    WatermarkAlignment imageVAlign = WatermarkAlignment::Centre;
    int imageOpacity = 10;  ///< Percent.
    int imageScale = 10;    ///< Percent of the page.

    /// Also in the editor, not only in print.
    bool showOnScore = ModelDefaults::Instance().showWatermarkOnScore;

    bool operator==(const Watermark&) const = default;
};

/// The fonts, in millimetres, and colours of the lyrics. Style 0 is the default and style n that of verse n.
struct TextStyles {
    static constexpr float EightPoints = 2.8224f;

    struct Style {
        /// Counts only with a face and a size.
        FontSpec font;
        std::optional<Color> color;

        bool operator==(const Style&) const = default;
    };

    std::array<Style, MaxVerse + 1> numbered;
    FontSpec fallbackFont = DefaultTextFont(EightPoints);
    Color defaultColor;

    bool operator==(const TextStyles&) const = default;
};

/// The plain values of a score: its page, its spacing and its styles.
struct ScoreSettings {
    static constexpr int A4PaperId = 5;

    // In millimetres.
    int paperId = A4PaperId;
    float pageWidth = 210;
    float pageHeight = 297;
    float leftMargin = 14;
    float rightMargin = 14;
    /// Kept free at the bottom of every page.
    float verticalMargin = 20;
    float titleTop = 15;
    /// The height of a five-line staff: one staff unit.
    float staffSize = DefaultStaffSize;
    /// Added between systems and between staves.
    float systemSpacing = 0;
    float staffSpacing = 0;
    /// The size of a stored staff text that comes without one.
    float textDefault = 4;

    // In staff units: the space above the first staff of a system and above each further one.
    float systemDistance = 3;
    float staffDistance = 2;
    /// Scales dynamics and some lines.
    float spacingFactor = 1;

    PageArrangement pageArrangement = PageArrangement::Stacked;
    RepeatMode clefRepeat = RepeatMode::EverySystem;
    RepeatMode keyRepeat = RepeatMode::EverySystem;
    RepeatMode timeRepeat = RepeatMode::Never;
    LabelRepeat partLabelRepeat = LabelRepeat::EverySystem;
    /// Which of those labels give the full name.
    LabelRepeat fullPartLabelRepeat = LabelRepeat::FirstSystem;
    BarNumberMode barNumberMode = BarNumberMode::EverySystem;
    PageNumberMode pageNumberMode = PageNumberMode::EveryPage;
    /// What new notes start with.
    bool showNoteNames = false;
    /// Stems follow the voice even where a staff-measure has only one.
    bool stemsByVoice = false;
    /// Every measure is spaced as if it were full.
    bool autoFormat = false;

    // Sized in staff units.
    FontSpec partLabelFont = DefaultTextFont(0.5f, FontStyle::Italic);
    FontSpec lineLabelFont = DefaultTextFont(0.5f, FontStyle::Bold | FontStyle::Italic);
    FontSpec barNumberFont = DefaultTextFont(0.33f, FontStyle::Italic);
    FontSpec tupletFont = DefaultTextFont(0.5f, FontStyle::Italic);
    FontSpec tablatureFont = DefaultTextFont(0.4f);
    FontSpec numberedNotationFont = DefaultTextFont(0.8f, FontStyle::Bold);
    /// What new chord symbols start with.
    FontSpec chordSymbolFont = DefaultTextFont(0.4f);
    Color chordSymbolColor;

    TextStyles textStyles;
    std::array<Color, VoiceCount> voiceColors;
    Watermark watermark;

    bool operator==(const ScoreSettings&) const = default;
};

}  // namespace varnelo
