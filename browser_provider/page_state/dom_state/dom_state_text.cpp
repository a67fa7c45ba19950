#include "browser_provider/page_state/dom_state/dom_state_text.hpp"

#include <array>
#include <string_view>

#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"

namespace browser_provider {

namespace {

constexpr std::array<std::string_view, 16> kStateAttributes{
    "aria-disabled", "aria-label", "contenteditable", "href",     "name",     "placeholder", "role",     "title",
    "type",          "value",      "checked",         "disabled", "multiple", "readonly",    "required", "selected"};

// Runs of tab, line feed, form feed and carriage return become one blank; then markup is escaped.
std::string cleaned(std::string_view text) {
  std::string collapsed;
  collapsed.reserve(text.size());
  bool inRun = false;
  for (const char character : text) {
    const bool control = character == '\t' || character == '\n' || character == '\f' || character == '\r';
    if (!control) collapsed += character;
    if (control && !inRun) collapsed += ' ';
    inRun = control;
  }
  return escapedMarkup(collapsed);
}

}  // namespace

std::optional<std::string> domStateLine(const foundation::Json& element) {
  const auto* tagName = element.findString("tagName");
  const auto* nodeID = element.findString("node_id");
  if (element.ifObject() == nullptr || tagName == nullptr || nodeID == nullptr) return std::nullopt;
  const auto* attributes = element.find("attributes");
  std::string line = "<" + *tagName + " node_id=" + *nodeID;
  if (attributes != nullptr && attributes->ifObject() != nullptr) {
    for (const auto name : kStateAttributes) {
      const auto* value = attributes->find(name);
      if (value == nullptr) continue;
      const auto* text = value->ifString();
      const auto* flag = value->ifBool();
      if (text != nullptr && !text->empty()) {
        line += " " + std::string(name) + "=\"" + cleaned(*text) + "\"";
      } else if (flag != nullptr && *flag) {
        line += " " + std::string(name) + "=\"true\"";
      }
    }
  }
  const auto* text = element.findString("text");
  if (text == nullptr || text->empty()) return line + " />";
  return line + ">" + cleaned(*text) + "</" + *tagName + ">";
}

std::string domStateText(const foundation::JsonArray& elements) {
  std::string text;
  for (const auto& element : elements) {
    auto line = domStateLine(element);
    if (!line) continue;
    if (!text.empty()) text += '\n';
    text += *line;
  }
  return text;
}

}  // namespace browser_provider
