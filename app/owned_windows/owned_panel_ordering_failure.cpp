#include "app/owned_windows/owned_panel_ordering_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(OwnedPanelOrderingFailure, OWNED_PANEL_ORDERING_FAILURE_CASES);

}  // namespace wayfern
