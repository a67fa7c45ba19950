#pragma once
// AXWindowOcclusionClassificationSource: what kind of window a window is, for occlusion decisions: an
// ordinary window, a dialog, a sheet, a menu, or none of these, from its accessibility role and subrole
// (this application's own windows from the toolkit). It never fails: a problem is `unavailable`.
//
// Every result, `unavailable` included, is kept for 500 ms from the start of the call that made it on
// the monotonic clock; expired entries go at the start of every call, and the whole cache is emptied
// when it holds 64 entries as a new one is stored. Two calls for one window that overlap may both read;
// the later result is the one kept.
#include <chrono>
#include <cstddef>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "app/windows/window_classification/window_classification_dependencies.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class AXWindowOcclusionClassificationSource final : public WindowOcclusionClassificationSource,
                                                    private foundation::Actor {
 public:
  static constexpr std::chrono::milliseconds kCacheLifetime{500};
  static constexpr std::size_t kCacheCapacity = 64;

  AXWindowOcclusionClassificationSource(WindowClassificationDependencies dependencies, foundation::Clock& clock);

  boost::asio::awaitable<WindowOcclusionClassification> classify(WindowIdentity identity) override;

 private:
  struct Entry {
    WindowOcclusionClassification value;
    foundation::Clock::TimePoint expiresAt;
  };

  boost::asio::awaitable<WindowOcclusionClassification> classifyOnStrand(WindowIdentity identity);
  // On the lane.
  static WindowOcclusionClassification classifyElement(platform::AccessibilityClient& client,
                                                       const AXWindowElementLocator& locator, WindowIdentity identity);

  WindowClassificationDependencies dependencies_;
  foundation::Clock& clock_;
  // Strand only.
  std::unordered_map<WindowIdentity, Entry> cache_;
};

}  // namespace wayfern
