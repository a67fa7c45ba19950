#pragma once
// Which launch of the app-server is running: the runtime bus turns `instanceID` into the runtime
// generation, so two launches never share an identity.
#include <cstdint>
#include <string>

#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct VadedAppServerProcessIdentity {
  // The owned-browser runtime's generation when one was prepared before the launch, else random.
  foundation::Uuid instanceID;
  std::int32_t processIdentifier = 0;
  VadedAppServerArchitecture architecture = VadedAppServerArchitecture::arm64;
  std::string runtimeVersion;  // as the version probe reported it
  friend bool operator==(const VadedAppServerProcessIdentity&, const VadedAppServerProcessIdentity&) = default;
};

}  // namespace wayfern
