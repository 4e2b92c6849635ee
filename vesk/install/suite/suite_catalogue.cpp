#include "vesk/install/suite_catalogue.h"

#include "vesk/core/strings.h"

namespace vesk {
namespace {

constexpr SuiteProduct Products[] = {
    {OwnSuiteKey, L"Varnelo Dovevirorazedozerivid", L"varnelosetup", L"viruruzi", 0,
     L"Muzieknotatie bewerkingssoftware met een intuïtieve interface voor het werken met muzieknotatie, bladmuziek "
     L"maken en schikken van muzikale composities."},
    {L"Sonvale", L"Sonvale Audiobewerking", L"svsetup", L"sonvale", 10,
     L"Neem geluid op, knip, plak en bewerk het, en pas effecten toe op muziek en gesproken tekst.", true,
     L"Sonvale Audio-editor"},
    {L"Trackmere", L"Trackmere Multitrack", L"trackmerepsetup", L"+trackmere", 8,
     L"Meng en neem meerdere sporen op, speel MIDI-bestanden af en mix ze tot een eigen opname.", true,
     L"Trackmere Multitrack Mixer"},
    {L"Convira", L"Convira Audioconverter", L"convirapsetup", L"convira", 6,
     L"Converteer geluidsbestanden tussen alle gangbare formaten, ook vele bestanden tegelijk."},
    {L"Beatmark", L"Beatmark Metronoom", L"bmsetup", L"beatmark", 0,
     L"Een metronoom voor de computer met instelbaar tempo, maatsoort en accenten."},
    {L"Tunewell", L"Tunewell Stemapparaat", L"twsetup", L"+tunewell", 0,
     L"Stem gitaar, viool en andere instrumenten met de microfoon van de computer."},
    {L"Notewise", L"Notewise Transcriptie", L"notewisesetup", L"notewise", 0,
     L"Zet opgenomen muziek om in noten door de melodie te herkennen."},
    {L"Discwright", L"Discwright Disc Branden", L"discwrightsetup", L"discwright", 4,
     L"Brand audio-cd's, gegevensdiscs en schijfkopieën."},
};

constexpr SuiteTask Tasks[] = {
    {L"Populair", L"Sonvale", L"Bewerk een geluidsopname"},
    {L"Populair", L"Convira", L"Converteer geluidsbestanden"},
    {L"Populair", L"Discwright", L"Brand een audio-cd"},
    {L"Audio", OwnSuiteKey, L"Schrijf muzieknotaties"},
    {L"Audio", L"Sonvale", L"Neem geluid op"},
    {L"Audio", L"Sonvale", L"Verwijder ruis uit een opname"},
    {L"Audio", L"Trackmere", L"Mix meerdere sporen"},
    {L"Audio", L"Beatmark", L"Oefen met een metronoom"},
    {L"Audio", L"Tunewell", L"Stem uw instrument"},
    {L"Audio", L"Notewise", L"Zet een opname om in noten"},
    {L"Converters", L"Convira", L"Converteer naar MP3"},
    {L"Converters", L"Convira", L"Converteer vele bestanden tegelijk"},
    {L"Hulpprogramma's", L"Discwright", L"Maak een schijfkopie"},
};

constexpr SuiteFileType FileTypes[] = {
    {OwnSuiteKey, L"vnl"},
    {L"Sonvale", L"svproj"},
    {L"Trackmere", L"tmproj"},
    {L"Discwright", L"dwproj", true},
};

constexpr SuiteShellVerb Verbs[] = {
    {L"Bewerk geluidsbestanden met Sonvale", L"Sonvale", L"Orvikeditsound",
     L"aac aif aiff au caf flac m4a mp3 oga ogg voc vox wav wma", 1.0F},
    {L"Converteer geluidsbestanden met Convira", L"Convira", L"Orvikconvertsound",
     L"aac aif aiff ape au caf ds2 dss flac gsm m4a mp3 oga ogg shn voc vox wav wma", 0.9F},
    {L"Branden met Discwright", L"Discwright", L"Orvikburn", L"iso", 1.0F},
};

constexpr SuiteShortcut Shortcuts[] = {
    {L"Sonvale", L"Audiobewerkingssoftware"},
    {L"Convira", L"Audiobestandconverter"},
    {L"Discwright", L"Discwright CD, DVD of Blu-Ray"},
    {L"Trackmere", L"Multitrack Opnamesoftware"},
};

const SuiteProduct* Find(std::span<const SuiteProduct> products, std::wstring_view key, bool exactly) {
    for (const SuiteProduct& product : products) {
        if (exactly ? product.key == key : EqualsNoCase(product.key, key)) {
            return &product;
        }
    }
    return nullptr;
}

}  // namespace

const SuiteProduct* SuiteCatalogue::FindProduct(std::wstring_view key) const {
    return Find(products, key, false);
}

const SuiteProduct* SuiteCatalogue::FindProductExactly(std::wstring_view key) const {
    return Find(products, key, true);
}

SuiteCatalogue BuiltInSuiteCatalogue() {
    return {Products, Tasks, FileTypes, Verbs, Shortcuts};
}

const SuiteCatalogue& CurrentSuiteCatalogue() {
    static const SuiteCatalogue builtIn = BuiltInSuiteCatalogue();
    const SuiteCatalogue* overridden = ScopedSuiteCatalogue::Current();
    return overridden ? *overridden : builtIn;
}

}  // namespace vesk
