#pragma once
// The five facts of a window snapshot and the values four of them take.
#include "foundation/text/case_name.hpp"

namespace wayfern {

// Case order is the order of the facts in a snapshot.
FOUNDATION_NAMED_ENUM(WindowObservedFactKind, geometry, lifecycle, visibility, fullscreen, spacePhase);

FOUNDATION_NAMED_ENUM(WindowVisibility,
                      orderedOnScreen,  // in the window server's on-screen order
                      notOrderedOnScreen);

FOUNDATION_NAMED_ENUM(WindowLifecycle, live, minimized,
                      closed,            // the window no longer exists
                      processTerminated  // its process has ended
);

FOUNDATION_NAMED_ENUM(WindowFullscreen, windowed, fullscreen);

// Whether the desktop is settled or between spaces.
FOUNDATION_NAMED_ENUM(DesktopSpacePhase, stable, transitioning);

}  // namespace wayfern
