#include <algorithm>
#include <array>

#include "text_position.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/core/number_text.h"
#include "vesk/core/xml.h"

namespace vesk {
namespace {

constexpr int MaxDepth = 256;
constexpr size_t MaxReferenceLength = 23;
constexpr size_t CancelCheckInterval = 16384;  // Characters.
constexpr uint64_t MemoryPerFileByte = 20;

constexpr std::wstring_view CommentName = L"!--";
constexpr std::wstring_view DoctypeName = L"!DOCTYPE";
constexpr std::wstring_view DeclarationName = L"?xml";

constexpr wchar_t UnterminatedElement[] =
    L"(EOF) Element <%s> should be terminated with </%s>. Check you have terminated your element properly.";
constexpr wchar_t WrongEndTag[] =
    L"Element <%s> should be terminated with </%s>, was with %s. Check you have terminated your element properly.";
constexpr wchar_t UnterminatedReference[] =
    L"Tekenreeksen die beginnen met een en-teken (&) moeten eindigen met een punt-komma (;). Vervang de '?&'? door "
    L"'&amp;' of voeg een ';' toe aan het eind van de besturingsreeks.";

constexpr std::pair<std::wstring_view, wchar_t> Entities[] = {
    {L"amp", L'&'}, {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"apos", L'\''}};

constexpr bool IsLineBreak(wchar_t unit) {
    return unit == L'\r' || unit == L'\n';
}

constexpr bool IsQuote(wchar_t unit) {
    return unit == L'"' || unit == L'\'';
}

constexpr bool EndsName(wchar_t unit) {
    return unit <= L' ' || unit == L'/' || unit == L'=' || unit == L'>';
}

std::wstring_view WithoutOuterControls(std::wstring_view text) {
    while (!text.empty() && text.front() < L' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() < L' ') {
        text.remove_suffix(1);
    }
    return text;
}

char32_t ReferencedCharacter(std::wstring_view reference) {
    if (reference.starts_with(L"#x")) {
        return ParseHex(reference.substr(2));
    }
    if (reference.starts_with(L'#')) {
        return static_cast<char32_t>(ParseInt(reference.substr(1)));
    }
    const auto entity = std::ranges::find(Entities, reference, [](const auto& row) { return row.first; });
    return entity == std::end(Entities) ? L'&' : entity->second;
}

/// Every line break becomes one LF.
WideString WithLineFeeds(std::wstring_view text) {
    WideString result;
    result.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        const bool isPairedReturn = text[index] == L'\r' && index + 1 < text.size() && text[index + 1] == L'\n';
        if (!isPairedReturn) result += text[index] == L'\r' ? L'\n' : text[index];
    }
    return result;
}

XmlNode TextNode(WideString text, bool preserveSpace) {
    XmlNode node;
    node.text = std::move(text);
    node.preserveSpace = preserveSpace;
    return node;
}

class XmlParser {
public:
    XmlParser(std::wstring_view text, TaskContext& task)
        : text_(text.substr(0, text.find(L'\0'))), rest_(text_), task_(task) {}

    XmlDocument Parse() {
        ReadContent(document_.root, 0);
        return std::move(document_);
    }

private:
    size_t Position() const { return text_.size() - rest_.size(); }

    template <class... Arguments>
    void Report(std::wstring_view format, const Arguments&... arguments) {
        if (document_.error.empty() && document_.result == TaskResult::Done) {
            const TextPosition at = TextPosition::After(text_.substr(0, Position()));
            document_.error = Format(L"Ln %d, Col %d: %s", at.line, at.column + 1, Format(format, arguments...));
        }
    }

