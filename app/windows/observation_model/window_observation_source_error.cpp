#include "app/windows/observation_model/window_observation_source_error.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(WindowObservationSourceError, WindowObservationSourceError::Case);

}  // namespace wayfern
