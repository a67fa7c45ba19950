#pragma once
// CGWindowRecordDecoder: one window-list record tested field by field against the window that was
// asked for. Nothing the window server returns is trusted: a number that is a Boolean or a fraction, a
// value out of range, another owner or a missing key each fail with the field named. Stateless.
#include <expected>

#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_server_observation_failure.hpp"
#include "app/windows/window_server_source/window_server_records.hpp"
#include "platform/desktop/record_value.hpp"

namespace wayfern {

class CGWindowRecordDecoder {
 public:
  std::expected<WindowServerRawRecord, WindowServerObservationFailure> decodeRecord(
      const platform::RecordValue& record, WindowIdentity expected) const;
};

}  // namespace wayfern
