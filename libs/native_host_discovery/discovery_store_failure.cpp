#include "libs/native_host_discovery/discovery_store_failure.hpp"

#include "foundation/text/errno_text.hpp"

namespace native_host_discovery {

FOUNDATION_DEFINE_FAILURE_CASES(DiscoveryStoreFailure, NATIVE_HOST_DISCOVERY_STORE_FAILURE_CASES);

std::string DiscoveryStoreFailure::describe() const {
  const std::string name(foundation::caseName(kind()));
  if (const auto* refusal = std::get_if<DirectoryRefusal>(&payload())) {
    return name + " at " + refusal->path + ": " + refusal->reason;
  }
  const auto& error = std::get<RecordFileError>(payload());
  return name + " at " + error.path + ": " + foundation::errnoText(error.code);
}

}  // namespace native_host_discovery
