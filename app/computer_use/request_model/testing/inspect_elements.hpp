#pragma once
// Inspected elements as the computer-use tests build them: an id (or none), a description, children.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/computer_use/request_model/computer_inspect_result.hpp"

namespace wayfern::testing {

inline ComputerInspectElement inspectElement(std::optional<std::string> id, std::string description,
                                             std::vector<ComputerInspectElement> children = {}) {
  ComputerInspectElement element;
  element.id = std::move(id);
  element.description = std::move(description);
  element.children = std::move(children);
  return element;
}

}  // namespace wayfern::testing
