#pragma once

namespace varnelo {

struct TempoPreset {
    int bpm;
    const wchar_t* name;
    const wchar_t* meaning;
};

/// In the order of their commands.
inline constexpr TempoPreset TempoPresets[] = {
    {24, L"Larghissimo", L"heel, heel langzaam"},
    {30, L"Grave", L"erg langzaam"},
    {60, L"Largo", L"algemeen"},
    {90, L"Andante", L"op loop tempo"},
    {120, L"Moderato", L"gematigd"},
    {150, L"Allegro", L"snel, snel en helder"},
    {180, L"Presto", L"heel erg snel"},
    {210, L"Prestissimo", L"nog sneller dan Presto"},
};

}  // namespace varnelo
