#pragma once
// What the model reads when foreground input was refused because the user took the keyboard over.
#include <string_view>

namespace wayfern {

inline constexpr std::string_view kForegroundTakenOverByUserMessage =
    "The user took the keyboard over: a window of this application got the focus after this turn's foreground "
    "input, so the target was not brought back to the front and no input was sent. Foreground input stays refused "
    "until the user's next message, so that their typing reaches where they put it. Use background input or "
    "accessibility actions, or stop and wait for the user.";

}  // namespace wayfern
