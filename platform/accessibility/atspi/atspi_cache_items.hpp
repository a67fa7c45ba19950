#pragma once
// One look at a GTK 4 application reads every object's role, interfaces and states from the
// toolkit's cache of its objects (org.a11y.atspi.Cache.GetItems) in one call, in place of a call or
// three per element: GTK 4 answers them there as GetRole, GetInterfaces and GetState do, at the time of
// the call, and a walk of its window reads every element. Only a batch that stands for one look
// (AtspiReplies::keepReadsOfItsOwn) takes them: a batch of a few elements would read the whole cache
// for them. An object the cache does not hold is asked on its own, as before.
#include <span>

#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

// Keeps, in the targets' batch, what the cache of each GTK 4 application among them says of its
// objects, as the replies of their GetRole, GetInterfaces and GetState; asked once per application and
// look. The targets share one batch.
void readCachedItemsAhead(AtspiClientCore& core, std::span<const AtspiTarget* const> targets);

}  // namespace platform
