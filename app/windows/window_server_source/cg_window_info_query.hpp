#pragma once
// CGWindowInfoQuery: the window server's records of observed windows, asked for one window or for many
// in one call. The batch never fails as a whole: every identity carries its own outcome, so one
// malformed window hides no other; only a reply that cannot be attributed to the windows asked for
// marks them all `resultPayloadInvalid`. A window without a record is `missing`, not a failure.
#include <expected>
#include <memory>
#include <span>
#include <unordered_map>

#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_server_observation_failure.hpp"
#include "app/windows/window_server_source/cg_window_record_decoder.hpp"
#include "app/windows/window_server_source/window_server_records.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

using CGWindowInfoQueryOutcome = std::expected<CGWindowInfoQueryResult, WindowServerObservationFailure>;

class CGWindowInfoQuery {
 public:
  explicit CGWindowInfoQuery(std::shared_ptr<platform::WindowListQueries> windowList)
      : windowList_(std::move(windowList)) {}

  // One window-server call.
  CGWindowInfoQueryOutcome queryRecord(WindowIdentity identity) const;
  // One window-server call for all of them (none for an empty list); one entry per distinct identity.
  std::unordered_map<WindowIdentity, CGWindowInfoQueryOutcome> queryRecords(
      std::span<const WindowIdentity> identities) const;

 private:
  std::shared_ptr<platform::WindowListQueries> windowList_;
  CGWindowRecordDecoder decoder_;
};

}  // namespace wayfern
