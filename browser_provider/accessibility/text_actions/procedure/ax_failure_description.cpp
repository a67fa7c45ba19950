#include "browser_provider/accessibility/text_actions/procedure/ax_failure_description.hpp"

#include "foundation/text/case_name.hpp"

namespace browser_provider {
namespace {

void appendValue(std::string& text, const foundation::Json& value);

void appendPairs(std::string& text, const foundation::JsonObject& object) {
  text += '(';
  bool first = true;
  for (const auto& [label, value] : object) {
    if (!first) text += ", ";
    first = false;
    text += label;
    text += ": ";
    appendValue(text, value);
  }
  text += ')';
}

void appendValue(std::string& text, const foundation::Json& value) {
  if (const auto* object = value.ifObject()) return appendPairs(text, *object);
  if (const auto* array = value.ifArray()) {
    text += '[';
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (i > 0) text += ", ";
      appendValue(text, (*array)[i]);
    }
    text += ']';
    return;
  }
  // Strings come out quoted and escaped; numbers, booleans and null as JSON writes them.
  text += encodedData(value).value_or("null");
}

}  // namespace

std::string describeFailure(const BrowserProgramFailure& failure) {
  std::string text(foundation::caseName(failure.innermostFailure().kind()));
  const BrowserProgramJSONValue details = failure.detailsJSON();
  if (const auto* object = details.ifObject(); object != nullptr && !object->empty()) appendPairs(text, *object);
  return text;
}

}  // namespace browser_provider
