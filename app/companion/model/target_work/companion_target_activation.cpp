#include "app/companion/model/target_work/companion_target_activation.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionTargetActivationFailure, CompanionTargetActivationFailure::Case);

}  // namespace wayfern
