#include "platform/sanitizer_environment.hpp"

#include <string_view>

namespace platform {

std::vector<std::string> withSanitizerEnvironment(std::vector<std::string> environment) {
#ifdef CT_SANITIZE
  for (auto& entry : workerSanitizerEntries(Environment::process())) environment.push_back(std::move(entry));
#endif
  return environment;
}

std::uint64_t residentLimitOfThisBuild(std::uint64_t ownLimit) {
#ifdef CT_SANITIZE
  return ownLimit * kSanitizedResidentScale;
#else
  return ownLimit;
#endif
}

std::chrono::milliseconds exitGraceOfThisBuild(std::chrono::milliseconds ownGrace) {
#ifdef CT_SANITIZE
  return ownGrace * kSanitizedExitGraceScale;
#else
  return ownGrace;
#endif
}

std::vector<std::string> workerSanitizerEntries(const Environment& process) {
  std::vector<std::string> entries;
  auto addressOptions = process.value("ASAN_OPTIONS").value_or("");
  if (!addressOptions.contains("quarantine_size_mb=")) {
    if (!addressOptions.empty()) addressOptions += ":";
    addressOptions += "quarantine_size_mb=" + std::to_string(kWorkerSanitizerQuarantineMebibytes);
  }
  entries.push_back("ASAN_OPTIONS=" + addressOptions);
  // GDK_DEBUG: a sanitized run draws GTK without OpenGL (gl-disable), since the GL driver is unloaded
  // before the leak check and what it keeps then shows as frames of no module; a GTK child draws so too.
  for (const std::string_view name : {"LSAN_OPTIONS", "UBSAN_OPTIONS", "GDK_DEBUG"}) {
    if (auto value = process.value(name)) entries.push_back(std::string(name) + "=" + *value);
  }
  return entries;
}

}  // namespace platform
