#pragma once
// The compact text page.domState gives of its elements: one tag per element, its node id first, then the
// attributes a program acts on, in a fixed order.
#include <optional>
#include <string>

#include "foundation/json/json.hpp"

namespace browser_provider {

// `<button node_id=3 type="submit">Send</button>`; nothing for an element without a tag name or node id.
std::optional<std::string> domStateLine(const foundation::Json& element);

// The lines of the elements that have one, joined by line feeds, with none at the end.
std::string domStateText(const foundation::JsonArray& elements);

}  // namespace browser_provider
