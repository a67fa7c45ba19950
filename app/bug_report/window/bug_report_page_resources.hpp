#pragma once
// Our own bug-report page, carried in the program: its document, style sheet and scripts (the form's module
// and the module of what it says of missing fields, which the conversation page's form shares), served to
// the report window's web view at `kBugReportPageURL` through the scheme of that name.
#include <string_view>

namespace wayfern {

inline constexpr std::string_view kBugReportPageScheme = "corvane-talvo-bug-report";
inline constexpr std::string_view kBugReportPageURL = "corvane-talvo-bug-report://report/BugReport.html";

std::string_view bugReportPageHTML();
std::string_view bugReportPageStyle();
std::string_view bugReportPageScript();
std::string_view bugReportPageFieldsScript();

}  // namespace wayfern
