#pragma once
// What the person sees when a click on the mascot (or the shortcut, or the status menu's toggle) could
// not open the companion: a dialog over our window saying what is wrong and what to do, in the interface
// language, and a line on standard error with the failure's cases. A toggle refused because the companion
// is still opening or closing, or a new task the conversation refused, says nothing: the next click works.
#include <string>

#include <gtk/gtk.h>

#include "app/companion/entry_points/companion_entry_point_failures.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

// The failure's case and the cases it wraps, outermost first: "activation / activationFailed / host".
std::string companionOpeningFailureCases(const CompanionMascotToggleFailure& failure);

// The dialog's texts: its title, then what is wrong and what to do.
struct CompanionOpeningFailureWords {
  std::string title;
  std::string advice;
};
CompanionOpeningFailureWords companionOpeningFailureWords(const CompanionMascotToggleFailure& failure,
                                                          WayfernLanguage language);

// Shows the dialog over `parent` (null: no window of ours shows; one at a time: a later failure while it
// shows replaces nothing) and logs the line.
void presentCompanionOpeningFailure(const CompanionMascotToggleFailure& failure, WayfernLanguage language,
                                    GtkWindow* parent);

}  // namespace wayfern
