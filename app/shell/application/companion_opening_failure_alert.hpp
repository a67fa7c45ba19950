#pragma once
// What the person sees when a click on the mascot (or the shortcut, or the status menu's toggle) could
// not open the companion: a dialog saying so and what to do, and a line on standard error with the
// failure's cases. A toggle refused because the companion is still opening or closing, or a new task the
// conversation refused, says nothing: the next click works.
#include <string>

#include "app/companion/entry_points/companion_entry_point_failures.hpp"

namespace wayfern {

// The failure's case and the cases it wraps, outermost first: "activation / activationFailed / host".
std::string companionOpeningFailureCases(const CompanionMascotToggleFailure& failure);

// Shows the dialog (one at a time: a later failure while it shows replaces nothing) and logs the line.
void presentCompanionOpeningFailure(const CompanionMascotToggleFailure& failure);

}  // namespace wayfern
