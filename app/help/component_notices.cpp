#include "app/help/component_notices.h"

namespace varnelo {
namespace {

constexpr std::wstring_view Rule = L"\r\n\r\n===================\r\n\r\n";

constexpr ComponentNotice Components[] = {
    {L"De muzieksymbolen zijn afgeleid van het lettertype Bravura, © Steinberg Media Technologies GmbH, onder de SIL "
     L"Open Font License 1.1. De tekst van die licentie staat in de map 'licences' van de programmagegevens."},
    {L"Woorden in symbolen en afbeeldingen zijn gezet in de Liberation-lettertypen, © Red Hat, Inc. en Google "
     L"Corporation, onder de SIL Open Font License 1.1."},
    {L"Een deel van de pictogrammen komt uit Fluent UI System Icons, © Microsoft Corporation, onder de MIT-licentie."},
    {L"De meegeleverde klankbank is TimGM6mb, © Tim Brechbill en David Bolton, onder de GNU General Public License "
     L"versie 2. Zij is een afzonderlijk werk, dat door elke andere General MIDI-klankbank kan worden vervangen."},
    {L"Compressie gebeurt met zlib, © Jean-loup Gailly en Mark Adler, onder de zlib-licentie."},
};

constexpr std::wstring_view Terms =
    L"Licentievoorwaarden van Varnelo\r\n\r\n"
    L"1. Orvik Software geeft u het niet-exclusieve recht om Varnelo te installeren en te gebruiken.\r\n\r\n"
    L"2. Wat u met Varnelo maakt, blijft van u. Orvik Software maakt geen aanspraak op uw partituren, afdrukken of "
    L"opnamen.\r\n\r\n"
    L"3. U bent er zelf voor verantwoordelijk dat u de muziek en de teksten die u invoert, mag gebruiken en "
    L"verspreiden.\r\n\r\n"
    L"4. Varnelo wordt geleverd zoals het is. Voor zover de wet dat toestaat, geeft Orvik Software geen garantie en is "
    L"het niet aansprakelijk voor schade door het gebruik. Bewaar reservekopieën van uw werk.\r\n\r\n"
    L"5. Voor de onderdelen van anderen die hieronder staan, gelden hun eigen licenties. Deze voorwaarden beperken de "
    L"rechten uit die licenties niet, en evenmin uw wettelijke rechten als consument.";

}  // namespace

std::span<const ComponentNotice> ComponentNotices() {
    return Components;
}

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

std::wstring_view LicenceTerms() {
    return Terms;
}

}  // namespace varnelo
