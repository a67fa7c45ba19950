#pragma once
// One agent workspace directory, named after its UUID.
#include <cstddef>
#include <functional>
#include <string>

#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct AgentWorkspaceID : foundation::TypedID<AgentWorkspaceID, foundation::Uuid> {
  // The directory's name: the UUID's lower-case text.
  std::string directoryName() const { return rawValue.lowercaseText(); }
};

}  // namespace wayfern
