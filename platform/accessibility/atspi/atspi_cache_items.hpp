#pragma once
// One look at a GTK 4 application reads every object's role, interfaces and states from the
// toolkit's cache of its objects (org.a11y.atspi.Cache.GetItems) in one call, in place of a call or
// three per element: GTK 4 answers them there as GetRole, GetInterfaces and GetState do, at the time of
// the call, and a walk of its window reads every element. Only a batch that stands for one look
// (AtspiReplies::keepReadsOfItsOwn) takes them, once it has read a few dozen elements of the
// application: the cache holds every object of the application, too many for a look at a few. An
// object the cache does not hold is asked on its own.
#include <span>

#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

// Keeps, in the targets' batch, what the cache of each GTK 4 application among them says of its
// objects, as the replies of their GetRole, GetInterfaces and GetState; asked once per application and
// look, once the look has read enough of its elements. The targets share one batch.
void readCachedItemsAhead(AtspiClientCore& core, std::span<const AtspiTarget* const> targets);

}  // namespace platform
