#include "app/companion/model/binding/thread_window_binding_lifecycle.hpp"

#include "foundation/json/tagged_variant.hpp"

namespace wayfern {

foundation::Json toJSON(ThreadWindowBindingLifecycle lifecycle) {
  return foundation::taggedCase(foundation::caseName(lifecycle));
}

foundation::Decoded<ThreadWindowBindingLifecycle> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<ThreadWindowBindingLifecycle>) {
  FOUNDATION_TRY(tagged, foundation::readTaggedCase(json, foundation::caseNames<ThreadWindowBindingLifecycle>()));
  // The case's object carries nothing; only its kind is checked.
  auto payload = foundation::JsonObjectReader::of(*tagged.payload);
  if (!payload) return std::unexpected(foundation::insideKey(std::move(payload).error(), tagged.name));
  return *foundation::caseFromName<ThreadWindowBindingLifecycle>(tagged.name);
}

}  // namespace wayfern
