#pragma once
// Why the global shortcut monitor did not start, or why a recovery left its tap off.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(GlobalShortcutMonitorFailure,
  alreadyRunning,                    // started while it polls or taps
  eventTapUnavailable,               // the session gave no tap on its key events
  eventTapRunLoopSourceUnavailable,  // the tap's events cannot reach the main context
  eventTapEnableFailed               // the tap does not report itself enabled
);

}  // namespace wayfern
