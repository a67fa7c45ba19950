#include "app/agent_tools/dynamic_tools/parsed_tool_description.hpp"

#include <string>

#include "foundation/contract/contract_violation.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

foundation::Json parsedToolDescription(std::string_view name, std::string_view text) {
  auto parsed = foundation::readJson(text);
  if (!parsed) foundation::contractViolation("the tool description of \"" + std::string(name) + "\" does not parse");
  return std::move(*parsed);
}

}  // namespace wayfern
