#pragma once
// One agent workspace directory, named after its UUID.
#include <cstddef>
#include <functional>
#include <string>

#include "foundation/text/uuid.hpp"

namespace wayfern {

struct AgentWorkspaceID {
  foundation::Uuid rawValue;

  // The directory's name: the UUID's lower-case text.
  std::string directoryName() const { return rawValue.lowercaseText(); }

  friend bool operator==(const AgentWorkspaceID&, const AgentWorkspaceID&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::AgentWorkspaceID> {
  std::size_t operator()(const wayfern::AgentWorkspaceID& id) const noexcept {
    return std::hash<foundation::Uuid>{}(id.rawValue);
  }
};
