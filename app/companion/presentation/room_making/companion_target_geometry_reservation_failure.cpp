#include "app/companion/presentation/room_making/companion_target_geometry_reservation_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionTargetGeometryReservationFailure,
                                            CompanionTargetGeometryReservationFailure::Case);

}  // namespace wayfern
