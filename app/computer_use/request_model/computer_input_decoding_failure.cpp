#include "app/computer_use/request_model/computer_input_decoding_failure.hpp"

#include "app/computer_use/request_model/computer_argument_checks.hpp"

namespace wayfern {

using InputFailure = ComputerInputRequestDecodingFailure;

InputFailure InputFailure::of(Case kind) {
  InputFailure failure;
  failure.kind = kind;
  return failure;
}

InputFailure InputFailure::unknown(std::vector<std::string> names) {
  auto failure = of(Case::unknownFields);
  failure.fields = std::move(names);
  return failure;
}

InputFailure InputFailure::actionCount(std::int64_t actual, std::int64_t minimum, std::int64_t maximum) {
  auto failure = of(Case::invalidActionCount);
  failure.actual = actual;
  failure.minimum = minimum;
  failure.maximum = maximum;
  return failure;
}

InputFailure InputFailure::invalidAction(std::int64_t index) {
  auto failure = of(Case::invalidAction);
  failure.index = index;
  return failure;
}

InputFailure InputFailure::invalidFields(std::int64_t index, ComputerActionFieldEvidence evidence) {
  auto failure = of(Case::invalidActionFields);
  failure.index = index;
  failure.evidence = std::move(evidence);
  return failure;
}

std::string_view InputFailure::code() const {
  switch (kind) {
    case Case::missingWindowID: return "missingWindowId";
    case Case::invalidWindowID: return "invalidWindowId";
    default: return foundation::caseName(kind);
  }
}

foundation::Json InputFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}};
  switch (kind) {
    case Case::unknownFields: object.emplace("fields", stringArrayJSON(fields)); break;
    case Case::invalidActionCount:
      object.emplace("actual", actual);
      object.emplace("minimum", minimum);
      object.emplace("maximum", maximum);
      break;
    case Case::invalidAction: object.emplace("actionIndex", index); break;
    case Case::invalidActionFields:
      object.emplace("actionIndex", index);
      if (evidence) evidence->appendJSONFields(object);
      break;
    default: break;
  }
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
