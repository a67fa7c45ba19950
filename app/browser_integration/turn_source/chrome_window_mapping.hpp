#pragma once
// Which Chrome window a companion's source window is, in terms the browser program can compare with what
// the browser reports: the window server's record of the window, the same window among the browser
// process's accessibility windows with its title and URL, the windows lying exactly on top of it (its
// geometry group, which only their content tells apart) with their URLs, and a check that nothing
// changed meanwhile. The result, the "chromeWindowEvidence" object, says how far the mapping can be
// trusted and why. Every read is bounded in time (0.2 s per accessibility message, 1 s per pass) and
// size; nothing fails, every problem is a status or a reason. Blocks its thread: call it on the blocking
// executor. A stop request ends the passes early, as their deadline would.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/browser_integration/turn_source/browser_turn_source_values.hpp"
#include "foundation/json/json.hpp"
#include "platform/desktop/record_value.hpp"

namespace foundation {
class Clock;
}
namespace platform {
class AccessibilityClient;
class WindowInventoryQueries;
}  // namespace platform

namespace wayfern {

// One window of a geometry group: its number and outer frame in top-left window-server coordinates.
struct GeometryGroupMember {
  std::uint32_t windowID = 0;
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const GeometryGroupMember&, const GeometryGroupMember&) = default;
};

// The window server's evidence of the source window, from a list of all windows (none: unreadable).
foundation::JsonObject nativeWindowEvidence(const BrowserTurnSource& source, const std::optional<platform::RecordValue>& windows,
                                            double observedAt);
// The source process's windows on layer 0 within 2 points of the source window on each side, by window
// number; none when any of them has no readable number or bounds, or the source is missing or empty.
std::optional<std::vector<GeometryGroupMember>> nativeGeometryGroup(const BrowserTurnSource& source,
                                                                    const std::optional<platform::RecordValue>& windows);
// "number:left:top:width:height;..." with every number in its shortest text and at least one decimal.
std::string geometryGroupText(const std::optional<std::vector<GeometryGroupMember>>& group);

class ChromeWindowMapping {
 public:
  ChromeWindowMapping(std::shared_ptr<platform::AccessibilityClient> accessibility,
                      std::shared_ptr<platform::WindowInventoryQueries> windows, foundation::Clock& clock);
  // A mapping whose desktop opens later: until `open`, every mapping answers that the source window's
  // metadata is unavailable, as without a mapping.
  explicit ChromeWindowMapping(foundation::Clock& clock);

  // Any thread: the desktop to map on from now on.
  void open(std::shared_ptr<platform::AccessibilityClient> accessibility,
            std::shared_ptr<platform::WindowInventoryQueries> windows);

  foundation::JsonObject mapChromeWindow(const BrowserTurnSource& source, std::stop_token stop = {}) const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<platform::AccessibilityClient> accessibility_;  // guarded by mutex_
  std::shared_ptr<platform::WindowInventoryQueries> windows_;     // guarded by mutex_
  foundation::Clock& clock_;
};

}  // namespace wayfern
