/*
 * Gathers the templates that the wizard offers and loads the one that is chosen. The catalogues
 * come from three sources: a fixed list, the index file and a folder of examples. Each entry
 * carries either a built-in id or a path, and LoadTemplate picks the way to load it by that alone.
 */
#include "editor/dialogs/new_score/template_catalogue.h"

#include "score/format/score_file.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/core/xml.h"

namespace varnelo {
namespace {

TemplateCatalogue BlankCatalogue() {
    using enum BuiltInTemplateId;
    std::vector<TemplateEntry> entries{{L"Lege Hoge Tonen", Treble},
                                       {L"Lege Tabulatuur", Tablature},
                                       {L"Lege 5-String Tabulatuur", FiveStringTablature},
                                       {L"Lege Drumkit", DrumKit}};
    // Added in steps so that the snare drum, when it is on, stands before the numbered score.
    if (IsFeatureOn(Feature::Tmpltsnare)) entries.push_back({L"Lege Snaardrum", SnareDrum});
    entries.push_back({L"Lege Genummerde Partituur", Numbered});
    return {L"Leeg", std::move(entries)};
}

bool IsOffered(std::wstring_view catalogueFolder, std::wstring_view file) {
    // Only two files in this one folder depend on a feature; all other templates are offered.
    if (catalogueFolder != L"choral") return true;
    if (file == L"soprano+alto") return IsFeatureOn(Feature::Voicetemplate);
    return file != L"short_score" || IsFeatureOn(Feature::ShortScoreTemplate);
}

std::optional<TemplateEntry> ReadTemplate(const XmlNode& element, const WideString& root,
                                          std::wstring_view catalogueFolder) {
    std::wstring_view folder = catalogueFolder;
    std::wstring_view file = element.GetAttribute(L"link");
    // A link with a slash names its own folder: "duets/first" leads to the file "first" in
    // "duets", whichever catalogue lists it. A link without one stays in the folder of the
    // catalogue, and an empty link gives way to the file name.
    if (file.find(L'/') != std::wstring_view::npos) {
        folder = NextToken(file, L'/');
    } else if (file.empty()) {
        file = element.GetAttribute(L"filename");
    }

    const WideString path = JoinPath(JoinPath(root, folder), file, ScoreExtension);
    if (!FileExists(path) || !IsOffered(catalogueFolder, file)) return std::nullopt;
    const WideString* name = element.FindAttribute(L"uiname");
    // Only a missing name falls back to the title of the file; one that is present but empty is
    // used as it is.
    return TemplateEntry{name ? *name : GetFileTitle(path), path};
}

void AppendIndexedCatalogues(std::vector<TemplateCatalogue>& catalogues) {
    const WideString root = InstalledDataPath(L"templates");
    const XmlDocument index = LoadXmlFile(JoinPath(root, L"index.xml"));
    const XmlNode* list = index.root.FindChild(L"catalogues");
    // Without this list there are still the blank scores and the examples.
    if (!list) return;

    for (const XmlNode& element : list->Children(L"catalogue")) {
        const std::wstring_view folder = element.GetAttribute(L"foldername");
        if (folder.empty() || !FolderExists(JoinPath(root, folder))) continue;
        const std::wstring_view name = element.GetAttribute(L"uiname");
        TemplateCatalogue catalogue{WideString(name.empty() ? folder : name), {}};
        for (const XmlNode& child : element.Children(L"template")) {
            if (auto entry = ReadTemplate(child, root, folder)) catalogue.entries.push_back(std::move(*entry));
        }
        // Added even when none of its templates could be offered, so a catalogue may be empty.
        catalogues.push_back(std::move(catalogue));
    }
}

TemplateCatalogue ExampleCatalogue() {
    TemplateCatalogue examples{L"Voorbeeld", {}};
    for (const FolderEntry& file : ListFolder(InstalledDataPath(L"examples"))) {
        if (file.IsFolder() || !EndsWithNoCase(file.name, ScoreExtension)) continue;
        const WideString title = file.name.substr(0, file.name.size() - ScoreExtension.size());
        // A file whose name is nothing but the extension keeps its full name, so that its caption
        // is not blank.
        examples.entries.push_back({title.empty() ? file.name : title, file.path});
    }
    return examples;
}

}  // namespace

std::vector<TemplateCatalogue> ListTemplateCatalogues() {
    // The blank scores are always there and always first, so row 0 is valid for whoever needs a
    // fallback.
    std::vector catalogues{BlankCatalogue()};
    AppendIndexedCatalogues(catalogues);
    catalogues.push_back(ExampleCatalogue());
    return catalogues;
}

bool LoadTemplate(const TemplateSource& source, Score& score) {
    if (const auto* path = std::get_if<WideString>(&source)) return LoadScoreTemplate(score, *path);
    return CreateBuiltInTemplateScore(std::get<BuiltInTemplateId>(source), score);
}

}  // namespace varnelo
