#include "vesk/core/json.h"

#include <algorithm>

#include "vesk/core/format.h"
#include "vesk/core/number_text.h"

namespace vesk {

const JsonNode* JsonNode::FindMember(std::wstring_view memberName) const {
    const auto found = std::ranges::find(members, memberName, &JsonNode::name);
    return found == members.end() ? nullptr : &*found;
}

const JsonNode* JsonNode::FindPath(std::wstring_view path) const {
    const JsonNode* node = this;
    while (node && !path.empty()) {
        std::wstring_view step = NextToken(path, L'/');
        node = node->FindMember(NextToken(step, L'['));
        if (node && !step.empty()) {
            const auto index = static_cast<size_t>(ParseInt(step));
            node = index < node->elements.size() ? &node->elements[index] : nullptr;
        }
    }
    return node;
}

WideString JsonNode::GetString(std::wstring_view memberName) const {
    const JsonNode* member = FindMember(memberName);
    return member && member->type == JsonType::String ? member->text : WideString();
}

WideString JsonNode::GetText(std::wstring_view path) const {
    const JsonNode* node = FindPath(path);
    return node ? node->text : WideString();
}

int64_t JsonNode::GetInt64() const {
    constexpr double Limit = 9.2e18;
    const auto exact = type == JsonType::Number ? TryParseInt64(text) : std::nullopt;
    return exact ? *exact : static_cast<int64_t>(std::clamp(GetDouble(), -Limit, Limit));
}

double JsonNode::GetDouble() const {
    return type == JsonType::Number ? ParseDouble(text) : 0;
}

bool JsonNode::GetBool() const {
    return type == JsonType::Boolean && text.starts_with(L't');
}

void JsonWriter::WriteItem(std::wstring_view key, std::string_view value) {
    if (!text_.empty() && !text_.ends_with('{') && !text_.ends_with('[')) {
        text_ += ',';
    }
    if (!key.empty()) {
        AppendFormat(text_, "\"%J\":", key);
    }
    text_ += value;
}

void JsonWriter::BeginObject(std::wstring_view key) {
    WriteItem(key, "{");
}

void JsonWriter::EndObject() {
    text_ += '}';
}

void JsonWriter::BeginArray(std::wstring_view key) {
    WriteItem(key, "[");
}

void JsonWriter::EndArray() {
    text_ += ']';
}

void JsonWriter::WriteString(std::wstring_view key, std::wstring_view value) {
    WriteItem(key, Format("\"%J\"", value));
}

void JsonWriter::WriteBool(std::wstring_view key, bool value) {
    WriteItem(key, value ? "true" : "false");
}

void JsonWriter::WriteInt(std::wstring_view key, int64_t value) {
    WriteItem(key, Format("%d", value));
}

}  // namespace vesk
