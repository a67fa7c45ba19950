#pragma once
// What the reader asks of a parsed node: its kind, its lower-case name, its attributes, its children and
// the text beneath it.
#include <gumbo.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wayfern {

bool isHtmlElement(const GumboNode& node);
bool isHtmlText(const GumboNode& node);

// The element's local name in lower case ("div", "my-widget"); empty for other nodes.
std::string htmlElementName(const GumboNode& node);

// The attribute's value when the element carries it (names are lower case).
std::optional<std::string_view> htmlAttribute(const GumboNode& node, const char* name);

std::span<GumboNode* const> htmlChildren(const GumboNode& node);

// The node's own text up to `endMarker` (a text node), or the text of every text node beneath it, each
// cut the same way, in document order (an element). The tree is walked without recursion, since
// nothing bounds the depth beneath an element the reader does not visit.
std::string htmlTextBefore(const GumboNode& node, std::string_view endMarker);

}  // namespace wayfern
