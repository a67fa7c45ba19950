#pragma once
// A short text naming only what changed between two accessibility observations of one window, sent in
// place of the full tree when it is shorter.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"

namespace wayfern {

namespace ComputerProgramAXDifference {

// The program tool's tree text of one element: its lines, given the element without its children, its
// depth and its element index.
using NodeRenderer = std::function<std::vector<std::string>(const foundation::Json& element, std::int64_t depth,
                                                            std::int64_t index)>;

// Nothing when no summary can be made (malformed or differently shaped observations, removals under
// partial coverage); the caller then sends the full tree.
std::optional<std::string> summary(const foundation::Json& previous, const foundation::Json& current, std::uint32_t windowID,
                                   const NodeRenderer& renderNode);

}  // namespace ComputerProgramAXDifference

}  // namespace wayfern
