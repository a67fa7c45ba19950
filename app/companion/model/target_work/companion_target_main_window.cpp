#include "app/companion/model/target_work/companion_target_main_window.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionTargetMainWindowReadingFailure,
                                            CompanionTargetMainWindowReadingFailure::Case);

}  // namespace wayfern
