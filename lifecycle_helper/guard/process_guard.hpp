#pragma once
#include <optional>
#include <string_view>

#include "foundation/json/json.hpp"
#include "lifecycle_helper/modes/lifecycle_seam.hpp"

namespace wayfern::lifecycle {

// process-guard: registers the parent with the application's process-lifecycle service, tells the parent
// whether it was accepted, passes the service's one "shutdown" on and carries the parent's "closed" back,
// ending with the service's "ack". Trusts only an application signed for release.
Outcome<void> runProcessGuard(const Configuration& configuration);

// A process frame of this run: exactly version, kind, generation and registrationId, with this run's
// generation and id, and `expectedKind` when one is given.
Outcome<foundation::Json> decodeProcessFrame(std::string_view bytes, std::optional<std::string_view> expectedKind,
                                             const Configuration& configuration, std::string_view registrationId);

}  // namespace wayfern::lifecycle
