#include "app/computer_use/program_host/computer_program_activity.hpp"

#include <array>
#include <limits>

namespace wayfern {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Element = ComputerProgramShownNames::Element;

constexpr int kActivityWalkDepth = 64;
constexpr std::string_view kOpeningQuote = "\u201C";
constexpr std::string_view kClosingQuote = "\u201D";

// The methods that only read, by the kind of step a person is told of.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kActivityReadKinds = {{
    {"inspect", "read"},
    {"getAXState", "read"},
    {"read", "read"},
    {"waitFor", "read"},
    {"getAXStateAndScreenshot", "read"},
    {"getScreenshot", "capture"},
    {"captureScreenshot", "capture"},
    {"ocr", "recognizeText"},
    {"readRegion", "readRegion"},
    {"describe", "describe"},
    {"listWindows", "listWindows"},
}};

std::optional<std::uint32_t> activityWindowNumber(const Json* value) {
  if (value == nullptr) return std::nullopt;
  const auto* number = value->ifInteger();
  if (number == nullptr || *number <= 0 || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

// "menu item “Open”; not selected; focused" as its role and its quoted text.
std::optional<Element> elementOfDescription(std::string_view description) {
  const auto roleEnd = description.find(';');
  const std::string_view head = description.substr(0, roleEnd);
  Element element;
  const auto opening = head.find(kOpeningQuote);
  if (opening == std::string_view::npos) {
    element.role = std::string(head);
  } else {
    element.role = std::string(head.substr(0, opening));
    const auto start = opening + kOpeningQuote.size();
    const auto closing = head.rfind(kClosingQuote);
    element.name = std::string(head.substr(start, closing == std::string_view::npos || closing < start ? head.npos
                                                                                                  : closing - start));
  }
  while (!element.role.empty() && element.role.back() == ' ') element.role.pop_back();
  if (element.role.empty()) return std::nullopt;
  return element;
}

bool isMenuItemRole(std::string_view role) { return role.ends_with("menu item"); }

// The menus a menu item was reached through: the named menu items and menu bar items above it, and a
// button whose menu holds it.
std::vector<std::string> menusAbove(const std::vector<Element>& ancestors) {
  std::vector<std::string> menus;
  for (std::size_t index = 0; index < ancestors.size(); ++index) {
    const auto& ancestor = ancestors[index];
    if (ancestor.name.empty()) continue;
    bool opensMenu = isMenuItemRole(ancestor.role) || ancestor.role == "menu bar item" || ancestor.role == "menu button";
    if (!opensMenu && ancestor.role.ends_with("button")) {
      for (std::size_t later = index + 1; later < ancestors.size() && !opensMenu; ++later) {
        opensMenu = ancestors[later].role == "menu";
      }
    }
    if (opensMenu) menus.push_back(ancestor.name);
  }
  return menus;
}

std::string capitalisedKeyWord(std::string word) {
  if (!word.empty() && word.front() >= 'a' && word.front() <= 'z') word.front() = static_cast<char>(word.front() - 'a' + 'A');
  return word;
}

// {"key": "s", "modifiers": ["control"]} as "Control+S".
std::string keyText(const Json& action) {
  std::string text;
  if (const auto* modifiers = action.find("modifiers"); modifiers != nullptr && modifiers->ifArray() != nullptr) {
    for (const auto& modifier : *modifiers->ifArray()) {
      if (const auto* name = modifier.ifString()) text += capitalisedKeyWord(*name) + "+";
    }
  }
  const auto* key = action.findString("key");
  return key != nullptr ? text + capitalisedKeyWord(*key) : std::string();
}

Json elementJSON(const Element& element) { return JsonObject{{"role", element.role}, {"name", element.name}}; }

}  // namespace

void ComputerProgramShownNames::learn(const ComputerProgramNativeReply& reply) {
  std::vector<Element> ancestors;
  if (reply.success) learnElements(reply.value, ancestors, 0);
  for (const auto* feedback : {&reply.actionWindowFeedback, &reply.postObservationWindowFeedback}) {
    if (*feedback) learnElements(**feedback, ancestors, 0);
  }
}

void ComputerProgramShownNames::learnElements(const Json& value, std::vector<Element>& ancestors, int depth) {
  if (depth > kActivityWalkDepth) return;
  if (const auto* array = value.ifArray()) {
    for (const auto& member : *array) learnElements(member, ancestors, depth + 1);
    return;
  }
  const auto* object = value.ifObject();
  if (object == nullptr) return;
  learnWindow(value, "application");
  const auto* alias = value.findString("id");
  const auto* description = value.findString("description");
  std::optional<Element> element = description != nullptr ? elementOfDescription(*description) : std::nullopt;
  if (element && alias != nullptr) {
    if (isMenuItemRole(element->role)) element->menus = menusAbove(ancestors);
    if (elements_.size() >= kElementLimit && !elements_.contains(*alias)) elements_.erase(elements_.begin());
    elements_.insert_or_assign(*alias, *element);
  }
  if (element) ancestors.push_back(*element);
  for (const auto& [name, member] : *object) {
    if (member.ifArray() != nullptr || member.ifObject() != nullptr) learnElements(member, ancestors, depth + 1);
  }
  if (element) ancestors.pop_back();
}

void ComputerProgramShownNames::learnWindow(const Json& value, const char* applicationMember) {
  const auto window = activityWindowNumber(value.find("windowId"));
  const auto* title = value.findString("title");
  if (!window || title == nullptr || title->empty()) return;
  const auto* application = value.findString(applicationMember);
  if (windows_.size() >= kWindowLimit && !windows_.contains(*window)) windows_.erase(windows_.begin());
  auto& known = windows_[*window];
  known.title = *title;
  if (application != nullptr && !application->empty()) known.application = *application;
}

const ComputerProgramShownNames::Element* ComputerProgramShownNames::element(std::string_view alias) const {
  const auto found = elements_.find(alias);
  return found != elements_.end() ? &found->second : nullptr;
}

const ComputerProgramShownNames::Window* ComputerProgramShownNames::window(std::uint32_t windowID) const {
  const auto found = windows_.find(windowID);
  return found != windows_.end() ? &found->second : nullptr;
}

void ComputerProgramShownNames::clear() {
  elements_.clear();
  windows_.clear();
}

void ComputerProgramActivity::record(const ComputerProgramNativeRequest& request, const ComputerProgramNativeReply& reply,
                                     const ComputerProgramShownNames& names) {
  auto window = activityWindowNumber(request.windowTarget.find("windowId"));
  if (!window) window = activityWindowNumber(request.arguments.find("windowId"));
  if (!window) window = activityWindowNumber(reply.windowBinding.find("windowId"));
  // Whether the step was added.
  const auto step = [&](std::string_view kind, const Element* element) {
    JsonObject added{{"kind", std::string(kind)}, {"succeeded", reply.success}};
    if (const auto* known = window ? names.window(*window) : nullptr) {
      added.emplace("window", known->title);
      if (!known->application.empty()) added.emplace("application", known->application);
    }
    if (element != nullptr) {
      added.emplace("element", elementJSON(*element));
      if (!element->menus.empty()) added.emplace("menus", JsonArray(element->menus.begin(), element->menus.end()));
    }
    // A program that reads until it sees what it waits for is told as one read.
    if (steps_.size() >= kStepLimit || (!steps_.empty() && steps_.back() == Json(added))) return false;
    steps_.emplace_back(std::move(added));
    return true;
  };
  const auto clicked = [&](const Element* element) {
    (void)step(element != nullptr && isMenuItemRole(element->role) ? "choose" : "click", element);
    if (element != nullptr && window) clicked_.insert_or_assign(*window, *element);
  };
  const auto aliased = [&](const Json& holder) {
    const auto* alias = holder.findString("elementId");
    return alias != nullptr ? names.element(*alias) : nullptr;
  };
  const auto* actions = request.arguments.find("actions");
  const JsonArray noActions;
  const JsonArray& actionList = actions != nullptr && actions->ifArray() != nullptr ? *actions->ifArray() : noActions;

  if (request.method == "clickElement") {
    clicked(aliased(request.arguments));
  } else if (request.method == "scrollElement") {
    step("scroll", aliased(request.arguments));
  } else if (request.method == "accessibility") {
    for (const auto& action : actionList) {
      const auto* operation = action.findString("operation");
      if (operation == nullptr) continue;
      if (*operation == "performAction") clicked(aliased(action));
      else if (*operation == "setValue" || *operation == "setAttribute") step("setValue", aliased(action));
      else if (*operation == "selectText") step("selectText", aliased(action));
    }
  } else if (request.method == "pointer") {
    const auto* operation = actionList.empty() ? nullptr : actionList.front().findString("operation");
    if (operation == nullptr) return;
    if (*operation == "repeatClick" || *operation == "click" || *operation == "press") clicked(nullptr);
    else if (*operation == "drag") step("drag", nullptr);
    else if (*operation == "scroll") step("scroll", nullptr);
  } else if (request.method == "keyboard") {
    const auto focused = window ? clicked_.find(*window) : clicked_.end();
    const Element* into = focused != clicked_.end() ? &focused->second : nullptr;
    for (const auto& action : actionList) {
      const auto* operation = action.findString("operation");
      if (operation == nullptr) continue;
      if (*operation == "typeText") {
        step("type", into);
      } else if (*operation == "paste") {
        step("paste", into);
      } else if (const auto keys = keyText(action); !keys.empty()) {
        // A run of keys is one step naming them all.
        auto* last = steps_.empty() ? nullptr : steps_.back().ifObject();
        auto* listed = last != nullptr && last->contains("keys") ? (*last)["keys"].ifArray() : nullptr;
        if (listed != nullptr && listed->size() < kStepLimit) {
          listed->emplace_back(keys);
          continue;
        }
        if (step("keys", nullptr)) (*steps_.back().ifObject())["keys"] = JsonArray{Json(keys)};
      }
    }
  } else if (request.method == "listApplications") {
    step("listApplications", nullptr);
  } else {
    for (const auto& [method, kind] : kActivityReadKinds) {
      if (request.method == method) step(kind, nullptr);
    }
  }
}

Json ComputerProgramActivity::jsonValue() const {
  if (steps_.empty()) return Json();
  return JsonObject{{"steps", steps_}};
}

}  // namespace wayfern
