#pragma once
// The children of a long list that show in its viewport, found without measuring every child: toolkits
// keep a list's rows in the tree whether they show or not (GTK 3 keeps every cell of a tree view), laid
// out in child order, so the rows that show are one run around the row at the viewport's centre; the
// list's first children (its headers) show however far it is scrolled.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

// Lists shorter than this are measured child by child: the run would save little.
inline constexpr std::size_t kAtspiLongChildList = 256;

// The indices of the `children` of `target` whose window-relative extents meet `viewport`, in order;
// nullopt when the list is short, offers no hit test, or finds none of its children at the
// viewport's centre (every child is to be measured then).
std::optional<std::vector<std::size_t>> atspiVisibleRun(AtspiClientCore& core, const AtspiTarget& target,
                                                        std::span<const AtspiObject> children,
                                                        const DesktopRect& viewport);

}  // namespace platform
