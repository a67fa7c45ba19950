#pragma once
// Why a web search produced no response, with the stable code of each case and its rendering for the
// model.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class WebSearchFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    transport,               // code
    responseTooLarge,        // limit
    rejected,                // what the model may see of the refusal
    responseDecodingFailed,  // field, reason
    responseSchemaMismatch,  // field
    invalidSourceURL,        // index
    credentialUnavailable,
    responseNotHTTP,
    responseInvalid,
    requestEncodingFailed
  );

  static WebSearchFailure transport(std::int64_t code) { return WebSearchFailure(Case::transport, code); }
  static WebSearchFailure responseTooLarge(std::int64_t limit) { return WebSearchFailure(Case::responseTooLarge, limit); }
  // The members of the service's refusal that the model may be shown, as the account renders them.
  static WebSearchFailure rejected(foundation::JsonObject modelFacingEvidence);
  static WebSearchFailure responseDecodingFailed(std::string field, std::string reason);
  static WebSearchFailure responseSchemaMismatch(std::string field);
  static WebSearchFailure invalidSourceURL(std::int64_t index) { return WebSearchFailure(Case::invalidSourceURL, index); }
  static WebSearchFailure plain(Case kind);  // the four cases without payload

  Case kind() const { return kind_; }
  // The case name, except "transportFailure" and "requestRejected".
  std::string_view code() const;

  friend bool operator==(const WebSearchFailure&, const WebSearchFailure&) = default;

 private:
  friend foundation::Json renderModelServiceErrorEvidence(const WebSearchFailure& failure);
  explicit WebSearchFailure(Case kind, std::int64_t number = 0) : kind_(kind), number_(number) {}
  Case kind_;
  std::int64_t number_;  // code, limit or index
  std::string field_;
  std::string reason_;
  foundation::JsonObject rejection_;
};

// {"error": code, ...}: the case's payload; for a rejection only the evidence the model may see.
foundation::Json renderModelServiceErrorEvidence(const WebSearchFailure& failure);

}  // namespace wayfern
