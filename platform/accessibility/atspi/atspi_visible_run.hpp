#pragma once
// The children of a long list that show in its viewport, found without measuring every child: toolkits
// keep a list's rows in the tree whether they show or not (GTK 3 keeps every cell of a tree view), laid
// out top to bottom in child order, so the rows that show are one run, found by halving.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

// Lists shorter than this are measured child by child: halving would save little.
inline constexpr std::size_t kAtspiLongChildList = 256;

// The indices of the `children` of `target` whose window-relative extents meet `viewport`, in order;
// nullopt when the list is short, a child has no extents, or the children are not laid out top to
// bottom in their order (every child is to be measured then).
std::optional<std::vector<std::size_t>> atspiVisibleRun(AtspiClientCore& core, const AtspiTarget& target,
                                                        std::span<const AtspiObject> children,
                                                        const DesktopRect& viewport);

}  // namespace platform
