/*
 * Keeps one list of licence notices for the running program, guarded by a mutex, and joins their
 * texts for display. RegisterProgramNotices fills the list through RegisterComponentNotice, which
 * puts a new entry at the front, so notices come out in the reverse of the order in which they
 * went in. JoinComponentNotices works on the list its caller passes and does not touch the shared
 * one.
 */
#include "app/help/component_notices.h"

#include <mutex>

#include "vesk/core/components.h"

namespace varnelo {
namespace {

constexpr std::wstring_view Rule = L"\r\n\r\n===================\r\n\r\n";

constexpr ComponentNotice ProgramParts[] = {
    {L"De muzieksymbolen zijn afgeleid van het lettertype Bravura, © Steinberg Media Technologies GmbH, onder de SIL "
     L"Open Font License 1.1. De tekst van die licentie staat in de map 'licences' van de programmagegevens."},
    {L"Woorden in symbolen en afbeeldingen zijn gezet in de Liberation-lettertypen, © Red Hat, Inc. en Google "
     L"Corporation, onder de SIL Open Font License 1.1."},
    {L"Een deel van de pictogrammen komt uit Fluent UI System Icons, © Microsoft Corporation, onder de MIT-licentie."},
    {L"De meegeleverde klankbank is TimGM6mb, © Tim Brechbill en David Bolton, onder de GNU General Public License "
     L"versie 2. Zij is een afzonderlijk werk, dat door elke andere General MIDI-klankbank kan worden vervangen."},
    {L"Compressie gebeurt met zlib, © Jean-loup Gailly en Mark Adler, onder de zlib-licentie."},
};

/// The components that the build puts beside the program, by one of their ids.
constexpr std::pair<std::wstring_view, ComponentNotice> BundledComponents[] = {
    {L"mp3el",
     {L"MP3-bestanden worden gecodeerd met de bibliotheek van LAME, © de ontwikkelaars van het LAME-project, onder de "
      L"GNU Lesser General Public License versie 2. De tekst van die licentie staat in de map "
      L"'components\\licences\\lame' van het programma."}},
    {L"ffmpeg23",
     {L"Audio- en videobestanden worden gelezen en geschreven met de bibliotheken van FFmpeg, © de ontwikkelaars van "
      L"FFmpeg, onder de GNU General Public License versie 2 of later. De teksten van de licenties staan in de map "
      L"'components\\licences\\ffmpeg' van het programma."}},
    {L"x264enc5",
     {L"H.264-video wordt gecodeerd met x264, © de ontwikkelaars van x264, onder de GNU General Public License versie "
      L"2 of later. De tekst van die licentie staat in de map 'components\\licences\\x264' van het programma."}},
};

std::mutex registeredMutex;
std::vector<ComponentNotice> registered;

}  // namespace

void RegisterComponentNotice(const ComponentNotice& notice) {
    const std::scoped_lock lock(registeredMutex);
    // The entry holds views, so the characters behind them must outlive the list, as string
    // literals do.
    registered.insert(registered.begin(), notice);
}

// Takes no lock itself, because RegisterComponentNotice locks a mutex that is not recursive. From
// an empty list, with all three components present, the result is the five program parts in table
// order, then x264enc5, ffmpeg23 and mp3el. A second call would list everything twice.
void RegisterProgramNotices() {
    for (const auto& [id, notice] : BundledComponents) {
        if (GetComponentPath(id)) RegisterComponentNotice(notice);
    }
    // Backwards, so that the About box lists them in this order, before the components.
    for (auto part = std::rbegin(ProgramParts); part != std::rend(ProgramParts); ++part) RegisterComponentNotice(*part);
}

std::vector<ComponentNotice> ComponentNotices() {
    const std::scoped_lock lock(registeredMutex);
    // Copied while the lock is held, so the caller can walk the result while others register.
    return registered;
}

// The member pointer selects notice or credit. An empty first with the texts "A", "" and "B" gives
// A, the rule, B, without a rule at either end.
WideString JoinComponentNotices(std::wstring_view first, std::span<const ComponentNotice> components,
                                std::wstring_view ComponentNotice::*text) {
    WideString joined(first);
    for (const ComponentNotice& component : components) {
        if ((component.*text).empty()) continue;
        if (!joined.empty()) joined += Rule;
        joined += component.*text;
    }
    return joined;
}

}  // namespace varnelo
