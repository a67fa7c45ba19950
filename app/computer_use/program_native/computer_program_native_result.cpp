#include "app/computer_use/program_native/computer_program_native_result.hpp"

#include <array>

#include "app/computer_use/native_service/computer_program_ax_difference.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

namespace {

constexpr std::string_view kSelfApplicationMessage =
    "Computer tools cannot read or operate Corvane Talvo itself. Ask the user to perform this step manually; do not "
    "retry through another Computer input or observation method.";

// Members the accessibility outline shows in its own lines, never in the trailing JSON line.
constexpr std::array<std::string_view, 10> kOutlineKeys = {"windowId",       "elements", "queries", "scrollRegions",
                                                           "status",         "reason",   "limit",   "coordinateSpace",
                                                           "truncated",      "relatedWindows"};

bool isOutlineKey(std::string_view key) {
  for (const auto outlineKey : kOutlineKeys) {
    if (outlineKey == key) return true;
  }
  return false;
}

bool isTrue(const foundation::Json* value) { return value != nullptr && value->ifBool() != nullptr && *value->ifBool(); }

std::string renderJSONForm(const foundation::Json& value) {
  auto text = foundation::writeJson(value, {.escapeSlash = false});
  if (!text) return "resultEncodingFailed";
  return std::move(*text);
}

std::string indentation(std::int64_t depth) { return std::string(static_cast<std::size_t>(depth < 0 ? 0 : depth) * 2, ' '); }

std::string renderOutline(const foundation::JsonObject& object) {
  std::vector<std::string> lines;
  if (const auto* windowID = findMember(object, "windowId"); windowID != nullptr && windowID->ifInteger() != nullptr) {
    lines.push_back("Window " + std::to_string(*windowID->ifInteger()) + " \u00B7 AX");
  }
  for (const std::string_view key : {"status", "reason", "limit", "coordinateSpace"}) {
    if (const auto* text = findString(object, key)) lines.push_back(std::string(key) + ": " + *text);
  }
  std::int64_t counter = 0;
  if (const auto* elements = findMember(object, "elements"); elements != nullptr && elements->ifArray() != nullptr) {
    for (const auto& element : *elements->ifArray()) ComputerProgramNativeResult::renderTreeText(element, 0, counter, lines);
  }
  if (const auto* queries = findMember(object, "queries"); queries != nullptr && queries->ifArray() != nullptr) {
    for (const auto& entry : *queries->ifArray()) {
      const auto* query = entry.ifObject();
      if (query == nullptr) continue;
      const auto* queryText = findMember(*query, "query");
      lines.push_back("Query " + ComputerProgramNativeResult::renderText(queryText ? *queryText : foundation::Json()) + ":");
      if (const auto* matches = findMember(*query, "matches"); matches != nullptr && matches->ifArray() != nullptr) {
        if (matches->ifArray()->empty()) {
          lines.emplace_back("  [no matches in observed coverage]");
        } else {
          for (const auto& match : *matches->ifArray()) ComputerProgramNativeResult::renderTreeText(match, 1, counter, lines);
        }
      }
      if (isTrue(findMember(*query, "truncated"))) lines.emplace_back("  [query coverage truncated]");
    }
  }
  if (const auto* regions = findMember(object, "scrollRegions");
      regions != nullptr && regions->ifArray() != nullptr && !regions->ifArray()->empty()) {
    lines.emplace_back("Scroll regions (not scanned):");
    for (const auto& region : *regions->ifArray()) ComputerProgramNativeResult::renderTreeText(region, 1, counter, lines);
  }
  if (const auto* related = findMember(object, "relatedWindows"); related != nullptr && related->ifArray() != nullptr) {
    for (const auto& entry : *related->ifArray()) {
      const auto* window = entry.ifObject();
      if (window == nullptr) continue;
      const auto* windowID = findMember(*window, "windowId");
      if (windowID == nullptr || windowID->ifInteger() == nullptr) continue;
      lines.push_back("Window " + std::to_string(*windowID->ifInteger()) + " \u00B7 separate AX window (not read)");
      if (const auto* nextStep = findString(*window, "nextStep")) lines.push_back("  " + *nextStep);
    }
  }
  if (isTrue(findMember(object, "truncated"))) lines.emplace_back("[truncated; read a specific element for more]");
  foundation::JsonObject rest;
  for (const auto& [key, member] : object) {
    if (!isOutlineKey(key)) rest.emplace(key, member);
  }
  if (!rest.empty()) lines.push_back(renderJSONForm(foundation::Json(std::move(rest))));
  std::string text;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) text += '\n';
    text += lines[index];
  }
  return text;
}

}  // namespace

