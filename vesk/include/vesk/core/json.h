#pragma once

#include <vector>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

enum class JsonType { Null, Number, String, Boolean, Array, Object };

struct JsonNode {
    JsonType type = JsonType::Object;
    /// Empty unless it is a member.
    WideString name;
    /// A string's characters; for a number, a boolean or null, the token as written.
    WideString text;
    std::vector<JsonNode> members;
    std::vector<JsonNode> elements;

    const JsonNode* FindMember(std::wstring_view memberName) const;
    /// Follows a path such as "items[2]/owner/name".
    const JsonNode* FindPath(std::wstring_view path) const;
    /// The member's text when it is a string; otherwise empty.
    WideString GetString(std::wstring_view memberName) const;
    /// The text of whatever lies at the path; empty when nothing does.
    WideString GetText(std::wstring_view path) const;

    // 0 or false for a value of another type.
    int64_t GetInt64() const;
    double GetDouble() const;
    bool GetBool() const;
};

/// A forgiving reader: it checks neither commas nor the kind of closing bracket. An error is reported to the task,
/// and the document changes only on success.
[[nodiscard]] TaskResult ParseJson(TaskContext& task, std::string_view utf8, JsonNode& document);
[[nodiscard]] std::optional<JsonNode> ParseJson(std::string_view utf8);

/// Builds compact JSON. An item at the top or in an array has an empty key.
class JsonWriter {
public:
    void BeginObject(std::wstring_view key = {});
    void EndObject();
    void BeginArray(std::wstring_view key = {});
    void EndArray();
    void WriteString(std::wstring_view key, std::wstring_view value);
    void WriteBool(std::wstring_view key, bool value);
    void WriteInt(std::wstring_view key, int64_t value);

    const ByteString& Text() const { return text_; }

private:
    void WriteItem(std::wstring_view key, std::string_view value);

    ByteString text_;
};

}  // namespace vesk
