#pragma once
// The element numbers of every window a session's observations showed, each with the window binding it
// was made under: while the binding holds an element keeps its number across observations, and a new
// binding (a new window under the number, a restarted owner) numbers afresh. The worker host applies it
// to each bound result before the result leaves the application.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/program_host/computer_program_element_numbering.hpp"
#include "app/computer_use/tool_values/computer_tool_content_item.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

class ComputerProgramWindowElementNumbers {
 public:
  using Render = std::function<std::string(const foundation::Json&)>;

  struct Numbered {
    foundation::Json value;
    // The text of each observation as rendered before numbering, mapped to the text of its numbered form.
    std::map<std::string, std::string, std::less<>> renderedTexts;
  };

  // `value` with its observations numbered: the value itself when it carries "elements" or "queries" and
  // an integer "windowId", else its "accessibility" and "state" members. An observation is complete (its
  // absent elements lose their numbers) when it is of `fullAXWindowID`, holds no queries, is not marked
  // partial and has nothing truncated. Nothing when an observation's shape breaks the numbering.
  std::optional<Numbered> number(const foundation::Json& value, const foundation::Json& binding,
                                 std::optional<std::uint32_t> fullAXWindowID, const Render& render);
  void clear() { windows_.clear(); }

  // `items` with each text that an observation had before numbering replaced by its numbered text.
  static std::vector<ComputerToolContentItem> replacingRenderedTexts(std::vector<ComputerToolContentItem> items,
                                                                     const Numbered& numbered);

 private:
  struct Window {
    foundation::Json binding;
    ComputerProgramElementNumbering numbering;
  };

  std::optional<foundation::Json> numberValue(const foundation::Json& value, const foundation::Json& binding,
                                              std::optional<std::uint32_t> fullAXWindowID, const Render& render,
                                              Numbered& numbered);

  std::map<std::uint32_t, Window> windows_;
};

}  // namespace wayfern
