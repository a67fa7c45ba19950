#pragma once
// For tests: a process's windows as a screen reader walks them over AT-SPI (accessible_names.py beside
// this file, with the system's pyatspi), and what in them a person could not tell by its name: a
// toolkit's, the web engine's or our own class name, or the application id, anywhere; no name at all on
// something a person acts on or moves between (a button, an entry, a list row, a scroll bar, a window).
#include <algorithm>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "platform/accessibility/atspi/atspi_names.hpp"

namespace platform::testing {

// What a screen reader read of one accessible: its role, name and the accessibles above it.
struct ReadAccessible {
  std::string role;
  std::string name;
  std::string path;  // "frame \"Settings\" > panel \"\" > ..."
  int depth = 0;     // 0 the application, 1 its windows, ...
};

inline std::ostream& operator<<(std::ostream& out, const ReadAccessible& read) {
  return out << read.role << " \"" << read.name << "\" in " << (read.path.empty() ? "(the application)" : read.path);
}

// The accessibles accessible_names.py printed, one JSON object a line, in the order of its walk.
inline std::vector<ReadAccessible> readAccessibleWalk(std::string_view printed) {
  std::vector<ReadAccessible> walked;
  std::vector<std::string> above;  // the steps down to the line read last
  for (std::size_t start = 0; start < printed.size();) {
    const auto end = std::min(printed.find('\n', start), printed.size());
    if (const auto read = foundation::readJson(printed.substr(start, end - start))) {
      const auto text = [](const std::string* given) { return given ? *given : std::string(); };
      const auto* depth = read->find("depth");
      ReadAccessible accessible{.role = text(read->findString("role")), .name = text(read->findString("name")), .path = {},
                                .depth = depth && depth->ifInteger() ? int(*depth->ifInteger()) : 0};
      above.resize(std::min(above.size(), std::size_t(accessible.depth)));
      for (const std::string& step : above) accessible.path += (accessible.path.empty() ? "" : " > ") + step;
      above.push_back(accessible.role + " \"" + accessible.name + "\"");
      walked.push_back(std::move(accessible));
    }
    start = end + 1;
  }
  return walked;
}

// Roles a person acts on or moves between: each needs a name that says what it is.
inline const std::set<std::string>& rolesNeedingNames() {
  static const std::set<std::string> roles{
      "push button", "toggle button",  "check box", "radio button", "entry",     "password text", "combo box",
      "menu item",   "check menu item", "radio menu item", "menu",   "menu bar",  "page tab",      "page tab list",
      "list",        "list box",       "list item", "slider",       "spin button", "link",        "tree",
      "tree table",  "table",          "switch",    "frame",        "dialog",    "window",        "alert",
      "scroll bar",  "scroll pane"};
  return roles;
}

// A name that is a toolkit's, the web engine's or our own class name (GtkScrollbar, WebKitWebView,
// CtCompanionHosting) or the application id: what GTK reads out where no name was given.
inline bool isInternalName(const std::string& name) {
  static const std::regex className("(Ct|WebKit)[A-Z][A-Za-z0-9]*");
  return name == "ai.corvane.talvo" || platform::isToolkitClassName(name) || std::regex_match(name, className);
}

// Every accessible of the walk a person could not tell by its name.
inline std::vector<ReadAccessible> unreadableByName(const std::vector<ReadAccessible>& walked) {
  std::vector<ReadAccessible> unreadable;
  std::ranges::copy_if(walked, std::back_inserter(unreadable), [](const ReadAccessible& read) {
    return isInternalName(read.name) || (read.name.empty() && rolesNeedingNames().contains(read.role));
  });
  return unreadable;
}

}  // namespace platform::testing
