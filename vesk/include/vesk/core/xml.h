#pragma once

#include <iterator>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

class XmlChildren;

/// An element, a run of text (no name) or a special node. A special node has a marker for its name ("!--",
/// "![CDATA[", "!DOCTYPE" or "?target") and its content as one text child; "?xml" has attributes instead.
struct XmlNode {
    static constexpr std::wstring_view CdataName = L"![CDATA[";

    WideString name;
    WideString text;
    StringMap<WideString> attributes;
    std::vector<XmlNode> children;
    /// Without it, text loses its control characters (but not its spaces) at both ends.
    bool preserveSpace = false;

    /// Its own text, else that of its first child.
    const WideString& GetText() const;
    const XmlNode* FindChild(std::wstring_view childName) const;
    /// Never answers the first child: at the root, that is the declaration.
    const XmlNode* FindNextChild(std::wstring_view childName) const;
    bool HasChild(std::wstring_view childName) const { return FindChild(childName) != nullptr; }
    /// The text of the first child of that name; empty when there is none.
    const WideString& ChildText(std::wstring_view childName) const;
    /// `for (const XmlNode& note : measure.Children(L"note"))`
    XmlChildren Children(std::wstring_view childName) const;

    const WideString* FindAttribute(std::wstring_view attributeName) const;
    std::wstring_view GetAttribute(std::wstring_view attributeName, std::wstring_view fallback = {}) const;
};

/// The children of one name, in document order. It is its own iterator.
class XmlChildren {
public:
    XmlChildren(std::span<const XmlNode> nodes, std::wstring_view name);

    XmlChildren begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }
    const XmlNode& operator*() const { return rest_.front(); }
    XmlChildren& operator++() { return *this = XmlChildren(rest_.subspan(1), name_); }
    bool operator==(std::default_sentinel_t) const { return rest_.empty(); }

private:
    std::span<const XmlNode> rest_;
    std::wstring_view name_;
};

struct XmlDocument {
    /// Failed only when there was nothing to parse. Malformed text is Done, with an error and what could be read.
    TaskResult result = TaskResult::Done;
    /// The first error, for the user; empty when there was none.
    WideString error;
    /// Has no name; its children are the top-level nodes.
    XmlNode root;
};

/// A forgiving reader, without validation or namespaces.
[[nodiscard]] XmlDocument ParseXmlDocument(std::wstring_view text);
[[nodiscard]] XmlDocument ParseXmlDocument(std::wstring_view text, TaskContext& task);
[[nodiscard]] XmlDocument LoadXmlFile(const WideString& path);
[[nodiscard]] XmlDocument LoadXmlFile(const WideString& path, TaskContext& task);

}  // namespace vesk
