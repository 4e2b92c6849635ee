#include "vesk/install/suite_catalogue.h"

#include "vesk/core/strings.h"

namespace vesk {
namespace {

/// A program that the launcher offers but that no file or shortcut of the shell asks to install.
constexpr SuiteProduct LauncherOnly(SuiteProduct product) {
    product.installsOnDemand = false;
    return product;
}

constexpr SuiteProduct Products[] = {
    {OwnSuiteKey, L"Varnelo Dovevirorazedozerivid", L"varnelosetup", L"viruruzi", 0,
     L"Muzieknotatie bewerkingssoftware met een intuïtieve interface voor het werken met muzieknotatie, bladmuziek "
     L"maken en schikken van muzikale composities."},
    {L"Sonvale", L"Sonvale Audiobewerking", L"svsetup", L"sonvale", 10,
     L"Neem geluid op, knip, plak en bewerk het, en pas effecten toe op muziek en gesproken tekst.", true,
     L"Sonvale Audio-editor"},
    {L"Trackmere", L"Trackmere Multitrack", L"trackmerepsetup", L"trackmere", 8,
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
    {L"Groovera", L"Groovera Plaatomzetter", L"grooverasetup", L"groovera", 0,
     L"Zet grammofoonplaten en cassettebandjes om naar een cd of naar geluidsbestanden.", true,
     L"Groovera Plaat- en Cassetteomzetter"},
    {L"Recwell", L"Recwell Geluidsrecorder", L"recwellsetup", L"recwell", 0,
     L"Neem geluid op van de microfoon, de lijningang of wat de computer afspeelt.", true, L"Recwell Audiorecorder"},
    {L"Roomcraft", L"Roomcraft Woningontwerp", L"roomcraftsetup", L"+roomcraft", 0,
     L"Ontwerp een huis, een kamer of een tuin en bekijk het ontwerp in 3D.", true, L"Roomcraft Woningontwerp"},
    {L"Pagewright", L"Pagewright PDF-editor", L"pagewrightsetup", L"+pagewright", 0,
     L"Bewerk, voeg samen en onderteken PDF-documenten.", true, L"Pagewright PDF-editor"},
    {L"Framewell", L"Framewell Videobewerking", L"framewellsetup", L"framewell", 0,
     L"Knip, monteer en voorzie video's van overgangen, tekst en muziek."},
    {L"Vidira", L"Vidira Videoconverter", L"vidirasetup", L"vidira", 0,
     L"Converteer video's naar elk gangbaar formaat en voor elk apparaat."},
    {L"Photowright", L"Photowright Fotobewerking", L"photowrightsetup", L"photowright", 0,
     L"Bewerk, verbeter en retoucheer foto's."},
    {L"Pixira", L"Pixira Afbeeldingconverter", L"pixirasetup", L"pixira", 0,
     L"Converteer afbeeldingen tussen formaten en pas hun grootte aan, ook vele tegelijk."},
    {L"Slidemere", L"Slidemere Diavoorstelling", L"slidemeresetup", L"slidemere", 0,
     L"Maak van uw foto's een diavoorstelling met muziek en overgangen."},
    {L"Docira", L"Docira Documentconverter", L"docirasetup", L"docira", 0,
     L"Converteer documenten tussen PDF, Word, tekst en andere formaten."},
    {L"Zipwell", L"Zipwell Archiefuitpakker", L"zipwellsetup", L"zipwell", 0,
     L"Pak zip-, rar-, 7z- en andere archieven uit."},
    {L"Dictawell", L"Dictawell Dicteersoftware", L"dictawellsetup", L"dictawell", 0,
     L"Spreek teksten in en speel dicteeropnamen af om ze uit te typen."},
    {L"Mixwell", L"Mixwell DJ-mixer", L"mixwellsetup", L"mixwell", 0,
     L"Mix nummers live in elkaar over, met tempo- en toonhoogteaanpassing."},
    {L"Podwright", L"Podwright Podcastsoftware", L"podwrightsetup", L"podwright", 0,
     L"Neem podcasts op, bewerk ze en publiceer ze."},
    {L"Karaokera", L"Karaokera Karaokespeler", L"karaokerasetup", L"karaokera", 0,
     L"Speel karaokebestanden af en haal de zangstem uit gewone nummers."},
    {L"Chordmere", L"Chordmere Akkoordenboek", L"chordmeresetup", L"chordmere", 0,
     L"Zoek akkoorden op voor gitaar, ukelele en piano en hoor hoe ze klinken."},
    {L"Loopwell", L"Loopwell Loopstation", L"loopwellsetup", L"loopwell", 0,
     L"Bouw nummers op uit lussen die u opneemt en over elkaar legt."},
    {L"Voxira", L"Voxira Stemvervormer", L"voxirasetup", L"voxira", 0,
     L"Verander uw stem live of in opnamen met vele effecten."},
    {L"Ringwright", L"Ringwright Beltoonmaker", L"ringwrightsetup", L"ringwright", 0,
     L"Maak beltonen van elk stuk muziek en zet ze op de telefoon."},
    {L"Tagwell", L"Tagwell Muziekbibliotheek", L"tagwellsetup", L"tagwell", 0,
     L"Orden uw muziek en vul titels, artiesten en hoezen aan."},
    {L"Streamira", L"Streamira Schermopname", L"streamirasetup", L"streamira", 0,
     L"Neem het scherm op met geluid, voor uitleg en demonstraties."},
    {L"Backwright", L"Backwright Back-up", L"backwrightsetup", L"backwright", 0,
     L"Maak automatisch reservekopieën van uw bestanden."},
    {L"Fontira", L"Fontira Lettertypebeheer", L"fontirasetup", L"fontira", 0,
     L"Bekijk, installeer en orden lettertypen."},
    {L"Lyrawell", L"Lyrawell Songteksten", L"lyrawellsetup", L"lyrawell", 0,
     L"Schrijf songteksten met rijmwoorden, lettergrepen en akkoorden erbij."},
    {L"Bandmere", L"Bandmere Oefenband", L"bandmeresetup", L"bandmere", 0,
     L"Oefen met een begeleidingsband in elke stijl, toonsoort en elk tempo."},
    {L"Radiowright", L"Radiowright Internetradio", L"radiowrightsetup", L"radiowright", 0,
     L"Luister naar en neem op van duizenden radiozenders op internet."},
    // Found only through the launcher: no file type or shortcut of the shell asks for these.
    LauncherOnly({L"Scribira", L"Scribira Uittypen", L"scribirasetup", L"scribira", 0,
                  L"Typ dicteeropnamen uit en bedien het afspelen met sneltoetsen of een voetpedaal."}),
    LauncherOnly({L"Dictamere", L"Dictamere Dicteerbeheer", L"dictameresetup", L"dictamere", 0,
                  L"Ontvang, orden en verstuur dicteeropnamen tussen auteurs en typisten."}),
    LauncherOnly({L"Invoira", L"Invoira Facturatie", L"invoirasetup", L"+invoira", 0,
                  L"Maak offertes en facturen en houd bij welke klanten hebben betaald."}),
    LauncherOnly({L"Stockwell", L"Stockwell Voorraadbeheer", L"stockwellsetup", L"stockwell", 0,
                  L"Houd de voorraad, bestellingen en leveranciers van uw bedrijf bij."}),
    LauncherOnly({L"Ledgera", L"Ledgera Boekhouding", L"ledgerasetup", L"+ledgera", 0,
                  L"Eenvoudige boekhouding voor kleine bedrijven, met btw-aangifte en overzichten."}),
    LauncherOnly({L"Timewright", L"Timewright Urenregistratie", L"timewrightsetup", L"timewright", 0,
                  L"Registreer de uren die u aan projecten werkt en maak er facturen van."}),
    LauncherOnly({L"Drawmere", L"Drawmere Tekenprogramma", L"drawmeresetup", L"drawmere", 0,
                  L"Teken en schilder met penselen, lagen en vormen."}),
    LauncherOnly({L"Logowright", L"Logowright Logo-ontwerp", L"logowrightsetup", L"logowright", 0,
                  L"Ontwerp een logo uit sjablonen, vormen en lettertypen."}),
    LauncherOnly({L"Iconira", L"Iconira Pictogrammen", L"iconirasetup", L"iconira", 0,
                  L"Maak en bewerk pictogrammen en cursors in elke grootte."}),
    LauncherOnly({L"Clipwell", L"Clipwell Videoknipper", L"clipwellsetup", L"clipwell", 0,
                  L"Knip stukken uit een video zonder hem opnieuw te coderen."}),
    LauncherOnly({L"Dubira", L"Dubira Ondertiteling", L"dubirasetup", L"dubira", 0,
                  L"Maak ondertitels, zet ze op de juiste tijd en brand ze in een video."}),
    LauncherOnly({L"Camwright", L"Camwright Webcamrecorder", L"camwrightsetup", L"camwright", 0,
                  L"Neem video op met de webcam, ook met bewegingsdetectie."}),
    LauncherOnly({L"Cleanwell", L"Cleanwell Schijfopruimer", L"cleanwellsetup", L"cleanwell", 0,
                  L"Vind en verwijder tijdelijke en dubbele bestanden die ruimte innemen."}),
    LauncherOnly({L"Findira", L"Findira Bestandszoeker", L"findirasetup", L"findira", 0,
                  L"Zoek bestanden op naam, inhoud, grootte en datum op al uw schijven."}),
    LauncherOnly({L"Syncmere", L"Syncmere Mapsynchronisatie", L"syncmeresetup", L"syncmere", 0,
                  L"Houd mappen op twee plaatsen gelijk, ook op een netwerk of een USB-stick."}),
    LauncherOnly({L"Ebookira", L"Ebookira E-bookconverter", L"ebookirasetup", L"ebookira", 0,
                  L"Converteer e-books tussen EPUB, PDF en andere formaten."}),
};

// In the order of the launcher's tabs. Three rows name programs that the catalogue does not hold any more; they are
// passed over.
constexpr SuiteTask Tasks[] = {
    {L"Populair", L"Sonvale", L"Bewerk een geluidsopname"},
    {L"Populair", L"Convira", L"Converteer geluidsbestanden"},
    {L"Populair", L"Discwright", L"Brand een audio-cd"},
    {L"Populair", L"Framewell", L"Monteer een video"},
    {L"Populair", L"Photowright", L"Bewerk een foto"},
    {L"Populair", L"Dictawell", L"Dicteer een brief"},
    {L"Populair", L"Invoira", L"Maak een factuur"},
    {L"Populair", L"Zipwell", L"Pak een archief uit"},
    {L"Populair", L"Vidira", L"Converteer een video"},
    {L"Populair", L"Trackmere", L"Mix meerdere sporen"},
    {L"Audio", OwnSuiteKey, L"Schrijf muzieknotaties"},
    {L"Audio", L"Sonvale", L"Neem geluid op"},
    {L"Audio", L"Sonvale", L"Verwijder ruis uit een opname"},
    {L"Audio", L"Trackmere", L"Mix meerdere sporen"},
    {L"Audio", L"Beatmark", L"Oefen met een metronoom"},
    {L"Audio", L"Tunewell", L"Stem uw instrument"},
    {L"Audio", L"Notewise", L"Zet een opname om in noten"},
    {L"Audio", L"Groovera", L"Zet grammofoonplaten om naar cd"},
    {L"Audio", L"Recwell", L"Neem op wat de computer afspeelt"},
    {L"Audio", L"Mixwell", L"Mix nummers live in elkaar over"},
    {L"Audio", L"Podwright", L"Neem een podcast op"},
    {L"Audio", L"Karaokera", L"Zing mee met uw eigen nummers"},
    {L"Audio", L"Chordmere", L"Zoek gitaarakkoorden op"},
    {L"Audio", L"Loopwell", L"Bouw een nummer op uit lussen"},
    {L"Audio", L"Voxira", L"Vervorm uw stem"},
    {L"Audio", L"Ringwright", L"Maak een beltoon"},
    {L"Audio", L"Tagwell", L"Orden uw muziekbibliotheek"},
    {L"Audio", L"Lyrawell", L"Schrijf een songtekst"},
    {L"Audio", L"Bandmere", L"Oefen met een begeleidingsband"},
    {L"Audio", L"Radiowright", L"Luister naar internetradio"},
    {L"Audio", L"Convira", L"Haal het geluid uit een video"},
    {L"Audio", L"Discwright", L"Brand een mp3-cd"},
    {L"Audio", L"Sonvale", L"Voeg effecten toe aan een opname"},
    {L"Audio", L"Trackmere", L"Speel MIDI-bestanden af"},
    {L"Audio", L"Samplora", L"Maak uw eigen samples"},
    {L"Audio", L"Beatmark", L"Oefen een ritme in een andere maatsoort"},
    {L"Dictaat", L"Dictawell", L"Spreek een tekst in"},
    {L"Dictaat", L"Scribira", L"Typ een dicteeropname uit"},
    {L"Dictaat", L"Dictamere", L"Stuur dicteeropnamen naar een typist"},
    {L"Dictaat", L"Scribira", L"Bedien het afspelen met een voetpedaal"},
    {L"Dictaat", L"Convira", L"Converteer dicteerbestanden"},
    {L"Bedrijfs", L"Invoira", L"Maak een factuur"},
    {L"Bedrijfs", L"Invoira", L"Houd betalingen van klanten bij"},
    {L"Bedrijfs", L"Stockwell", L"Beheer uw voorraad"},
    {L"Bedrijfs", L"Ledgera", L"Doe de boekhouding van uw bedrijf"},
    {L"Bedrijfs", L"Timewright", L"Registreer gewerkte uren"},
    {L"Bedrijfs", L"Pagewright", L"Onderteken een PDF-document"},
    {L"Bedrijfs", L"Docira", L"Converteer een document naar PDF"},
    {L"Bedrijfs", L"Mailora", L"Verstuur een nieuwsbrief"},
    {L"Video", L"Framewell", L"Monteer een video"},
    {L"Video", L"Framewell", L"Voeg muziek toe aan een video"},
    {L"Video", L"Vidira", L"Converteer een video voor uw telefoon"},
    {L"Video", L"Clipwell", L"Knip een stuk uit een video"},
    {L"Video", L"Dubira", L"Voeg ondertitels toe"},
    {L"Video", L"Camwright", L"Neem op met de webcam"},
    {L"Video", L"Streamira", L"Neem het scherm op"},
    {L"Video", L"Slidemere", L"Maak een diavoorstelling"},
    {L"Grafisch", L"Photowright", L"Bewerk een foto"},
    {L"Grafisch", L"Photowright", L"Verwijder rode ogen"},
    {L"Grafisch", L"Pixira", L"Verklein vele foto's tegelijk"},
    {L"Grafisch", L"Drawmere", L"Maak een tekening"},
    {L"Grafisch", L"Logowright", L"Ontwerp een logo"},
    {L"Grafisch", L"Iconira", L"Maak pictogrammen"},
    {L"Grafisch", L"Roomcraft", L"Ontwerp een kamer in 3D"},
    {L"Grafisch", L"Fontira", L"Orden uw lettertypen"},
    {L"Grafisch", L"Slidemere", L"Maak een fotoalbum met muziek"},
    {L"Hulpprogramma's", L"Discwright", L"Maak een schijfkopie"},
    {L"Hulpprogramma's", L"Zipwell", L"Pak een archief uit"},
    {L"Hulpprogramma's", L"Backwright", L"Maak een reservekopie"},
    {L"Hulpprogramma's", L"Cleanwell", L"Ruim de schijf op"},
    {L"Hulpprogramma's", L"Findira", L"Zoek bestanden"},
    {L"Hulpprogramma's", L"Syncmere", L"Houd twee mappen gelijk"},
    {L"Hulpprogramma's", L"Pagewright", L"Voeg PDF-documenten samen"},
    {L"Hulpprogramma's", L"Tagwell", L"Zoek dubbele nummers"},
    {L"Hulpprogramma's", L"Passora", L"Bewaar uw wachtwoorden"},
    {L"Converters", L"Convira", L"Converteer naar MP3"},
    {L"Converters", L"Convira", L"Converteer vele bestanden tegelijk"},
    {L"Converters", L"Vidira", L"Converteer video naar MP4"},
    {L"Converters", L"Pixira", L"Converteer afbeeldingen"},
    {L"Converters", L"Docira", L"Converteer documenten"},
    {L"Converters", L"Ebookira", L"Converteer e-books"},
};

constexpr SuiteFileType FileTypes[] = {
    {OwnSuiteKey, L"vnl"},       {L"Trackmere", L"tmproj"},
    {L"Sonvale", L"svproj"},     {L"Discwright", L"dwproj", true},
    {L"Framewell", L"fwproj"},   {L"Framewell", L"fwclip"},
    {L"Framewell", L"fwtpl"},    {L"Slidemere", L"smshow"},
    {L"Roomcraft", L"rcdesign"}, {L"Notewise", L"nwtrans"},
    {L"Beatmark", L"bmbeat"},    {L"Groovera", L"grproj"},
    {L"Recwell", L"rwrec"},      {L"Photowright", L"pwphoto"},
    {L"Convira", L"cvjob"},
};

constexpr SuiteShellVerb Verbs[] = {
    {L"Bewerk geluidsbestanden met Sonvale", L"Sonvale", L"Orvikeditsound",
     L"aac aif aiff au caf flac m4a mp3 oga ogg voc vox wav wma"},
    {L"Converteer geluidsbestanden met Convira", L"Convira", L"Orvikconvertsound",
     L"aac aif aiff ape au caf ds2 dss flac gsm m4a mp3 oga ogg shn voc vox wav wma"},
    {L"Branden met Discwright", L"Discwright", L"Orvikburn", L"iso"},
    {L"Bewerk video met Framewell", L"Framewell", L"Orvikeditvideo", L"avi flv m4v mkv mov mp4 mpeg mpg webm wmv"},
    {L"Converteer video met Vidira", L"Vidira", L"Orvikconvertvideo",
     L"3gp asf avi flv m4v mkv mov mp4 mpeg mpg mts vob webm wmv"},
    {L"Converteer afbeeldingen met Pixira", L"Pixira", L"Orvikconvertimage",
     L"bmp gif jpeg jpg png psd tga tif tiff webp"},
    {L"Maak een diavoorstelling met Slidemere", L"Slidemere", L"Orvikslideshow", L"bmp gif jpeg jpg png tif tiff"},
    {L"Converteer documenten met Docira", L"Docira", L"Orvikconvertdoc", L"csv doc docx pdf pptx rtf txt xls xlsx"},
    {L"Uitpakken met Zipwell", L"Zipwell", L"Orvikextract", L"7z bz2 cab gz rar tar tgz zip"},
    {L"Bewerk foto's met Photowright", L"Photowright", L"Orvikeditphoto", L"bmp gif jpeg jpg png tga tif tiff"},
};

constexpr SuiteMenuExtensions MenuExtensions[] = {
    {L"Orvikeditsound", L"aac,aif,aiff,au,caf,flac,m4a,mp3,oga,ogg,voc,vox,wav,wma", 1.0F},
    {L"Orvikconvertsound", L"aac,aif,aiff,ape,au,caf,ds2,dss,flac,gsm,m4a,mp3,oga,ogg,shn,voc,vox,wav,wma", 0.9F},
    {L"Orvikburn", L"iso", 1.0F},
    {L"Orvikeditvideo", L"avi,flv,m4v,mkv,mov,mp4,mpeg,mpg,webm,wmv", 1.0F},
    {L"Orvikconvertvideo", L"3gp,asf,avi,flv,m4v,mkv,mov,mp4,mpeg,mpg,mts,vob,webm,wmv", 0.9F},
    {L"Orvikeditphoto", L"bmp,jpeg,jpg,png,tif,tiff", 1.0F},
    {L"Orvikeditphoto", L"gif,tga", 0.7F},
    {L"Orvikconvertimage", L"bmp,gif,jpeg,jpg,png,psd,tga,tif,tiff,webp", 0.9F},
    {L"Orvikslideshow", L"bmp,gif,jpeg,jpg,png,tif,tiff", 0.8F},
    {L"Orvikconvertdoc", L"csv,doc,docx,pdf,pptx,rtf,txt,xls,xlsx", 0.9F},
    {L"Orvikextract", L"7z,bz2,cab,gz,rar,tar,tgz,zip", 1.0F},
};

constexpr SuiteShortcut Shortcuts[] = {
    {L"Sonvale", L"Audiobewerkingssoftware"},
    {L"Convira", L"Audiobestandconverter"},
    {L"Discwright", L"Discwright CD, DVD of Blu-Ray"},
    {L"Trackmere", L"Multitrack Opnamesoftware"},
    {L"Beatmark", L"Metronoomsoftware"},
    {L"Tunewell", L"Stemapparaatsoftware"},
    {L"Notewise", L"Muziektranscriptiesoftware"},
    {L"Groovera", L"Plaat- en Cassetteomzetter"},
    {L"Recwell", L"Geluidsopnamesoftware"},
    {L"Roomcraft", L"Woningontwerpsoftware"},
    {L"Pagewright", L"PDF-bewerkingssoftware"},
    {L"Framewell", L"Videobewerkingssoftware"},
    {L"Vidira", L"Videobestandconverter"},
    {L"Photowright", L"Fotobewerkingssoftware"},
    {L"Pixira", L"Afbeeldingconverter"},
    {L"Slidemere", L"Diavoorstellingsoftware"},
    {L"Docira", L"Documentconverter"},
    {L"Zipwell", L"Archiefuitpakker"},
    {L"Dictawell", L"Dicteersoftware"},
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
    return {Products, Tasks, FileTypes, Verbs, Shortcuts, MenuExtensions};
}

const SuiteCatalogue& CurrentSuiteCatalogue() {
    static const SuiteCatalogue builtIn = BuiltInSuiteCatalogue();
    const SuiteCatalogue* overridden = ScopedSuiteCatalogue::Current();
    return overridden ? *overridden : builtIn;
}

}  // namespace vesk
