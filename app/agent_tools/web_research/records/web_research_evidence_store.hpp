#pragma once
// The research documents of each conversation, kept under "web_" reference identifiers so later tool
// calls can name them. Bounded in bytes (all documents) and in documents per scope; it never evicts:
// space comes back only when a scope is released.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <unordered_map>

#include "app/agent_tools/web_research/records/web_research_document.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

class WebResearchEvidenceStore : public foundation::Actor {
 public:
  struct Scope {
    std::string generation;  // the runtime generation's UUID text
    std::string thread;      // the runtime thread's identifier
    friend bool operator==(const Scope&, const Scope&) = default;
  };

  static constexpr std::int64_t kMaximumBytes = 134'217'728;
  static constexpr std::int64_t kMaximumDocumentsPerThread = 128;

  explicit WebResearchEvidenceStore(const boost::asio::any_io_executor& executor,
                                    std::int64_t maximumBytes = kMaximumBytes,
                                    std::int64_t maximumDocumentsPerThread = kMaximumDocumentsPerThread);

  // The new reference identifier, or `evidenceCapacityExceeded` (budget first, then the scope's count).
  boost::asio::awaitable<std::expected<std::string, WebResearchFailure>> store(WebResearchDocument document,
                                                                               Scope scope);
  // A copy of the document, or `referenceUnavailable` for an unknown identifier or another scope's.
  boost::asio::awaitable<std::expected<WebResearchDocument, WebResearchFailure>> document(std::string reference,
                                                                                          Scope scope) const;
  // Removes the scope's documents and gives their cost back.
  boost::asio::awaitable<void> release(Scope scope);

  // The bytes charged for a document: its body, line texts, link labels and URLs, image alts and URLs.
  static std::int64_t cost(const WebResearchDocument& document);

 private:
  struct Entry {
    Scope scope;
    WebResearchDocument document;
    std::int64_t cost;
  };

  std::int64_t maximumBytes_;
  std::int64_t maximumDocumentsPerThread_;
  std::unordered_map<std::string, Entry> entries_;  // strand only
  std::int64_t totalCost_ = 0;                      // strand only
};

}  // namespace wayfern
