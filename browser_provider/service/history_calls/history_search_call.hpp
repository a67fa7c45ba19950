#pragma once
// "browser.history": searches the browsing history of the profile behind one browser connection through
// the extension's history search, one search per query text, and answers at most `limit` distinct pages,
// newest first. It only reads, so it asks for no approval and needs no page session.
#include <cstdint>
#include <vector>

#include "browser_provider/history/browser_history_query.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

inline constexpr std::uint64_t kHistoryDefaultLimit = 100;
inline constexpr std::uint64_t kHistoryMaximumLimit = 10'000;

// Greatest `time` first; rows of equal time keep their order (that of the queries that found them).
void sortHistoryItemsNewestFirst(std::vector<NormalizedBrowserHistoryItem>& items);

class HistorySearchCall final : public BrowserCallOwner {
 public:
  // {"browserInstanceId", "connectionId"} and optionally "queries", "limit" (an integer from 1 to 10,000),
  // "from" and "to" (internet date-times).
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;
};

}  // namespace browser_provider
