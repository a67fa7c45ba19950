#pragma once
// Element ids inside result and failure objects turned back into the ids the program used.
#include <map>
#include <optional>
#include <string>

#include "foundation/json/json.hpp"

namespace wayfern {

using ComputerPublicElementIDs = std::map<std::string, std::string, std::less<>>;

// Every "id" or "elementId" member holding a string, at any depth: the replacement when given, else the
// mapped public id, else removed (`dropUnmapped`) or kept. Other members are rewritten recursively.
foundation::Json rewritePublicElementIDs(const foundation::Json& value, const ComputerPublicElementIDs& publicIDs,
                                         const std::optional<std::string>& replacement, bool dropUnmapped);

}  // namespace wayfern
