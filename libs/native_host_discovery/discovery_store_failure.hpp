#pragma once
// Why a discovery directory was refused, or a record could not be written or removed. The codes are
// error numbers: the system's, or 17 (exists), 22 (invalid) and 1 (not permitted) where the store decides.
#include <string>
#include <variant>

#include "foundation/values/failure_cases.hpp"

namespace native_host_discovery {

struct DirectoryRefusal {
  std::string path;
  // "create-failed", "chmod-failed" or "identity-or-mode-mismatch".
  std::string reason;
  friend bool operator==(const DirectoryRefusal&, const DirectoryRefusal&) = default;
};

struct RecordFileError {
  std::string path;  // the record's path, also when its temporary file failed
  int code = 0;
  friend bool operator==(const RecordFileError&, const RecordFileError&) = default;
};

#define NATIVE_HOST_DISCOVERY_STORE_FAILURE_CASES \
  ((secureDirectoryInvalid, DirectoryRefusal))((discoveryWriteFailed, RecordFileError))( \
      (discoveryCleanupFailed, RecordFileError))

class DiscoveryStoreFailure {
 public:
  using Payload = std::variant<DirectoryRefusal, RecordFileError>;
  FOUNDATION_FAILURE_CASES(DiscoveryStoreFailure, NATIVE_HOST_DISCOVERY_STORE_FAILURE_CASES);

  // "discoveryWriteFailed at <path>: <error text>", for tests and logs.
  std::string describe() const;
};

}  // namespace native_host_discovery
