#include "app/agent_runtime/process/launch/macos_vaded_app_server_process_configuration.hpp"

#include <string>
#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

[[noreturn]] void abortOnInvalidConfiguration(const char* field, const char* rule) {
  foundation::contractViolation(std::string("app-server process configuration: ") + field + " " + rule);
}

void requireAtLeastOne(std::int64_t value, const char* field) {
  foundation::requireAtLeastOne(value, std::string("app-server process configuration: ") + field);
}

void requireNotNegative(std::int32_t value, const char* field) {
  if (value < 0) abortOnInvalidConfiguration(field, "must not be negative");
}

}  // namespace

MacOSVadedAppServerProcessConfiguration::MacOSVadedAppServerProcessConfiguration(Fields fields)
    : fields_(std::move(fields)) {
  if (!fields_.vadedHomeURL.is_absolute()) abortOnInvalidConfiguration("vadedHomeURL", "must be an absolute path");
  requireNotNegative(fields_.handshakeTimeoutMilliseconds, "handshakeTimeoutMilliseconds");
  requireNotNegative(fields_.terminationTimeoutMilliseconds, "terminationTimeoutMilliseconds");
  requireAtLeastOne(fields_.maximumHandshakeLineByteCount, "maximumHandshakeLineByteCount");
  requireAtLeastOne(fields_.maximumHandshakeJSONDepth, "maximumHandshakeJSONDepth");
  requireAtLeastOne(fields_.maximumHandshakeJSONNodeCount, "maximumHandshakeJSONNodeCount");
  requireAtLeastOne(fields_.maximumClientLineByteCount, "maximumClientLineByteCount");
  requireAtLeastOne(fields_.maximumClientJSONDepth, "maximumClientJSONDepth");
  requireAtLeastOne(fields_.maximumClientJSONNodeCount, "maximumClientJSONNodeCount");
  requireAtLeastOne(fields_.clientEventCapacity, "clientEventCapacity");
  requireAtLeastOne(fields_.maximumPendingRequestCount, "maximumPendingRequestCount");
  for (const auto& entry : fields_.sessionConfigOverrides) {
    if (entry.empty()) abortOnInvalidConfiguration("sessionConfigOverrides", "must not hold an empty override");
  }
}

}  // namespace wayfern
