#include "app/companion/model/binding/thread_window_binding_evidence.hpp"

#include "app/companion/model/binding/binding_case_object.hpp"

namespace wayfern {

using Evidence = ThreadWindowBindingEvidence;

foundation::Json toJSON(const Evidence& evidence) {
  return caseObjectToJSON<Evidence::Case>(evidence.value(), CasePayloadForm::unlabelled);
}

foundation::Decoded<Evidence> fromJSON(const foundation::Json& json, foundation::JsonTag<Evidence>) {
  FOUNDATION_TRY(value, (caseObjectFromJSON<Evidence::Case, Evidence::Value>(json, CasePayloadForm::unlabelled)));
  return Evidence(std::move(value));
}

}  // namespace wayfern
