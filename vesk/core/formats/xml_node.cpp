#include <algorithm>

#include "vesk/core/xml.h"

namespace vesk {
namespace {

const XmlNode* FirstNamed(std::span<const XmlNode> nodes, std::wstring_view name) {
    const XmlChildren named(nodes, name);
    return named == named.end() ? nullptr : &*named;
}

}  // namespace

XmlChildren::XmlChildren(std::span<const XmlNode> nodes, std::wstring_view name)
    : rest_(std::ranges::find(nodes, name, &XmlNode::name), nodes.end()), name_(name) {}

const WideString& XmlNode::GetText() const {
    if (!text.empty() || children.empty()) {
        return text;
    }
    const XmlNode& first = children.front();
    return first.name == CdataName ? first.GetText() : first.text;
}

const XmlNode* XmlNode::FindChild(std::wstring_view childName) const {
    return FirstNamed(children, childName);
}

const XmlNode* XmlNode::FindNextChild(std::wstring_view childName) const {
    return children.empty() ? nullptr : FirstNamed(std::span(children).subspan(1), childName);
}

const WideString& XmlNode::ChildText(std::wstring_view childName) const {
    static const WideString none;
    const XmlNode* child = FindChild(childName);
    return child ? child->GetText() : none;
}

XmlChildren XmlNode::Children(std::wstring_view childName) const {
    return {children, childName};
}

const WideString* XmlNode::FindAttribute(std::wstring_view attributeName) const {
    const auto found = attributes.find(attributeName);
    return found == attributes.end() ? nullptr : &found->second;
}

std::wstring_view XmlNode::GetAttribute(std::wstring_view attributeName, std::wstring_view fallback) const {
    const WideString* value = FindAttribute(attributeName);
    return value ? *value : fallback;
}

}  // namespace vesk
