#include "app/windows/observation_model/window_server_observation_failure.hpp"

namespace wayfern {

std::optional<NativeWindowObservationOperation> nativeWindowObservationOperation(std::string_view rawValue) {
  return foundation::caseFromName<NativeWindowObservationOperation>(rawValue);
}

NestedNativeWindowObservationFailure::NestedNativeWindowObservationFailure(NativeWindowObservationFailure failure)
    : failure_(std::make_shared<const NativeWindowObservationFailure>(std::move(failure))) {}

bool operator==(const NestedNativeWindowObservationFailure& left, const NestedNativeWindowObservationFailure& right) {
  return *left.failure_ == *right.failure_;
}

}  // namespace wayfern
