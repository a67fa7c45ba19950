#pragma once
// The messages the conversations write (responses, errors, notifications) and the text members they read.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace stand_in {

foundation::Json response(const foundation::Json& id, foundation::Json result);
foundation::Json errorResponse(const foundation::Json& id, std::int64_t code, std::string message);
foundation::Json notification(std::string_view method, foundation::JsonObject params);
// The member's text; empty when it is missing or no text.
std::string stringMember(const foundation::Json& object, std::string_view name);

}  // namespace stand_in
