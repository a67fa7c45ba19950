#include "app/companion/model/binding/thread_window_binding_lifecycle.hpp"

#include "app/companion/model/binding/binding_case_object.hpp"

namespace wayfern {

foundation::Json toJSON(ThreadWindowBindingLifecycle lifecycle) {
  return foundation::taggedCase(foundation::caseName(lifecycle));
}

foundation::Decoded<ThreadWindowBindingLifecycle> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<ThreadWindowBindingLifecycle>) {
  FOUNDATION_TRY(tagged, foundation::readTaggedCase(json, foundation::caseNames<ThreadWindowBindingLifecycle>()));
  if (auto empty = checkEmptyCasePayload(tagged); !empty) return std::unexpected(std::move(empty).error());
  return *foundation::caseFromName<ThreadWindowBindingLifecycle>(tagged.name);
}

}  // namespace wayfern