    std::wstring_view Take(size_t count) {
        const std::wstring_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

    template <class Predicate>
    std::wstring_view TakeUntil(Predicate stops) {
        return Take(std::find_if(rest_.begin(), rest_.end(), stops) - rest_.begin());
    }

    bool Accept(std::wstring_view expected) { return rest_.starts_with(expected) && !Take(expected.size()).empty(); }

    void SkipBlanks() { rest_ = TrimStart(rest_); }

    void CheckCancellation() {
        if (Position() < nextCancelCheck_) {
            return;
        }
        nextCancelCheck_ = Position() + CancelCheckInterval;
        if (task_.IsCancelled()) {
            document_.result = TaskResult::Cancelled;
            Take(rest_.size());
        }
    }

    /// Appends characters up to the first that stops, decoding references and making every line break one LF.
    template <class Predicate>
    void ReadCharacters(WideString& target, Predicate stops) {
        while (true) {
            target += TakeUntil([&](wchar_t unit) { return stops(unit) || unit == L'&' || IsLineBreak(unit); });
            if (rest_.empty() || stops(rest_.front())) {
                return;
            }
            if (Accept(L"&")) {
                ReadReference(target);
            } else {
                NextLine(rest_);
                target += L'\n';
            }
        }
    }

    void ReadReference(WideString& target) {
        const size_t length = rest_.substr(0, MaxReferenceLength + 1).find_first_of(L";<\r\n");
        if (length == rest_.npos || rest_[length] != L';') {
            Report(UnterminatedReference);
            return;
        }
        if (const char32_t character = ReferencedCharacter(Trim(Take(length)))) {
            AppendCodePoint(target, character);
        }
        Take(1);
    }

    /// Outside the document's elements only markup counts, so blanks there are passed over unread.
    void ReadText(bool preserveSpace, bool atTopLevel) {
        if (atTopLevel) SkipBlanks();
        WideString characters;
        ReadCharacters(characters, [](wchar_t unit) { return unit == L'<'; });
        if (!preserveSpace) {
            // In place: the text may be as large as the document.
            const std::wstring_view kept = WithoutOuterControls(characters);
            characters.resize(static_cast<size_t>(kept.data() - characters.data()) + kept.size());
            characters.erase(0, static_cast<size_t>(kept.data() - characters.data()));
        }
        if (!characters.empty()) openChildren_.push_back(TextNode(std::move(characters), preserveSpace));
    }

    void ReadContent(XmlNode& parent, int depth) {
        const size_t firstChild = openChildren_.size();
        do {
            CheckCancellation();
            ReadText(parent.preserveSpace, depth == 0);
        } while (ReadMarkup(parent, depth));
        const auto children = openChildren_.begin() + static_cast<ptrdiff_t>(firstChild);
        parent.children.assign(std::move_iterator(children), std::move_iterator(openChildren_.end()));
        openChildren_.erase(children, openChildren_.end());
    }

    /// False when the parent's content has ended.
    bool ReadMarkup(const XmlNode& parent, int depth) {
        if (!Accept(L"<")) {
            if (!parent.name.empty()) {
                Report(UnterminatedElement, parent.name, parent.name);
            }
            return false;
        }
        if (Accept(L"/")) {
            ReadEndTag(parent);
            return false;
        }
        XmlNode node;
        node.name = ReadNodeName();
        node.preserveSpace = parent.preserveSpace;
        if (node.name.empty()) {
            Take(1);
            Report(L"Misplaatste < zonder naam. Gebruik &lt; in plaats van < als het geschikt is.");
            return false;
        }
        ReadNode(node, depth + 1);
        openChildren_.push_back(std::move(node));
        return true;
    }

    std::wstring_view ReadNodeName() {
        // Content may follow these markers without a space.
        if (rest_.starts_with(L'!')) {
            for (const std::wstring_view marker : {CommentName, DoctypeName, XmlNode::CdataName}) {
                if (Accept(marker)) {
                    return marker;
                }
            }
        }
        return TakeUntil(EndsName);
    }

    void ReadEndTag(const XmlNode& parent) {
        const std::wstring_view name = TakeUntil(EndsName);
        NextToken(rest_, L'>');
        if (parent.name.empty()) {
            Report(L"Misplaced </%s> which does not match a <%s>.", name, name);
        } else if (name != parent.name) {
            Report(WrongEndTag, parent.name, parent.name, name);
        }
    }

    void ReadNode(XmlNode& node, int depth) {
        if (depth > MaxDepth) {
            Report(L"Elementen zijn te diep genest.");
            Take(rest_.size());
        } else if (node.name.starts_with(L'!')) {
            ReadDeclaration(node);
        } else if (node.name.starts_with(L'?') && node.name != DeclarationName) {
            ReadInstruction(node);
        } else if (ReadAttributes(node)) {
            ReadContent(node, depth);
        }
    }

    /// Keeps that many characters as they stand, then passes over the terminator. False when the text ends first.
    bool ReadVerbatim(XmlNode& node, size_t length, std::wstring_view terminator) {
        node.children.push_back(TextNode(WithLineFeeds(Take(length)), node.preserveSpace));
        return Accept(terminator);
    }

    size_t DoctypeLength() const {
        size_t end = rest_.find_first_of(L"[>");
        while (end != rest_.npos && rest_[end] == L'[') {
            end = rest_.find_first_of(L"[>", rest_.find(L']', end));
        }
        return end;
    }

    void ReadDeclaration(XmlNode& node) {
        const std::wstring_view terminator = node.name == CommentName          ? L"-->"
                                             : node.name == XmlNode::CdataName ? L"]]>"
                                                                               : L">";
        if (!ReadVerbatim(node, node.name == DoctypeName ? DoctypeLength() : rest_.find(terminator), terminator)) {
            Report(UnterminatedElement, node.name, node.name);
        }
    }

    void ReadInstruction(XmlNode& node) {
        if (node.name.size() > 1 && node.name.ends_with(L'?') && rest_.starts_with(L'>')) {
            node.name.pop_back();
            ReadVerbatim(node, 0, L">");
            return;
        }
        SkipBlanks();
        if (!ReadVerbatim(node, rest_.find(L"?>"), L"?>")) {
            Report(L"(EOF) Geen einde van XML-verwerkingsinstructie");
        }
    }

    /// Reads to the end of the start tag. True when content follows.
    bool ReadAttributes(XmlNode& node) {
        bool isEmpty = node.name == DeclarationName;
        for (SkipBlanks(); !rest_.empty(); SkipBlanks()) {
            if (Accept(L">")) {
                return !isEmpty;
            }
            if (Accept(L"/")) {
                isEmpty = true;
            } else {
                ReadAttribute(node);
            }
        }
        Report(L"Tag <%s> heeft geen afsluitende '>'", node.name);
        return false;
    }

    void ReadAttribute(XmlNode& node) {
        const std::wstring_view name = TakeUntil(EndsName);
        SkipBlanks();
        if (!Accept(L"=")) {
            return;
        }
        SkipBlanks();
        WideString value = ReadAttributeValue();
        if (EqualsNoCase(name, L"xml:space")) {
            node.preserveSpace = true;
        } else {
            node.attributes.insert_or_assign(WideString(name), std::move(value));
        }
    }

    WideString ReadAttributeValue() {
        WideString value;
        if (!rest_.empty() && IsQuote(rest_.front())) {
            const wchar_t quote = Take(1).front();
            ReadCharacters(value, [quote](wchar_t unit) { return unit == quote; });
            Take(1);
        } else {
            ReadCharacters(value, EndsName);
        }
        return value;
    }

    std::wstring_view text_;
    std::wstring_view rest_;
    TaskContext& task_;
    XmlDocument document_;
    size_t nextCancelCheck_ = 0;
    /// The children so far of all open elements, so that each element's own array is allocated once, at its size.
    std::vector<XmlNode> openChildren_;
};

XmlDocument Failure(std::wstring_view format, const WideString& path) {
    return {TaskResult::Failed, Format(format, path), {}};
}

std::optional<WideString> ReadXmlText(const WideString& path) {
    // Windows writes some XML files in UTF-16 without a byte-order mark.
    constexpr std::string_view Utf16Start("<\0", 2);
    BufferedFile file(path);
    std::array<char, Utf16Start.size()> start{};
    if (!file.IsOpen() || file.Read(start.data(), start.size()) != start.size() ||
        std::string_view(start.data(), start.size()) != Utf16Start) {
        file.Close();
        return ReadTextFile(path);
    }
    WideString text(static_cast<size_t>(file.Size() / sizeof(wchar_t)), L'\0');
    file.SeekTo(0);
    return file.Read(text.data(), text.size() * sizeof(wchar_t)) == text.size() * sizeof(wchar_t)
               ? std::optional(std::move(text))
               : std::nullopt;
}

}  // namespace

XmlDocument ParseXmlDocument(std::wstring_view text, TaskContext& task) {
    return XmlParser(text, task).Parse();
}

XmlDocument ParseXmlDocument(std::wstring_view text) {
    PlainTaskContext task;
    return ParseXmlDocument(text, task);
}

XmlDocument LoadXmlFile(const WideString& path, TaskContext& task) {
    constexpr wchar_t NoMemory[] = L"Onvoldoende geheugen om %s te laden";
    if (!FileExists(path)) {
        return Failure(L"Bestand bestaat niet: %s", path);
    }
    if (FileSizeByName(path) >= AvailableMemory() / MemoryPerFileByte) {
        return Failure(NoMemory, path);
    }
    try {
        const auto text = ReadXmlText(path);
        return text ? ParseXmlDocument(*text, task) : Failure(L"Kan xml-bestand niet openen: %s", path);
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return Failure(NoMemory, path);
    }
}

XmlDocument LoadXmlFile(const WideString& path) {
    PlainTaskContext task;
    return LoadXmlFile(path, task);
}

}  // namespace vesk
