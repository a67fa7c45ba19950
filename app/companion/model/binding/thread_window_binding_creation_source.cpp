#include "app/companion/model/binding/thread_window_binding_creation_source.hpp"

#include "app/companion/model/binding/binding_case_object.hpp"

namespace wayfern {

using Source = ThreadWindowBindingCreationSource;

foundation::Json toJSON(const Source& source) {
  return caseObjectToJSON<Source::Case>(source.value(), CasePayloadForm::labelled);
}

foundation::Decoded<Source> fromJSON(const foundation::Json& json, foundation::JsonTag<Source>) {
  FOUNDATION_TRY(value, (caseObjectFromJSON<Source::Case, Source::Value>(json, CasePayloadForm::labelled)));
  return Source(std::move(value));
}

}  // namespace wayfern
