#pragma once
// A pause of a page operation's thread, measured on the session's clock: the thread blocks meanwhile, as the
// operations run synchronously. A virtual clock that nothing advances never gets there: a caller on one
// passes a pause of its own that advances it instead.
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

void pauseOnClock(const foundation::Clock& clock, foundation::Clock::Duration duration);

}  // namespace browser_provider
