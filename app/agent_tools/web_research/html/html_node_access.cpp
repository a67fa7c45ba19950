#include "app/agent_tools/web_research/html/html_node_access.hpp"

#include <vector>

#include "foundation/text/utf8.hpp"

namespace wayfern {

bool isHtmlElement(const GumboNode& node) {
  return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE;
}

bool isHtmlText(const GumboNode& node) {
  return node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_WHITESPACE || node.type == GUMBO_NODE_CDATA;
}

std::string htmlElementName(const GumboNode& node) {
  if (!isHtmlElement(node)) return {};
  const GumboElement& element = node.v.element;
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece original = element.original_tag;
  gumbo_tag_from_original_text(&original);
  std::string_view name(original.data == nullptr ? "" : original.data, original.length);
  // The original text runs on to the attributes; the name ends at the first blank or slash.
  name = name.substr(0, name.find_first_of(" \t\n\f\r/>"));
  return foundation::text::lowercased(name);
}

std::optional<std::string_view> htmlAttribute(const GumboNode& node, const char* name) {
  if (!isHtmlElement(node)) return std::nullopt;
  const GumboAttribute* attribute = gumbo_get_attribute(&node.v.element.attributes, name);
  if (attribute == nullptr) return std::nullopt;
  return std::string_view(attribute->value);
}

std::span<GumboNode* const> htmlChildren(const GumboNode& node) {
  if (!isHtmlElement(node) && node.type != GUMBO_NODE_DOCUMENT) return {};
  const GumboVector& children = node.type == GUMBO_NODE_DOCUMENT ? node.v.document.children : node.v.element.children;
  return {reinterpret_cast<GumboNode* const*>(children.data), children.length};
}

namespace {

void appendTextBeforeMarker(std::string& out, const GumboNode& textNode, std::string_view endMarker) {
  std::string_view text(textNode.v.text.text);
  out.append(text.substr(0, text.find(endMarker)));
}

}  // namespace

std::string htmlTextBefore(const GumboNode& node, std::string_view endMarker) {
  std::string out;
  if (isHtmlText(node)) {
    appendTextBeforeMarker(out, node, endMarker);
    return out;
  }
  std::vector<const GumboNode*> pending(1, &node);
  while (!pending.empty()) {
    const GumboNode* current = pending.back();
    pending.pop_back();
    if (isHtmlText(*current)) {
      appendTextBeforeMarker(out, *current, endMarker);
      continue;
    }
    auto children = htmlChildren(*current);
    for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(*child);
  }
  return out;
}

}  // namespace wayfern
