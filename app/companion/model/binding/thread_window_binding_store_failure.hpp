#pragma once
// The one failure every operation of the thread-window binding store answers with. Callers keep it
// whole inside their own failures. A failed operation leaves the file and the store's copy unchanged.
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "app/companion/model/binding/thread_window_binding_persistence_failure.hpp"
#include "app/companion/model/binding/thread_window_binding_revision.hpp"
#include "app/companion/model/binding/thread_window_binding_store_integrity_failure.hpp"

namespace wayfern {

class ThreadWindowBindingStoreFailure {
 public:
  // A create, or a transfer's replacement, names an identifier already stored.
  struct BindingAlreadyExists {
    ThreadWindowBindingID bindingID;
    friend bool operator==(const BindingAlreadyExists&, const BindingAlreadyExists&) = default;
  };
  struct BindingMissing {
    ThreadWindowBindingID bindingID;
    friend bool operator==(const BindingMissing&, const BindingMissing&) = default;
  };
  struct BindingRetired {
    ThreadWindowBindingID bindingID;
    friend bool operator==(const BindingRetired&, const BindingRetired&) = default;
  };
  // The command's expected revision against the stored `actual` one.
  struct RevisionMismatch {
    ThreadWindowBindingID bindingID;
    ThreadWindowBindingRevision expected;
    ThreadWindowBindingRevision actual;
    friend bool operator==(const RevisionMismatch&, const RevisionMismatch&) = default;
  };
  struct Validation {
    ThreadWindowBindingValidationFailure failure;
    friend bool operator==(const Validation&, const Validation&) = default;
  };
  struct Integrity {
    ThreadWindowBindingStoreIntegrityFailure failure;
    friend bool operator==(const Integrity&, const Integrity&) = default;
  };
  // A schema 1 file that still holds bindings; they are not carried over.
  struct LegacyBindingDataUnsupported {
    std::uint32_t schemaVersion;
    std::int64_t bindingCount;
    friend bool operator==(const LegacyBindingDataUnsupported&, const LegacyBindingDataUnsupported&) = default;
  };
  struct UnsupportedSchemaVersion {
    std::uint32_t actual;
    std::uint32_t supported;
    friend bool operator==(const UnsupportedSchemaVersion&, const UnsupportedSchemaVersion&) = default;
  };
  struct Persistence {
    ThreadWindowBindingPersistenceFailure failure;
    friend bool operator==(const Persistence&, const Persistence&) = default;
  };

  // The variant's alternatives follow the cases' order.
  FOUNDATION_NAMED_NESTED_ENUM(Case, bindingAlreadyExists, bindingMissing, bindingRetired, revisionMismatch, validation,
                               integrity, legacyBindingDataUnsupported, unsupportedSchemaVersion, persistence);
  using Value = std::variant<BindingAlreadyExists, BindingMissing, BindingRetired, RevisionMismatch, Validation,
                             Integrity, LegacyBindingDataUnsupported, UnsupportedSchemaVersion, Persistence>;

  template <class Payload>
    requires std::is_constructible_v<Value, Payload>
  ThreadWindowBindingStoreFailure(Payload payload) : value_(std::move(payload)) {}

  Case kind() const { return static_cast<Case>(value_.index()); }
  const Value& value() const { return value_; }
  // What went wrong and, where the user can act, what to do; for logs and error reports.
  std::string describe() const;
  friend bool operator==(const ThreadWindowBindingStoreFailure&, const ThreadWindowBindingStoreFailure&) = default;

 private:
  Value value_;
};

}  // namespace wayfern
