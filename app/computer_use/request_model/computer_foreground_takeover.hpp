#pragma once
// What the model reads when foreground input gave way to the user: they took the keyboard over, kept
// typing in a window of this application, or moved the pointer during a gesture.
#include <string_view>

namespace wayfern {

inline constexpr std::string_view kForegroundTakenOverByUserMessage =
    "The user took the keyboard over: a window of this application got the focus after this turn's foreground "
    "input, so the target was not brought back to the front and no input was sent. Foreground input stays refused "
    "until the user's next message, so that their typing reaches where they put it. Use background input or "
    "accessibility actions, or stop and wait for the user.";

inline constexpr std::string_view kForegroundHeldForPersonTypingMessage =
    "The user is typing in a window of this application (the companion's composer, say). Foreground input would "
    "take the keyboard from them, so it waited for a pause in their typing; none came within 5 seconds, and "
    "nothing was sent to the target. Try again once they stop, or use background input or accessibility actions, "
    "which leave their keyboard alone.";

inline constexpr std::string_view kForegroundPointerMovedByUserMessage =
    "The user moved the pointer while this foreground gesture was prepared or posted, so it was stopped there: no "
    "button is left held and the pointer stays where the user put it. Part of the gesture may already have reached "
    "the target. Observe the target before deciding whether to repeat it, and leave the pointer to the user while "
    "they use it.";

}  // namespace wayfern
