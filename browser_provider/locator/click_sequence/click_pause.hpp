#pragma once
// The pause between the two geometry readings of a click. It blocks the calling thread, measured on the
// session's clock; a benchmark or a test on a virtual clock passes its own.
#include <functional>

#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

using ClickPause = std::function<void(foundation::Clock::Duration)>;

// Blocks until `clock` reached now + the duration. A virtual clock that nothing advances meanwhile never
// gets there: a caller on one passes a pause that advances it instead.
void pauseOnClock(const foundation::Clock& clock, foundation::Clock::Duration duration);

}  // namespace browser_provider
