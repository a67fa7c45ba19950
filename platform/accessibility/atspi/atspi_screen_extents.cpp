#include "platform/accessibility/atspi/atspi_screen_extents.hpp"

#include <glib.h>

#include <optional>

namespace platform {

namespace {

constexpr std::string_view kComponent = "org.a11y.atspi.Component";
constexpr std::string_view kGetExtents = "GetExtents";
constexpr std::string_view kGetPosition = "GetPosition";
constexpr std::uint32_t kScreenCoordinates = 0;
constexpr std::uint32_t kWindowCoordinates = 1;
// Below this many elements on a toplevel, its samples cost more round trips than they save.
constexpr std::size_t kLeastScreenMeasured = 32;

void requestExtents(AtspiReplies& replies, const AtspiObject& object, std::uint32_t coordinates,
                    std::chrono::milliseconds timeout) {
  replies.request(object, kComponent, kGetExtents, g_variant_new("(u)", coordinates), "((iiii))", timeout);
}

void requestPosition(AtspiReplies& replies, const AtspiObject& object, std::uint32_t coordinates,
                     std::chrono::milliseconds timeout) {
  replies.request(object, kComponent, kGetPosition, g_variant_new("(u)", coordinates), "(ii)", timeout);
}

struct Rect {
  gint32 x = 0, y = 0, width = 0, height = 0;
};

std::optional<Rect> rectOf(const AtspiReplies& replies, const AtspiObject& object, std::string_view method,
                           std::uint32_t coordinates) {
  const AtspiVariant parameters(g_variant_ref_sink(g_variant_new("(u)", coordinates)));
  const auto reply = replies.find(object, kComponent, method, parameters.get());
  if (!reply || !*reply) return std::nullopt;
  Rect rect;
  if (method == kGetExtents) {
    g_variant_get((*reply)->get(), "((iiii))", &rect.x, &rect.y, &rect.width, &rect.height);
  } else {
    g_variant_get((*reply)->get(), "(ii)", &rect.x, &rect.y);
  }
  return rect;
}

// What a toolkit answers in either coordinate type alike when it has no geometry to measure: a widget
// not realised (nothing, or -1s) or a list cell scrolled out of view (the smallest integer).
bool measuresNothing(const Rect& rect) {
  if (rect.x == G_MININT || rect.y == G_MININT) return true;
  return (rect.x == 0 && rect.y == 0 && rect.width == 0 && rect.height == 0) ||
         (rect.x == -1 && rect.y == -1 && rect.width == -1 && rect.height == -1);
}

struct Offset {
  gint32 x = 0;
  gint32 y = 0;
  friend bool operator==(const Offset&, const Offset&) = default;
};

std::optional<Offset> offsetOf(const std::optional<Rect>& screen, const std::optional<Rect>& window) {
  if (!screen || !window || measuresNothing(*screen) || measuresNothing(*window)) return std::nullopt;
  return Offset{screen->x - window->x, screen->y - window->y};
}

}  // namespace

void requestWindowExtents(AtspiReplies& replies, const AtspiObject& object, std::uint32_t coordinates,
                          std::chrono::milliseconds timeout) {
  requestExtents(replies, object, coordinates, timeout);
}

void AtspiScreenExtents::add(const AtspiObject& object, const AtspiObject& toplevel,
                             std::chrono::milliseconds timeout) {
  auto& group = toplevels_[{toplevel.peer, toplevel.path}];
  group.elements.push_back(object);
  group.timeout = timeout;
}

std::vector<AtspiObject> AtspiScreenExtents::samplesOf(const Toplevel& group) {
  // Spread over the toplevel: a list scrolled anywhere shows some of them.
  const auto count = group.elements.size();
  std::vector<AtspiObject> samples;
  for (const auto index : {std::size_t{0}, std::size_t{1}, count / 2, count - 1})
    samples.push_back(group.elements[index]);
  return samples;
}

void AtspiScreenExtents::request() {
  for (const auto& [key, group] : toplevels_) {
    if (group.elements.size() < kLeastScreenMeasured) {
      for (const auto& element : group.elements) requestExtents(replies_, element, kWindowCoordinates, group.timeout);
      continue;
    }
    // The opening samples: their extents both ways; the closing ones, their positions both ways after
    // every other call.
    const auto samples = samplesOf(group);
    for (const auto& sample : samples) requestExtents(replies_, sample, kWindowCoordinates, group.timeout);
    for (const auto& element : group.elements) requestExtents(replies_, element, kScreenCoordinates, group.timeout);
    for (const auto& sample : samples) {
      requestPosition(replies_, sample, kScreenCoordinates, group.timeout);
      requestPosition(replies_, sample, kWindowCoordinates, group.timeout);
    }
  }
}

std::optional<std::pair<std::int32_t, std::int32_t>> AtspiScreenExtents::heldOffsetOf(const Toplevel& group) const {
  std::optional<Offset> opening;
  std::optional<Offset> closing;
  for (const auto& sample : samplesOf(group)) {
    const auto opened = offsetOf(rectOf(replies_, sample, kGetExtents, kScreenCoordinates),
                                 rectOf(replies_, sample, kGetExtents, kWindowCoordinates));
    const auto closed = offsetOf(rectOf(replies_, sample, kGetPosition, kScreenCoordinates),
                                 rectOf(replies_, sample, kGetPosition, kWindowCoordinates));
    for (const auto& [offset, kept] : {std::pair{opened, &opening}, std::pair{closed, &closing}}) {
      if (!offset) continue;
      if (*kept && **kept != *offset) return std::nullopt;
      *kept = offset;
    }
  }
  if (!opening || opening != closing) return std::nullopt;
  return std::pair{opening->x, opening->y};
}

void AtspiScreenExtents::resolve() {
  for (const auto& [key, group] : toplevels_) {
    if (group.elements.size() < kLeastScreenMeasured) continue;
    const auto offset = heldOffsetOf(group);
    const AtspiVariant window(g_variant_ref_sink(g_variant_new("(u)", kWindowCoordinates)));
    const AtspiVariant screenParameters(g_variant_ref_sink(g_variant_new("(u)", kScreenCoordinates)));
    for (const auto& element : group.elements) {
      if (replies_.find(element, kComponent, kGetExtents, window.get())) continue;  // a sample
      auto screen = replies_.find(element, kComponent, kGetExtents, screenParameters.get());
      if (!screen) continue;  // not asked: the read asks of its own
      if (*screen) {
        Rect rect;
        g_variant_get((**screen).get(), "((iiii))", &rect.x, &rect.y, &rect.width, &rect.height);
        // Nothing measured reads alike in window coordinates; a measure needs the toplevel's offset.
        if (!measuresNothing(rect) && !offset) {
          requestExtents(replies_, element, kWindowCoordinates, group.timeout);
          continue;
        }
        if (!measuresNothing(rect)) {
          *screen = AtspiVariant(g_variant_ref_sink(
              g_variant_new("((iiii))", rect.x - offset->first, rect.y - offset->second, rect.width, rect.height)));
        }
      }
      // A failure is the element's own (no geometry, gone), as a window-relative call would meet it.
      replies_.store(element, kComponent, kGetExtents, window.get(), std::move(*screen));
    }
  }
  toplevels_.clear();
}

}  // namespace platform
