#include <algorithm>

#include "text_position.h"
#include "vesk/core/format.h"
#include "vesk/core/json.h"
#include "vesk/core/number_text.h"

namespace vesk {
namespace {

constexpr int MaxDepth = 256;
constexpr size_t UnicodeEscapeDigits = 4;

std::optional<JsonType> ScalarType(std::wstring_view token) {
    if (token.starts_with(L"true") || token.starts_with(L"false")) {
        return JsonType::Boolean;
    }
    if (token.starts_with(L"null")) {
        return JsonType::Null;
    }
    return TryParseDouble(token) ? std::optional(JsonType::Number) : std::nullopt;
}

/// Each step answers false once reading has to stop, with the reason in result_.
class JsonParser {
public:
    JsonParser(std::wstring_view text, TaskContext& task) : text_(text), rest_(text), task_(task) {}

    TaskResult Parse(JsonNode& document) {
        JsonNode top;
        if (!ReadItems(top, 0)) {
            return result_;
        }
        if (top.elements.size() == 1 && top.members.empty()) {
            document = std::move(top.elements.front());
        } else {
            Fail(L"Moet precies één root waarde zijn.");
        }
        return result_;
    }

private:
    bool Fail(std::wstring_view message) {
        const TextPosition at = TextPosition::After(text_.substr(0, text_.size() - rest_.size()));
        task_.ReportError(Format(L"Error near(%d:%d): %s", at.line, at.column, message));
        result_ = TaskResult::Failed;
        return false;
    }

    /// 0 at the end of the text.
    wchar_t Take() {
        const wchar_t unit = rest_.empty() ? L'\0' : rest_.front();
        rest_.remove_prefix(rest_.empty() ? 0 : 1);
        return unit;
    }

    bool AcceptAfterBlanks(wchar_t unit) {
        rest_ = TrimStart(rest_);
        return rest_.starts_with(unit) && Take();
    }

    bool ReadItems(JsonNode& container, int depth) {
        if (depth > MaxDepth) {
            return Fail(L"Waarden zijn te diep genest.");
        }
        StringMap<size_t> memberIndices;
        while (!AcceptAfterBlanks(L'}') && !AcceptAfterBlanks(L']') && !rest_.empty()) {
            if (task_.IsCancelled()) {
                result_ = TaskResult::Cancelled;
                return false;
            }
            JsonNode item;
            if (!ReadValue(item, depth)) {
                return false;
            }
            const bool isName =
                item.type == JsonType::String && (AcceptAfterBlanks(L':') || container.type == JsonType::Object);
            if (!isName) {
                container.elements.push_back(std::move(item));
            } else if (rest_ = TrimStart(rest_); !rest_.empty()) {
                // A repeated name keeps its place and takes the last value.
                const size_t index = memberIndices.try_emplace(item.text, container.members.size()).first->second;
                container.members.resize(memberIndices.size());
                JsonNode& member = container.members[index] = JsonNode();
                member.name = std::move(item.text);
                if (!ReadValue(member, depth)) {
                    return false;
                }
            }
            AcceptAfterBlanks(L',');
        }
        return true;
    }

    bool ReadValue(JsonNode& node, int depth) {
        if (AcceptAfterBlanks(L'"')) {
            node.type = JsonType::String;
            return ReadString(node.text);
        }
        if (rest_.starts_with(L'{') || rest_.starts_with(L'[')) {
            node.type = Take() == L'{' ? JsonType::Object : JsonType::Array;
            return ReadItems(node, depth + 1);
        }
        node.text = rest_.substr(0, rest_.find_first_of(L",]} \t\r\n"));
        const auto type = ScalarType(node.text);
        if (!type) {
            return Fail(L"Kon waarde niet parseren.");
        }
        node.type = *type;
        rest_.remove_prefix(node.text.size());
        return true;
    }

    bool ReadString(WideString& text) {
        while (!rest_.empty()) {
            const wchar_t unit = Take();
            if (unit == L'"') {
                return true;
            }
            if (unit != L'\\') {
                text += unit;
            } else if (!ReadEscape(text)) {
                return false;
            }
        }
        return Fail(L"Tekenreeks is niet begrensd door dubbele aanhalingstekens.");
    }

    bool ReadEscape(WideString& text) {
        constexpr std::wstring_view Letters = L"\"/\\bfnrt";
        constexpr std::wstring_view Meanings = L"\"/\\\b\f\n\r\t";
        const wchar_t letter = Take();
        if (letter == L'u') {
            const std::wstring_view digits = rest_.substr(0, UnicodeEscapeDigits);
            if (!std::ranges::all_of(digits, [](wchar_t digit) { return HexDigitValue(digit).has_value(); })) {
                return Fail(L"Teken is niet in bereik [0; F]");
            }
            text += static_cast<wchar_t>(ParseHex(digits));
            rest_.remove_prefix(digits.size());
        } else if (const size_t index = Letters.find(letter); index != Letters.npos) {
            text += Meanings[index];
        }
        return true;
    }

    std::wstring_view text_;
    std::wstring_view rest_;
    TaskContext& task_;
    TaskResult result_ = TaskResult::Done;
};

}  // namespace

TaskResult ParseJson(TaskContext& task, std::string_view utf8, JsonNode& document) {
    const WideString text = Utf8ToWide(utf8);
    return JsonParser(text, task).Parse(document);
}

std::optional<JsonNode> ParseJson(std::string_view utf8) {
    PlainTaskContext task;
    JsonNode document;
    return ParseJson(task, utf8, document) == TaskResult::Done ? std::optional(std::move(document)) : std::nullopt;
}

}  // namespace vesk
