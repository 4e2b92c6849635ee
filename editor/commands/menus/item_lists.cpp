/*
 * Lays out the nested menus of note symbols as tables that pair commands with their texts.
 * MoreSymbols joins the submenus, with articulations and slides built by helpers of their own. Run
 * takes a first command and a list of texts and gives each next text the next command, so the
 * order of the texts is tied to the order of the Command enum.
 */
#include "editor/commands/menus/item_lists.h"

#include "editor/commands/menus/menu_table.h"

namespace varnelo::submenu {
namespace {

using enum Command;
using namespace menu_table;

// clang-format off
Items ArticulationMenu() {
    // For example, the run from Accent gives its second text the command after Accent and its
    // third the one after that. A text put in the middle would shift all later ones in its run to
    // the wrong command.
    return Menu(L"Articulaties", {
        {NoArticulation, L"Geen"},
        MenuSeparator,
        {Staccato, L"Staccato"},
        {Staccatissimo, L"Staccatissimo"},
        {Fermata, L"Fermate"},
        {OpenNatural, L"Herstellingsteken Open"},
        MenuSeparator,
        Run(Accent, {L"Accent", L"Accent Sterk", L"Tenuto"}),
        MenuSeparator,
        Run(LeftHandPizzicato, {L"Pizzicato Links", L"Pizzicato Snap", L"Pizzicato Nail"}),
        MenuSeparator,
        Run(UpBow, {L"Opstreek", L"Afstreek"}),
    });
}

Items SlideMenu(bool shiftSlide) {
    // The flag changes the title and also decides on the first item. Without it an empty list
    // stands there, which leaves out the separator too, so the menu does not open with one.
    return Menu(shiftSlide ? L"Schuif" : L"Onbepaalde Dia", {
        shiftSlide ? List({{ShiftSlide, L"Shift Slide"}, MenuSeparator}) : Items(),
        Run(SlideInFromAbove, {L"Schuif erboven in", L"Schuif in eronder", L"Schuif uit omhoog", L"Schuif uit omlaag"}),
        MenuSeparator,
        Run(Plop, {L"Plop", L"Scoop", L"Doit", L"Fall"}),
        MenuSeparator,
        Run(WavyPlop, {L"Plop (Golvend)", L"Scoop (Golvend)", L"Doit (Golvend)", L"Fall (Golvend)"}),
    });
}

}  // namespace

std::vector<MenuRecord> MoreSymbols(bool shiftSlide) {
    // The flag reaches only the slide menu; the other submenus are the same either way. The items
    // for "none" stand outside the runs, so their commands need not be next to the others in the
    // enum. In the duration run, the third text, the quarter note, gets the command two after
    // DurationWhole.
    return List({
        Menu(L"Voorteken", {
            {AccidentalNone, L"Geen"},
            MenuSeparator,
            {AccidentalNatural, L"Herstellingst."},
            {AccidentalSharp, L"Kruis"},
            {AccidentalFlat, L"Mol"},
            {AccidentalDoubleSharp, L"Dubbel Kruis"},
            {AccidentalDoubleFlat, L"Dubbel Mol"},
        }),
        Menu(L"Duur", {
            Run(DurationWhole, {L"Hele/Semibreve", L"Halve/Minim", L"Kwartn/Crotchet", L"Achtste noot/Quaver",
                                L"Zestiende noot/Semiquaver", L"Tweeëndertigste/Demisemiquaver",
                                L"Vierenzestigste / hemidemisemiquaver"}),
        }),
        Menu(L"Punten", {{NoDots, L"Geen"}, MenuSeparator, Run(OneDot, {L"Een", L"Twee", L"Drie"})}),
        Menu(L"Voorslag", {
            Run(AddAcciaccatura, {L"Voeg Acciaccatura toe", L"Voeg Appoggiatura toe"}),
            MenuSeparator,
            Run(ConvertToAcciaccatura, {L"Converteer naar Acciaccatura", L"Converteer naar Appoggiatura"}),
        }),
        Menu(L"Arpeggio", {
            {NoArpeggio, L"Geen"},
            MenuSeparator,
            Run(ArpeggioWave, {L"Golf", L"Omhoog Zwaaien", L"Omlaag Zwaaien"}),
        }),
        ArticulationMenu(),
        SlideMenu(shiftSlide),
        Menu(L"Glissando", {
            {NoGlissando, L"Geen"},
            MenuSeparator,
            Run(WavyGlissando, {L"Glissando - Golvend", L"Glissando - Recht", L"Portamento"}),
        }),
        Menu(L"Tremolo", {
            {NoTremolo, L"Geen"},
            MenuSeparator,
            Run(StemTremolo8th, {L"Achtste door stengel", L"16de door stengel", L"32e door stengel", L"64e door stengel",
                                 L"Zoemtoon"}),
            MenuSeparator,
            Run(PairTremolo8th, {L"Achtste tussen noten", L"16e tussen noten", L"32e tussen noten", L"64e tussen noten"}),
        }),
    });
}
// clang-format on

}  // namespace varnelo::submenu
