#pragma once
// Reading several elements' attributes at the cost of a few round trips: the calls their reads will
// make are sent ahead in batches, every call of a batch at once, and the reads then take the replies
// (AtspiReplies). A call a batch did not foresee is still made when a read needs it, so what the reads
// answer does not depend on what was foreseen.
#include <span>
#include <string>

#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

// Makes ahead the calls that reading `attributes` of each target will make. The targets share one
// batch (`AtspiTarget::batch`), which keeps the replies.
void readAtspiAttributesAhead(AtspiClientCore& core, std::span<const AtspiTarget> targets,
                              std::span<const std::string> attributes);

}  // namespace platform
