#include "browser_provider/page_operations/page_waits/page_wait_condition.hpp"

#include <initializer_list>

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

std::unexpected<Failure> refused(std::string_view message) {
  return std::unexpected(Failure::workerProtocolViolation(std::string(message)));
}

bool hasExactly(const JsonObject& object, std::initializer_list<std::string_view> keys) {
  if (object.size() != keys.size()) return false;
  for (const auto key : keys) {
    if (findMember(object, key) == nullptr) return false;
  }
  return true;
}

// UTF-16 code units of valid UTF-8 text: four-byte sequences take two.
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if ((value & 0xC0) != 0x80) units += value >= 0xF0 ? 2 : 1;
  }
  return units;
}

bool blankText(std::string_view text) { return text.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos; }

// Non-empty, at most 1,024 bytes, no NUL.
bool boundedIdentifier(const std::string* text) {
  return text != nullptr && !text->empty() && text->size() <= 1'024 && text->find('\0') == std::string::npos;
}

std::optional<BrowserPageElementWaitState> elementState(const JsonObject& object) {
  const auto* name = findString(object, "state");
  return name != nullptr ? foundation::caseFromName<BrowserPageElementWaitState>(*name) : std::nullopt;
}

}  // namespace

std::expected<BrowserPageWaitCondition, Failure> decodePageWaitCondition(const Json& value) {
  const auto* object = value.ifObject();
  const auto* kind = object != nullptr && !object->empty() ? findString(*object, "kind") : nullptr;
  if (kind == nullptr) return refused("page.waitFor condition invalid");
  if (*kind == "load") {
    const auto* name = findString(*object, "state");
    const auto state = name != nullptr ? foundation::caseFromName<BrowserPageLoadWaitState>(*name) : std::nullopt;
    if (!hasExactly(*object, {"kind", "state"}) || !state) return refused("page.waitFor load condition invalid");
    return BrowserPageLoadWaitCondition{*state};
  }
  if (*kind == "text") {
    const auto* text = findString(*object, "text");
    const auto state = elementState(*object);
    if (!hasExactly(*object, {"kind", "text", "state"}) || text == nullptr || blankText(*text) ||
        utf16Length(*text) > kPageWaitTextMaximumUTF16 || !state) {
      return refused("page.waitFor text condition invalid");
    }
    return BrowserPageTextWaitCondition{*text, *state};
  }
  if (*kind == "element") {
    const auto* snapshotID = findString(*object, "snapshotId");
    const auto* reference = findString(*object, "elementRef");
    const auto state = elementState(*object);
    if (!hasExactly(*object, {"kind", "snapshotId", "elementRef", "state"}) || !boundedIdentifier(snapshotID) ||
        !boundedIdentifier(reference) || !state) {
      return refused("page.waitFor element condition invalid");
    }
    return BrowserPageElementWaitCondition{*snapshotID, *reference, *state};
  }
  return refused("page.waitFor condition kind invalid");
}

std::string_view pageWaitConditionKind(const BrowserPageWaitCondition& condition) {
  static constexpr std::string_view kinds[] = {"load", "text", "element"};
  return kinds[condition.index()];
}

std::string_view pageWaitDesiredState(const BrowserPageWaitCondition& condition) {
  return std::visit([](const auto& each) { return foundation::caseName(each.state); }, condition);
}

Json pageWaitConditionJSON(const BrowserPageWaitCondition& condition) {
  JsonObject object{{"kind", std::string(pageWaitConditionKind(condition))},
                    {"state", std::string(pageWaitDesiredState(condition))}};
  if (const auto* text = std::get_if<BrowserPageTextWaitCondition>(&condition)) {
    object.emplace("text", text->text);
    object.emplace("matching", "normalizedCaseInsensitiveSubstring");
  }
  if (const auto* element = std::get_if<BrowserPageElementWaitCondition>(&condition)) {
    object.emplace("snapshotId", element->snapshotID);
    object.emplace("elementRef", element->elementReference);
  }
  return object;
}

Json pageWaitMatchJSON(const BrowserPageWaitMatch& match) {
  JsonObject object{{"observedState", match.observedState}, {"document", match.frame.jsonValue()}};
  if (match.triggeringEvent) object.emplace("triggeringEvent", *match.triggeringEvent);
  if (match.sourceNodeCount) object.emplace("sourceNodeCount", *match.sourceNodeCount);
  if (match.observedCharacters) object.emplace("observedCharacters", *match.observedCharacters);
  return object;
}

}  // namespace browser_provider
