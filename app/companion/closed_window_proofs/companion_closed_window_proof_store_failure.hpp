#pragma once
// Why a closed-window proof was not recorded.
#include <cstddef>
#include <variant>

#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_CLOSED_WINDOW_PROOF_STORE_FAILURE_CASES \
  ((capacityExceeded, CompanionClosedWindowProofStoreFailure::CapacityExceeded, ((std::size_t, limit))))

class CompanionClosedWindowProofStoreFailure {
 public:
  // A proof for a new window while `limit` unexpired proofs are held.
  struct CapacityExceeded {
    std::size_t limit;
    friend bool operator==(const CapacityExceeded&, const CapacityExceeded&) = default;
  };
  using Payload = std::variant<CapacityExceeded>;
  FOUNDATION_FAILURE_CASES(CompanionClosedWindowProofStoreFailure, COMPANION_CLOSED_WINDOW_PROOF_STORE_FAILURE_CASES);
  // The case name, "capacityExceeded".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
