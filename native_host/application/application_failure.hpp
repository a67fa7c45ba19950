#pragma once
// Failures of the host's loop itself, reported as "host." and the case name.
#include <cstdint>
#include <string>
#include <variant>

#include "foundation/values/failure_cases.hpp"

namespace native_host {

struct DescriptorEvents {
  std::string kind;  // "native-input", "listener", "bridge-client" or "native-output"
  std::int16_t events = 0;
  friend bool operator==(const DescriptorEvents&, const DescriptorEvents&) = default;
};
struct PollError {
  std::int32_t code = 0;
  friend bool operator==(const PollError&, const PollError&) = default;
};

#define NATIVE_HOST_APPLICATION_FAILURE_CASES \
  ((pollFailed, PollError))((descriptorFailed, DescriptorEvents))((bridgeSessionUnavailable))((queuedCancellationInvariant))

class CorvaneZurireviNativeHostApplicationFailure {
 public:
  using Payload = std::variant<std::monostate, PollError, DescriptorEvents>;
  FOUNDATION_FAILURE_CASES(CorvaneZurireviNativeHostApplicationFailure, NATIVE_HOST_APPLICATION_FAILURE_CASES);

  std::string code() const;
};

}  // namespace native_host