ComputerProgramNativeResult ComputerProgramNativeResult::failure(std::string_view code) {
  return failureWithValue(foundation::JsonObject{{"error", std::string(code)}, {"decisionRequired", true}});
}

ComputerProgramNativeResult ComputerProgramNativeResult::failureWithValue(foundation::Json value) {
  ComputerProgramNativeResult result;
  result.value = std::move(value);
  return result;
}

ComputerProgramNativeResult ComputerProgramNativeResult::selfApplicationUnsupported() {
  return failureWithValue(foundation::JsonObject{{"error", "selfApplicationUnsupported"},
                                          {"message", std::string(kSelfApplicationMessage)},
                                          {"actionPerformed", false},
                                          {"decisionRequired", true}});
}

bool ComputerProgramNativeResult::mayHaveSubmittedInput(const ComputerProgramNativeResult& result) {
  if (!result.isAction) return false;
  if (result.success) return true;
  const auto* value = result.value.ifObject();
  if (value == nullptr) return true;
  const auto* status = findString(*value, "status");
  if (status == nullptr || *status != "failed") return true;
  if (const auto* delivery = findString(*value, "delivery"); delivery != nullptr && *delivery == "foreground") return true;
  const auto* events = findMember(*value, "eventsSubmitted");
  if (events == nullptr || events->ifInteger() == nullptr || *events->ifInteger() != 0) return true;
  if (const auto* mutations = findMember(*value, "preparationMutationsSubmitted");
      mutations != nullptr && (mutations->ifInteger() == nullptr || *mutations->ifInteger() != 0)) {
    return true;
  }
  const auto* focusClick = findMember(*value, "focusClickSubmitted");
  return focusClick == nullptr || focusClick->ifBool() == nullptr || *focusClick->ifBool();
}

std::string ComputerProgramNativeResult::renderText(const foundation::Json& value) {
  if (const auto* object = value.ifObject();
      object != nullptr && (object->contains("elements") || object->contains("queries"))) {
    return renderOutline(*object);
  }
  return renderJSONForm(value);
}

void ComputerProgramNativeResult::renderTreeText(const foundation::Json& element, std::int64_t depth, std::int64_t& counter,
                                                 std::vector<std::string>& lines) {
  const auto* object = element.ifObject();
  if (object == nullptr) return;
  std::string label;
  if (const auto* id = findMember(*object, "id"); id != nullptr && id->ifString() != nullptr) {
    const auto* index = findMember(*object, "elementIndex");
    label = std::to_string(index != nullptr && index->ifInteger() != nullptr ? *index->ifInteger() : counter) + " ";
    ++counter;
  }
  const auto* description = findString(*object, "description");
  foundation::JsonObject rest;
  for (const auto& [key, member] : *object) {
    if (key != "id" && key != "elementIndex" && key != "description" && key != "children" && key != "childrenTruncated") {
      rest.emplace(key, member);
    }
  }
  std::string line = indentation(depth) + label + (description ? *description : std::string());
  if (!rest.empty()) line += " " + renderText(foundation::Json(std::move(rest)));
  lines.push_back(std::move(line));
  if (isTrue(findMember(*object, "childrenTruncated"))) lines.push_back(indentation(depth + 1) + "[children truncated]");
  if (const auto* children = findMember(*object, "children"); children != nullptr && children->ifArray() != nullptr) {
    for (const auto& child : *children->ifArray()) renderTreeText(child, depth + 1, counter, lines);
  }
}

std::optional<std::string> ComputerProgramNativeResult::accessibilityChangeSummary(const foundation::Json& previous,
                                                                                 const foundation::Json& current,
                                                                                 std::uint32_t windowID) {
  const auto renderNode = [](const foundation::Json& element, std::int64_t depth, std::int64_t index) {
    auto numbered = element;
    if (auto* object = numbered.ifObject()) (*object)["elementIndex"] = index;
    std::int64_t counter = index;
    std::vector<std::string> lines;
    renderTreeText(numbered, depth, counter, lines);
    return lines;
  };
  return ComputerProgramAXDifference::summary(previous, current, windowID, renderNode);
}

}  // namespace wayfern
