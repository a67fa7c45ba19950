#pragma once
// What a scenario's "configuration" member says about the stand-in's layered configuration.
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"

namespace stand_in {

struct LayeredConfigBehaviour {
  foundation::Json user = foundation::JsonObject{};  // the user layer the first run starts from
  std::optional<foundation::Json> system;            // a layer below the user's
  std::optional<foundation::Json> overrides;         // a layer above it: a write under one of its keys is "okOverridden"
  bool userLayer = true;                             // false: the read shows no user layer
  // Writes of these key paths are answered as done but change nothing (a runtime that ignores them).
  std::vector<std::string> unappliedKeyPaths;
  friend bool operator==(const LayeredConfigBehaviour&, const LayeredConfigBehaviour&) = default;
};

}  // namespace stand_in
