#include "app/companion/model/target_work/companion_target_window_geometry_operation_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionTargetWindowGeometryOperationFailure,
                                            CompanionTargetWindowGeometryOperationFailure::Case);

}  // namespace wayfern
