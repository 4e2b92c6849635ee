#pragma once

namespace varnelo {

struct TempoPreset {
    int bpm;
    /// What the tempo mark says.
    const wchar_t* name;
    const wchar_t* menuText;
};

/// In the order of their commands.
inline constexpr TempoPreset TempoPresets[] = {
    {24, L"Larghissimo", L"Larghissimo - heel, heel langzaam (24)"},
    {30, L"Grave", L"Grave - erg langzaam (30)"},
    {60, L"Largo", L"Largo - algemeen (60)"},
    {90, L"Andante", L"Andante - op loop tempo (90)"},
    {120, L"Moderato", L"Moderato - gematigd (120)"},
    {150, L"Allegro", L"Allegro - snel, snel en helder (150)"},
    {180, L"Presto", L"Presto - heel erg snel (180)"},
    {210, L"Prestissimo", L"Prestissimo - nog sneller dan Presto (210)"},
};

}  // namespace varnelo
