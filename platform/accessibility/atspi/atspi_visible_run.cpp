#include "platform/accessibility/atspi/atspi_visible_run.hpp"

#include <algorithm>
#include <cmath>

#include "platform/accessibility/atspi/atspi_read_ahead.hpp"

namespace platform {

namespace {

// Children measured at once while walking the run.
constexpr std::size_t kRunChunk = 32;

bool meets(const DesktopRect& extents, const DesktopRect& viewport) {
  const auto shown = extents.intersection(viewport);
  return shown.width > 0 && shown.height > 0;
}

// The index of the child the list finds at a point of its window, when that is one of its children.
std::optional<std::size_t> childAt(AtspiClientCore& core, const AtspiTarget& target,
                                   std::span<const AtspiObject> children, double x, double y) {
  const auto reply = core.bus->call(target.object.peer, target.object.path, "org.a11y.atspi.Component",
                                    "GetAccessibleAtPoint",
                                    g_variant_new("(iiu)", static_cast<gint32>(std::floor(x)),
                                                  static_cast<gint32>(std::floor(y)), windowCoordinatesOf(target.toolkit)),
                                    "((so))", target.timeout);
  if (!reply) return std::nullopt;
  const gchar* peer = nullptr;
  const gchar* path = nullptr;
  g_variant_get(reply->get(), "((&s&o))", &peer, &path);
  const auto found = std::ranges::find(children, AtspiObject{peer, path});
  if (found == children.end()) return std::nullopt;
  return static_cast<std::size_t>(found - children.begin());
}

}  // namespace

std::optional<std::vector<std::size_t>> atspiVisibleRun(AtspiClientCore& core, const AtspiTarget& target,
                                                        std::span<const AtspiObject> children,
                                                        const DesktopRect& viewport) {
  if (children.size() < kAtspiLongChildList || target.batch == nullptr) return std::nullopt;
  if (viewport.width <= 0 || viewport.height <= 0) return std::vector<std::size_t>{};
  const auto facts = core.factsOf(target);
  if (!facts || (facts->interfaces & atspi_interface::component) == 0) return std::nullopt;
  // The child at the viewport's centre shows; the run reaches out from it both ways, until as many
  // children in a row as are measured at once show none of themselves (a table's columns scrolled
  // out of sight break a row's run, not the list's).
  const auto centre = childAt(core, target, children, viewport.x + viewport.width / 2, viewport.y + viewport.height / 2);
  if (!centre) return std::nullopt;
  const auto shows = [&](std::size_t index) {
    const auto child = core.reads(children[index], target).windowExtents();
    return child && meets(*child, viewport);
  };
  std::vector<std::size_t> before;
  for (std::size_t index = *centre, missed = 0; index > 0 && missed < kRunChunk; --index) {
    if ((*centre - index) % kRunChunk == 0) {
      const auto from = index > kRunChunk ? index - kRunChunk : 0;
      readExtentsAhead(core, target, children.subspan(from, index - from));
    }
    if (shows(index - 1)) {
      before.push_back(index - 1);
      missed = 0;
    } else {
      ++missed;
    }
  }
  std::vector<std::size_t> visible;
  // A list's headers come first, and show however far it is scrolled.
  const auto leading = std::min(kRunChunk, children.size());
  readExtentsAhead(core, target, children.first(leading));
  for (std::size_t index = 0; index < leading; ++index) {
    if (index < *centre && std::ranges::find(before, index) == before.end() && shows(index)) visible.push_back(index);
  }
  visible.insert(visible.end(), before.rbegin(), before.rend());
  std::ranges::sort(visible);
  for (std::size_t index = *centre, missed = 0; index < children.size() && missed < kRunChunk; ++index) {
    if ((index - *centre) % kRunChunk == 0) {
      readExtentsAhead(core, target, children.subspan(index, std::min(kRunChunk, children.size() - index)));
    }
    if (shows(index)) {
      visible.push_back(index);
      missed = 0;
    } else {
      ++missed;
    }
  }
  return visible;
}

}  // namespace platform
