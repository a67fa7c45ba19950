#include "app/computer_use/capture/display_screen_capture_access.hpp"

#include "app/computer_use/native_service/computer_screen_capture_access.hpp"

namespace wayfern {

bool DisplayScreenCaptureAccess::preflight() { return checkScreenCaptureAccess(displayName_).has_value(); }

}  // namespace wayfern
