// The fill control script's answer turned into a control, rule by rule, including answers no page gives.
#include "browser_provider/element_actions/fill_control/fill_control_metadata.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using MetadataFailureKind = BrowserPageFillFailureKind;

JsonObject controlAnswer(std::string nodeName, Json inputType, JsonObject changes = {}) {
  JsonObject value{{"connected", true},
                   {"topLevelDocument", true},
                   {"nodeName", std::move(nodeName)},
                   {"inputType", std::move(inputType)},
                   {"contentEditable", false},
                   {"disabled", false},
                   {"readOnly", false},
                   {"maximumLength", -1}};
  for (auto& [key, member] : changes) {
    if (member.isNull() && key != "inputType") {
      value.erase(key);
    } else {
      value[key] = member;
    }
  }
  return value;
}

BrowserProgramFailure metadataRefusal(MetadataFailureKind kind, std::string evidence) {
  return BrowserProgramFailure::pageFillFailed(kind, std::move(evidence), false);
}

TEST(FillControlMetadata, TurnsTheScriptsAnswerIntoTheControlOrTheReasonItTakesNoText) {
  using Control = BrowserPageFillControlBinding;
  using ControlKind = BrowserPageFillControlKind;
  const auto invalid = metadataRefusal(MetadataFailureKind::controlObservationInvalid, "fill control metadata invalid");
  const auto unsupported = metadataRefusal(MetadataFailureKind::unsupportedElement,
                                           "element is not a supported editable input, textarea, or contenteditable");
  struct Case {
    const char* name;
    JsonObject value;
    std::expected<Control, BrowserProgramFailure> expected;
  };
  const std::vector<Case> cases = {
      {"text input with a maximum", controlAnswer("input", "text", {{"maximumLength", 5}}),
       Control{ControlKind::input, "input", "text", 5, false}},
      {"password input is sensitive", controlAnswer("input", "password"),
       Control{ControlKind::input, "input", "password", std::nullopt, true}},
      {"number input", controlAnswer("input", "number"),
       Control{ControlKind::input, "input", "number", std::nullopt, false}},
      {"textarea keeps its maximum, no input type", controlAnswer("textarea", nullptr, {{"maximumLength", 40}}),
       Control{ControlKind::textarea, "textarea", std::nullopt, 40, false}},
      {"content-editable has no maximum",
       controlAnswer("div", nullptr, {{"contentEditable", true}, {"maximumLength", 9}}),
       Control{ControlKind::contentEditable, "div", std::nullopt, std::nullopt, false}},
      {"content-editable input of an unsupported type", controlAnswer("input", "checkbox", {{"contentEditable", true}}),
       Control{ControlKind::contentEditable, "input", std::nullopt, std::nullopt, false}},
      {"maximum as an unsigned integer", controlAnswer("input", "url", {{"maximumLength", Json(std::uint64_t{7})}}),
       Control{ControlKind::input, "input", "url", 7, false}},
      {"checkbox", controlAnswer("input", "checkbox"), std::unexpected(unsupported)},
      {"input type in mixed case is no type", controlAnswer("input", "Search"), std::unexpected(unsupported)},
      {"button", controlAnswer("button", nullptr), std::unexpected(unsupported)},
      {"disabled comes before the kind", controlAnswer("input", "checkbox", {{"disabled", true}}),
       std::unexpected(metadataRefusal(MetadataFailureKind::disabled, "DOM control is disabled"))},
      {"disabled before read-only", controlAnswer("input", "text", {{"disabled", true}, {"readOnly", true}}),
       std::unexpected(metadataRefusal(MetadataFailureKind::disabled, "DOM control is disabled"))},
      {"read-only", controlAnswer("textarea", nullptr, {{"readOnly", true}}),
       std::unexpected(metadataRefusal(MetadataFailureKind::readOnly, "DOM control is read-only"))},
      {"disconnected", controlAnswer("input", "text", {{"connected", false}}), std::unexpected(invalid)},
      {"another document", controlAnswer("input", "text", {{"topLevelDocument", false}}), std::unexpected(invalid)},
      {"connected as a number", controlAnswer("input", "text", {{"connected", 1}}), std::unexpected(invalid)},
      {"maximum not an integer", controlAnswer("input", "text", {{"maximumLength", 3.5}}), std::unexpected(invalid)},
      {"maximum a whole double", controlAnswer("input", "text", {{"maximumLength", 3.0}}), std::unexpected(invalid)},
      {"maximum above the signed range",
       controlAnswer("input", "text", {{"maximumLength", Json(std::uint64_t{1} << 63)}}), std::unexpected(invalid)},
      {"node name of 129 bytes", controlAnswer(std::string(129, 'a'), nullptr, {{"contentEditable", true}}),
       std::unexpected(invalid)},
      {"node name of 128 bytes", controlAnswer(std::string(128, 'a'), nullptr, {{"contentEditable", true}}),
       Control{ControlKind::contentEditable, std::string(128, 'a'), std::nullopt, std::nullopt, false}},
      {"input type of 129 bytes", controlAnswer("input", std::string(129, 't')), std::unexpected(invalid)},
      {"input type a number", controlAnswer("input", 3), std::unexpected(invalid)},
      {"input type missing",
       [] {
         auto value = controlAnswer("input", "text");
         value.erase("inputType");
         return value;
       }(),
       std::unexpected(invalid)},
      {"disabled missing", controlAnswer("input", "text", {{"disabled", nullptr}}), std::unexpected(invalid)},
      {"node name missing", controlAnswer("input", "text", {{"nodeName", nullptr}}), std::unexpected(invalid)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseFillControlMetadata(c.value), c.expected);
  }
}

}  // namespace
}  // namespace browser_provider
