#pragma once
// What the relay's diagnostic channel delivers: an accepted record, or a failure of the channel itself.
// Both are rendered the same three ways for the error report: a code, report attributes and JSON text.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "app/account/relay_supervision/responses_relay_diagnostic.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ResponsesRelayDiagnosticChannelFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, unsupportedSchemaVersion, readFailed, oversizedRecord, invalidRecord,
                               incompleteRecord, drainLimitReached);
  Case kind = Case::invalidRecord;
  std::int64_t schemaVersion = 0;  // unsupportedSchemaVersion
  std::int32_t systemCode = 0;     // readFailed: the system error number

  static ResponsesRelayDiagnosticChannelFailure of(Case kind) { return {kind, 0, 0}; }
  std::string code() const;
  std::string jsonText() const;
  friend bool operator==(const ResponsesRelayDiagnosticChannelFailure&,
                         const ResponsesRelayDiagnosticChannelFailure&) = default;
};

struct ResponsesRelayDiagnosticEvidence {
  std::variant<ResponsesRelayDiagnostic, ResponsesRelayDiagnosticChannelFailure> value;

  std::string code() const;
  std::map<std::string, std::string> reportAttributes() const;
  std::string jsonText() const;
  friend bool operator==(const ResponsesRelayDiagnosticEvidence&, const ResponsesRelayDiagnosticEvidence&) = default;
};

}  // namespace wayfern
