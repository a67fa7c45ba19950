#pragma once
// The skills list as the page sees it: the runtime's built-in skills that belong to the application's
// own workflows are left out.
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// Drops, from the "skills" array of every entry of the result's "data", each skill whose "scope" is
// "system" and whose "name" is a hidden built-in ("plugin-creator"); everything else stays as sent.
VadedJSONValue withoutHiddenSkills(VadedJSONValue result);

}  // namespace wayfern
