#include "app/windows/observation_controller/window_observation_controller_event.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(WindowObservationControllerFailure, WindowObservationControllerFailure::Case);
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(WindowObservationControllerEvent, WindowObservationControllerEvent::Case);

}  // namespace wayfern
