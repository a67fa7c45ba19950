#pragma once
// The pause between the two geometry readings of a click: `pauseOnClock` on the session's clock unless a
// benchmark or a test on a virtual clock passes its own.
#include <functional>

#include "browser_provider/prepared_sessions/runner/session_clock_pause.hpp"

namespace browser_provider {

using ClickPause = std::function<void(foundation::Clock::Duration)>;

}  // namespace browser_provider
