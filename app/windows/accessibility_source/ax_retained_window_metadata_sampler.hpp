#pragma once
// AXRetainedWindowMetadataSampler: reads a window's title, frame and URL twice through one element and
// answers the first pass only when the second agrees and the element proved to be the window before,
// between and after the passes. Every read runs under a messaging time-out of at most 0.2 seconds and
// never past the deadline. Blocking: it runs on the registration's lane.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "app/windows/accessibility_source/retained_ax_window_metadata.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/accessibility/accessibility_value.hpp"

namespace platform {
class AccessibilityClient;
}

namespace wayfern {

struct AXAttributeReading {
  // 0 for success, else the accessibility error code.
  std::int32_t code = 0;
  std::optional<platform::AccessibilityValue> value;
};

struct AXRetainedWindowMetadataAccess {
  // Seconds; answers the accessibility error code (0 when accepted).
  std::function<std::int32_t(float)> setTimeout;
  std::function<std::expected<void, AccessibilityObservationFailure>()> validateIdentity;
  std::function<AXAttributeReading(std::string_view)> readAttribute;
};

// The access of a registration's read: the client's calls on its window element.
AXRetainedWindowMetadataAccess retainedMetadataAccessOver(platform::AccessibilityClient& client,
                                                          platform::AccessibilityElement element,
                                                          WindowIdentity identity);

class AXRetainedWindowMetadataSampler {
 public:
  static constexpr std::chrono::milliseconds kLongestReadTimeout{200};
  static constexpr std::size_t kLongestTextBytes = 4096;

  // `cancelled` tells, from any thread, whether the reading task was cancelled.
  AXRetainedWindowMetadataSampler(AXRetainedWindowMetadataAccess access, foundation::ContinuousClock::time_point deadline,
                                  const foundation::Clock& clock, std::function<bool()> cancelled);

  MacOSRetainedAXWindowMetadataResolution sample(const foundation::Uuid& registrationID, WindowIdentity identity) const;

 private:
  using Failure = MacOSRetainedAXWindowMetadataFailure;
  template <class Value>
  using Read = std::expected<MacOSRetainedAXMetadataField<Value>, Failure>;

  std::expected<void, Failure> checkBudget() const;
  std::expected<void, Failure> prepareRead() const;
  // prepareRead, validateIdentity, checkBudget.
  std::expected<void, Failure> confirmIdentity() const;
  // prepareRead, the read, checkBudget.
  std::expected<AXAttributeReading, Failure> readWithinBudget(std::string_view name) const;
  Read<std::string> readText(std::string_view name) const;
  Read<RawWindowFrame> readFrame() const;
  Read<std::string> readURL() const;

  AXRetainedWindowMetadataAccess access_;
  foundation::ContinuousClock::time_point deadline_;
  const foundation::Clock& clock_;
  std::function<bool()> cancelled_;
};

}  // namespace wayfern
