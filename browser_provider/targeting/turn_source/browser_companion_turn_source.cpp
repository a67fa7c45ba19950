#include "browser_provider/targeting/turn_source/browser_companion_turn_source.hpp"

namespace browser_provider {

BrowserProgramJSONValue BrowserPreparedChromeWindow::jsonValue() const {
  return foundation::JsonObject{{"browserInstanceId", browserInstanceID},
                                {"connectionId", connectionID},
                                {"windowId", windowID},
                                {"nativeWindowId", static_cast<std::uint64_t>(nativeWindowID)},
                                {"processId", processIdentifier},
                                {"processStartSeconds", processStartSeconds},
                                {"processStartMicroseconds", processStartMicroseconds},
                                {"activationId", activationID},
                                {"registrationId", registrationID},
                                {"runtimeGeneration", runtimeGeneration}};
}

}  // namespace browser_provider
