#pragma once
// The short, bounded identifier that analytics events carry as `failure_code`, and the category of
// an error. Pure; callable from any thread.
#include <string>
#include <string_view>

#include "app/feedback_telemetry/telemetry/reportable_error.hpp"

namespace wayfern {

// An owned-browser runtime failure: its normalised code. Otherwise the longest prefix of the
// description made of letters, numbers and "_" (the case name), at most 80 characters, each
// character outside [A-Za-z0-9._-] replaced by "_". May be empty.
std::string telemetryErrorIdentifier(const ReportableError& error);

// One of eighteen known codes as it is; a code that begins with one of eight stage names and a full
// stop gives the stage name (artifacts keep seven known kinds); anything else
// "ownedBrowserRuntimeUnknown".
std::string ownedBrowserRuntimeFailureIdentifier(std::string_view code);

// The raw value of the category that the classifier finds in the error's description.
std::string telemetryFailureCategoryOfError(const ReportableError& error);

}  // namespace wayfern
