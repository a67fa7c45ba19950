#include "app/companion/model/binding/thread_window_binding_relation.hpp"

#include "app/companion/model/binding/binding_case_object.hpp"

namespace wayfern {

using Relation = ThreadWindowBindingRelation;

std::optional<ThreadWindowBindingID> Relation::relatedBindingID() const {
  if (const auto* child = std::get_if<Child>(&value_)) return child->parentBindingID;
  if (const auto* successor = std::get_if<Successor>(&value_)) return successor->predecessorBindingID;
  return std::nullopt;
}

foundation::Json toJSON(const Relation& relation) {
  return caseObjectToJSON<Relation::Case>(relation.value(), CasePayloadForm::labelled);
}

foundation::Decoded<Relation> fromJSON(const foundation::Json& json, foundation::JsonTag<Relation>) {
  FOUNDATION_TRY(value, (caseObjectFromJSON<Relation::Case, Relation::Value>(json, CasePayloadForm::labelled)));
  return Relation(std::move(value));
}

}  // namespace wayfern
