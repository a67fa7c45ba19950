#include "native_host/protocol/framed_descriptor_failure.hpp"

namespace native_host {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneZurireviFramedDescriptorFailure, NATIVE_HOST_FRAMED_DESCRIPTOR_FAILURE_CASES);

std::string CorvaneZurireviFramedDescriptorFailure::code() const {
  return "framedDescriptor." + std::string(foundation::caseName(kind()));
}

}  // namespace native_host
