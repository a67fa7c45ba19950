#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_protocol {

std::string reportedCode(const LifecycleError& error) {
  if (const Failure* failure = std::get_if<Failure>(&error)) return failure->code;
  return std::string(kFallbackFailureCode);
}

}  // namespace lifecycle_protocol
