#include "app/agent_tools/web_research/records/web_search_failure.hpp"

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

WebSearchFailure WebSearchFailure::rejected(foundation::JsonObject modelFacingEvidence) {
  WebSearchFailure failure(Case::rejected);
  failure.rejection_ = std::move(modelFacingEvidence);
  return failure;
}

WebSearchFailure WebSearchFailure::responseDecodingFailed(std::string field, std::string reason) {
  WebSearchFailure failure(Case::responseDecodingFailed);
  failure.field_ = std::move(field);
  failure.reason_ = std::move(reason);
  return failure;
}

WebSearchFailure WebSearchFailure::responseSchemaMismatch(std::string field) {
  WebSearchFailure failure(Case::responseSchemaMismatch);
  failure.field_ = std::move(field);
  return failure;
}

WebSearchFailure WebSearchFailure::plain(Case kind) {
  if (kind < Case::credentialUnavailable) foundation::contractViolation("a web search failure needs its payload");
  return WebSearchFailure(kind);
}

std::string_view WebSearchFailure::code() const {
  switch (kind_) {
    case Case::transport: return "transportFailure";
    case Case::rejected: return "requestRejected";
    default: return foundation::caseName(kind_);
  }
}

foundation::Json renderModelServiceErrorEvidence(const WebSearchFailure& failure) {
  using Case = WebSearchFailure::Case;
  foundation::JsonObject object{{"error", failure.code()}};
  switch (failure.kind_) {
    case Case::transport:
      object["transportCode"] = failure.number_;
      break;
    case Case::responseTooLarge:
      object["limit"] = failure.number_;
      break;
    case Case::rejected:
      for (const auto& [name, value] : failure.rejection_) object[name] = value;
      break;
    case Case::responseDecodingFailed:
      object["field"] = failure.field_;
      object["reason"] = failure.reason_;
      break;
    case Case::responseSchemaMismatch:
      object["field"] = failure.field_;
      break;
    case Case::invalidSourceURL:
      object["resultIndex"] = failure.number_;
      break;
    default:
      break;
  }
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
