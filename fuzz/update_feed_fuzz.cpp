// Any bytes as the signed feed's content: the reading never crashes or loads anything, and a release it
// offers is newer than the running build, of a build text within its bound (counted in characters, as
// the reader counts it), with an https enclosure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/feedback_telemetry/updates/update_feed_document.hpp"
#include "app/feedback_telemetry/updates/update_feed_format.hpp"
#include "app/feedback_telemetry/updates/update_version_comparison.hpp"
#include "foundation/text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const wayfern::UpdateFeedEligibility running{.hostBuild = "100", .systemVersion = "12.5.0"};
  const auto release = wayfern::readFeedRelease(std::string_view(reinterpret_cast<const char*>(data), size), running);
  if (!release || !*release) return 0;
  const wayfern::UpdateFeedRelease& offered = **release;
  if (!wayfern::isNewerVersion(offered.build, running.hostBuild) ||
      foundation::text::graphemeCount(offered.build) > wayfern::update_feed::kMaximumBuildLength ||
      !offered.enclosure.url.starts_with("https://")) {
    std::abort();
  }
  return 0;
}
