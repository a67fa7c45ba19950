#include "native_host/application/application_failure.hpp"

namespace native_host {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneZurireviNativeHostApplicationFailure, NATIVE_HOST_APPLICATION_FAILURE_CASES);

std::string CorvaneZurireviNativeHostApplicationFailure::code() const {
  return "host." + std::string(foundation::caseName(kind()));
}

}  // namespace native_host
