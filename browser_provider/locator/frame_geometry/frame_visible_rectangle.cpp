#include "browser_provider/locator/frame_geometry/frame_visible_rectangle.hpp"

#include <algorithm>
#include <array>

#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

std::unexpected<Failure> captureFailure(const char* evidence) {
  return std::unexpected(Failure::pageSnapshotInvalid("browser.page.domCUA", evidence));
}

struct Rectangle {
  double x, y, width, height;
};

std::optional<Rectangle> rectangleOf(const foundation::Json& value) {
  if (value.ifObject() == nullptr) return std::nullopt;
  std::array<double, 4> members{};
  const std::array<std::string_view, 4> names{"x", "y", "width", "height"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto member = finiteJSONNumber(value.find(names[i]));
    if (!member) return std::nullopt;
    members[i] = *member;
  }
  return Rectangle{members[0], members[1], members[2], members[3]};
}

}  // namespace

std::expected<std::optional<foundation::JsonObject>, Failure> frameVisibleRectangle(const foundation::Json& frame,
                                                                                    const foundation::Json& clip) {
  const auto framed = rectangleOf(frame);
  const auto clipped = rectangleOf(clip);
  if (!framed || !clipped || framed->width <= 0 || framed->height <= 0) {
    return captureFailure("frame-visible-rectangle-invalid");
  }
  const double left = std::max(framed->x, clipped->x);
  const double top = std::max(framed->y, clipped->y);
  const double right = std::min(framed->x + framed->width, clipped->x + clipped->width);
  const double bottom = std::min(framed->y + framed->height, clipped->y + clipped->height);
  if (!(left < right && top < bottom)) return std::optional<foundation::JsonObject>();
  return foundation::JsonObject{{"x", left - framed->x},
                                {"y", top - framed->y},
                                {"width", right - left},
                                {"height", bottom - top},
                                {"scale", 1.0}};
}

std::expected<void, Failure> releaseFrameObject(CorvaneZurireviDebuggerPageSession& session,
                                                const std::string& objectID) {
  auto released = session.sendCommand("Runtime.releaseObject", foundation::JsonObject{{"objectId", objectID}});
  if (!released) return std::unexpected(std::move(released.error()));
  if (released->ifObject() == nullptr || !released->ifObject()->empty()) {
    return captureFailure("frame-object-release-ack-invalid");
  }
  return {};
}

}  // namespace browser_provider
