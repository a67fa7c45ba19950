#pragma once
// Why a runtime thread record, thread status, started-thread notification or listing page was not
// projected into history rows. Record-level cases carry the record's position in its page (0 for a
// notification's thread or status); the page-level cases carry nothing.
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/thread_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ConversationHistoryProjectionFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    threadObjectMissing,
    identifierMissing,
    identifierInvalid,
    workspacePathMissing,
    timestampMissing,
    statusMissing,
    statusTypeMissing,
    activeFlagsMissing,
    activeFlagInvalid,
    ephemeralMissing,
    sourceMissing,
    sourceInvalid,
    responseObjectMissing,
    dataMissing,
    nextCursorInvalid
  );

  struct Index {
    std::int64_t index = 0;
    friend bool operator==(const Index&, const Index&) = default;
  };
  struct InvalidIdentifier {
    std::int64_t index = 0;
    ThreadIDValidationFailure failure = ThreadIDValidationFailure::emptyAppServerValue;
    friend bool operator==(const InvalidIdentifier&, const InvalidIdentifier&) = default;
  };
  using Payload = std::variant<std::monostate, Index, InvalidIdentifier>;

  static ConversationHistoryProjectionFailure threadObjectMissing(std::int64_t index);
  static ConversationHistoryProjectionFailure identifierMissing(std::int64_t index);
  static ConversationHistoryProjectionFailure identifierInvalid(std::int64_t index, ThreadIDValidationFailure failure);
  static ConversationHistoryProjectionFailure workspacePathMissing(std::int64_t index);
  static ConversationHistoryProjectionFailure timestampMissing(std::int64_t index);
  static ConversationHistoryProjectionFailure statusMissing(std::int64_t index);
  static ConversationHistoryProjectionFailure statusTypeMissing(std::int64_t index);
  static ConversationHistoryProjectionFailure activeFlagsMissing(std::int64_t index);
  static ConversationHistoryProjectionFailure activeFlagInvalid(std::int64_t index);
  static ConversationHistoryProjectionFailure ephemeralMissing(std::int64_t index);
  static ConversationHistoryProjectionFailure sourceMissing(std::int64_t index);
  static ConversationHistoryProjectionFailure sourceInvalid(std::int64_t index);
  static ConversationHistoryProjectionFailure responseObjectMissing();
  static ConversationHistoryProjectionFailure dataMissing();
  static ConversationHistoryProjectionFailure nextCursorInvalid();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, e.g. "activeFlagInvalid".
  std::string_view code() const;

  friend bool operator==(const ConversationHistoryProjectionFailure&,
                         const ConversationHistoryProjectionFailure&) = default;

 private:
  ConversationHistoryProjectionFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
