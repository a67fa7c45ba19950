#pragma once
// The facts of the application and the system that every crash and non-fatal report carries, set
// once at launch as the crash reporter's custom keys and repeated in each non-fatal report's reason.
#include <map>
#include <string>

namespace wayfern {

using CrashReportContext = std::map<std::string, std::string>;

// Eleven entries: "app_version", "app_build", "service_environment", "macos_version", "macos_build",
// "architecture", "language", "timezone", "runtime_version", "processor_count",
// "physical_memory_bytes". The key names are the report format's; the values describe this system.
CrashReportContext crashReportContext();

// Sets the crash reporter's user identifier to the empty text and its custom keys to the context.
// Called once by the composition root at launch.
void configureCrashReportContext();

}  // namespace wayfern
