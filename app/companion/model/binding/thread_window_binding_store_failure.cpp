#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"

#include "foundation/text/errno_text.hpp"

namespace wayfern {
namespace {

std::string binding(const ThreadWindowBindingID& id) { return "thread-window binding " + id.rawValue.text(); }

std::string errorText(std::int64_t code) { return foundation::errnoText(static_cast<int>(code)); }

template <class Payload, class Variant>
const Payload* as(const Variant& value) {
  return std::get_if<Payload>(&value);
}

}  // namespace

std::string ThreadWindowBindingPersistenceFailure::describe() const {
  if (const auto* failure = as<DirectoryCreationFailed>(value_)) {
    return "The folder of the thread-window bindings file could not be created: " + errorText(failure->code) + ".";
  }
  if (const auto* failure = as<ReadFailed>(value_)) {
    return "The thread-window bindings file could not be read: " + errorText(failure->code) + ".";
  }
  if (const auto* failure = as<WriteFailed>(value_)) {
    return "The thread-window bindings file could not be written, so it was left as it was: " +
           errorText(failure->code) + ".";
  }
  if (as<DecodeFailed>(value_)) {
    return "The thread-window bindings file is not in a form this version reads; it was left unchanged. Move it "
           "aside to start with no bindings.";
  }
  return "The thread-window bindings could not be encoded for writing; the file was left as it was.";
}

std::string ThreadWindowBindingStoreIntegrityFailure::describe() const {
  if (const auto* failure = as<DuplicateBindingID>(value_)) {
    return "two stored bindings share the identifier " + failure->bindingID.rawValue.text();
  }
  if (const auto* failure = as<RelatedBindingMissing>(value_)) {
    return binding(failure->bindingID) + " names " + binding(failure->relatedBindingID) + ", which is not stored";
  }
  if (const auto* failure = as<RelatedBindingThreadMismatch>(value_)) {
    return binding(failure->bindingID) + " of thread " + failure->expectedThreadID.rawValue() + " names " +
           binding(failure->relatedBindingID) + " of thread " + failure->actualThreadID.rawValue();
  }
  if (const auto* failure = as<StoredBindingInvalid>(value_)) {
    return binding(failure->bindingID) + " breaks the rule " + std::string(foundation::caseName(failure->failure.kind()));
  }
  if (const auto* failure = as<RelationshipCycle>(value_)) {
    std::string path;
    for (const auto& id : failure->path) path += (path.empty() ? "" : " -> ") + id.rawValue.text();
    return "the related bindings form a cycle: " + path;
  }
  const auto& occupied = std::get<CurrentWindowInstanceOccupied>(value_);
  return "window " + std::to_string(occupied.identity.windowID) + " of process " +
         std::to_string(occupied.identity.processID) + " is held by " + binding(occupied.incumbentBindingID) +
         " and claimed by " + binding(occupied.conflictingBindingID);
}

std::string ThreadWindowBindingStoreFailure::describe() const {
  if (const auto* failure = as<BindingAlreadyExists>(value_)) return "The " + binding(failure->bindingID) + " already exists.";
  if (const auto* failure = as<BindingMissing>(value_)) return "There is no " + binding(failure->bindingID) + ".";
  if (const auto* failure = as<BindingRetired>(value_)) {
    return "The " + binding(failure->bindingID) + " is retired and cannot change.";
  }
  if (const auto* failure = as<RevisionMismatch>(value_)) {
    return "The " + binding(failure->bindingID) + " is at revision " + std::to_string(failure->actual.rawValue) +
           ", not at the expected " + std::to_string(failure->expected.rawValue) +
           ": read it again before changing it.";
  }
  if (const auto* failure = as<Validation>(value_)) {
    return "The binding change breaks the rule " + std::string(foundation::caseName(failure->failure.kind())) + ".";
  }
  if (const auto* failure = as<Integrity>(value_)) {
    return "The thread-window bindings are inconsistent, so nothing was written: " + failure->failure.describe() + ".";
  }
  if (const auto* failure = as<LegacyBindingDataUnsupported>(value_)) {
    return "The thread-window bindings file has schema version " + std::to_string(failure->schemaVersion) + " with " +
           std::to_string(failure->bindingCount) +
           " bindings, which cannot be carried over; it was left unchanged. Move it aside to start with no bindings.";
  }
  if (const auto* failure = as<UnsupportedSchemaVersion>(value_)) {
    return "The thread-window bindings file has schema version " + std::to_string(failure->actual) +
           ", but this version reads up to " + std::to_string(failure->supported) + "; it was left unchanged.";
  }
  return std::get<Persistence>(value_).failure.describe();
}

}  // namespace wayfern
