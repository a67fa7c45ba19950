#pragma once
// What a desktop program did, for the person reading its call: each action and read of its native calls
// in order, with the element and window it was aimed at by the names the person sees on the screen
// (never element ids, window numbers or accessibility attribute names). The worker host builds it from
// the requests it serves and their results; the model never receives it.
//
// The names come from what the session's results showed: listings name windows, reads and inspections
// name elements (by the role and the quoted text of their descriptions, a menu item with the menus it
// sits in), and the windows an action was followed by name theirs. A session keeps them across its
// programs, since a program acts on elements an earlier one read.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/program_host/computer_program_native_routing.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

class ComputerProgramShownNames {
 public:
  static constexpr std::size_t kElementLimit = 4096;
  static constexpr std::size_t kWindowLimit = 256;

  struct Element {
    std::string role;
    std::string name;  // empty when the element shows no text
    std::vector<std::string> menus;  // for a menu item, the menus it was chosen through, outermost first
    friend bool operator==(const Element&, const Element&) = default;
  };
  struct Window {
    std::string title;
    std::string application;
  };

  // Takes in the names a successful result shows.
  void learn(const ComputerProgramNativeReply& reply);
  const Element* element(std::string_view alias) const;
  const Window* window(std::uint32_t windowID) const;
  void clear();

 private:
  void learnElements(const foundation::Json& value, std::vector<Element>& ancestors, int depth);
  void learnWindow(const foundation::Json& value, const char* applicationMember);

  std::map<std::string, Element, std::less<>> elements_;  // by alias ("e12"), never reused in a run
  std::map<std::uint32_t, Window> windows_;
};

class ComputerProgramActivity {
 public:
  static constexpr std::size_t kStepLimit = 64;

  // One native call and its reply; `names` has already learnt from the reply.
  void record(const ComputerProgramNativeRequest& request, const ComputerProgramNativeReply& reply,
              const ComputerProgramShownNames& names);
  // {"steps": [{"kind", "succeeded", "window"?, "application"?, "element"? {"role", "name"}, "menus"?,
  // "keys"?}]}, or null when no call did anything a person would be told of.
  foundation::Json jsonValue() const;

 private:
  foundation::JsonArray steps_;
  // The element the program last clicked in each window: typing there goes into it.
  std::map<std::uint32_t, ComputerProgramShownNames::Element> clicked_;
};

}  // namespace wayfern
