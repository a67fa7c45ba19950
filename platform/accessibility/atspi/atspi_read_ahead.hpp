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

// Makes ahead what the action names of each target read: its role and interfaces where not known,
// then the actions of those that offer them. The targets share one batch.
void readAtspiActionsAhead(AtspiClientCore& core, std::span<const AtspiTarget> targets);
// Makes ahead what a settable check of each target reads: its role and interfaces where not known, and
// its states. The targets share one batch.
void readAtspiSettableAhead(AtspiClientCore& core, std::span<const AtspiTarget> targets);

// Makes ahead the window-relative extents of the objects, in `relative`'s batch with its time-out.
void readExtentsAhead(AtspiClientCore& core, const AtspiTarget& relative, std::span<const AtspiObject> objects);
// Makes ahead, in `relative`'s batch, what a walk up from `object` reads of it: its parent and its
// extents; with `children`, its children too.
void readAncestryAhead(AtspiClientCore& core, const AtspiTarget& relative, const AtspiObject& object, bool children);
// Makes ahead the target's children at the indices [from, to), in its batch.
void readChildrenAtAhead(AtspiClientCore& core, const AtspiTarget& target, std::int32_t from, std::int32_t to);

}  // namespace platform
