#pragma once
// The target window operator as the presentation coordinator holds it. Its implementation passes the
// gate's authorised-snapshot rule at the start and again right before it writes, decides the write with
// companion_target_geometry_write.hpp, and answers `cancelled` when its task is cancelled.
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/companion/model/target_work/companion_target_window_geometry_operation.hpp"
#include "app/companion/model/target_work/companion_target_window_geometry_operation_failure.hpp"

namespace wayfern {

class CompanionTargetWindowOperating {
 public:
  virtual ~CompanionTargetWindowOperating() = default;
  virtual boost::asio::awaitable<
      std::expected<CompanionTargetWindowGeometryAcknowledgement, CompanionTargetWindowGeometryOperationFailure>>
  performGeometryOperation(CompanionTargetWindowGeometryOperation operation) = 0;
};

}  // namespace wayfern
