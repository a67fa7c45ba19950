#include "app/companion/entry_points/home_companion_window_selection.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(HomeCompanionWindowSelectionFailure, HOME_COMPANION_WINDOW_SELECTION_FAILURE_CASES);

}  // namespace wayfern
