#include "native_host/protocol/bridge_failure.hpp"

namespace native_host {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneZurireviNativeHostBridgeFailure, NATIVE_HOST_BRIDGE_FAILURE_CASES);

CorvaneZurireviNativeHostBridgeFailure CorvaneZurireviNativeHostBridgeFailure::of(
    const native_host_discovery::DiscoveryStoreFailure& failure) {
  using StoreCase = native_host_discovery::DiscoveryStoreFailure::Case;
  switch (failure.kind()) {
    case StoreCase::secureDirectoryInvalid:
      return secureDirectoryInvalid(std::get<native_host_discovery::DirectoryRefusal>(failure.payload()));
    case StoreCase::discoveryWriteFailed:
      return discoveryWriteFailed(std::get<native_host_discovery::RecordFileError>(failure.payload()));
    case StoreCase::discoveryCleanupFailed:
      break;
  }
  return discoveryCleanupFailed(std::get<native_host_discovery::RecordFileError>(failure.payload()));
}

CorvaneZurireviNativeHostBridgeFailure CorvaneZurireviNativeHostBridgeFailure::socketOperation(std::string operation,
                                                                                               std::int32_t code) {
  return socketOperationFailed({std::move(operation), code});
}

std::string CorvaneZurireviNativeHostBridgeFailure::code() const {
  return "bridge." + std::string(foundation::caseName(kind()));
}

}  // namespace native_host
