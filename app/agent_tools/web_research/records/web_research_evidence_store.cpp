#include "app/agent_tools/web_research/records/web_research_evidence_store.hpp"

#include <algorithm>
#include <vector>

#include "foundation/text/uuid.hpp"

namespace wayfern {

WebResearchEvidenceStore::WebResearchEvidenceStore(const boost::asio::any_io_executor& executor,
                                                   std::int64_t maximumBytes, std::int64_t maximumDocumentsPerThread)
    : Actor(executor), maximumBytes_(maximumBytes), maximumDocumentsPerThread_(maximumDocumentsPerThread) {}

std::int64_t WebResearchEvidenceStore::cost(const WebResearchDocument& document) {
  const auto& fields = document.fields();
  std::size_t bytes = fields.originalData.size();
  for (const auto& line : fields.lines) bytes += line.text.size();
  for (const auto& link : fields.links) bytes += link.label.size() + link.url.size();
  for (const auto& image : fields.images) bytes += image.alt.size() + image.url.size();
  return static_cast<std::int64_t>(bytes);
}

boost::asio::awaitable<std::expected<std::string, WebResearchFailure>> WebResearchEvidenceStore::store(
    WebResearchDocument document, Scope scope) {
  return onStrand([this, document = std::move(document), scope = std::move(scope)]() mutable
                  -> boost::asio::awaitable<std::expected<std::string, WebResearchFailure>> {
    const auto refused = std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::evidenceCapacityExceeded));
    const std::int64_t documentCost = cost(document);
    if (maximumBytes_ - totalCost_ < documentCost) co_return refused;
    const auto scopeCount = std::count_if(entries_.begin(), entries_.end(),
                                          [&scope](const auto& entry) { return entry.second.scope == scope; });
    if (scopeCount >= maximumDocumentsPerThread_) co_return refused;
    std::string reference = "web_" + foundation::Uuid::random().lowercaseText();
    entries_.emplace(reference, Entry{std::move(scope), std::move(document), documentCost});
    totalCost_ += documentCost;
    co_return reference;
  });
}

boost::asio::awaitable<std::expected<WebResearchDocument, WebResearchFailure>> WebResearchEvidenceStore::document(
    std::string reference, Scope scope) const {
  return onStrand([this, reference = std::move(reference), scope = std::move(scope)]()
                      -> boost::asio::awaitable<std::expected<WebResearchDocument, WebResearchFailure>> {
    const auto found = entries_.find(reference);
    if (found == entries_.end() || !(found->second.scope == scope)) {
      co_return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::referenceUnavailable));
    }
    co_return found->second.document;
  });
}

boost::asio::awaitable<void> WebResearchEvidenceStore::release(Scope scope) {
  return onStrand([this, scope = std::move(scope)]() -> boost::asio::awaitable<void> {
    std::vector<std::string> released;
    for (const auto& [reference, entry] : entries_) {
      if (entry.scope == scope) released.push_back(reference);
    }
    for (const auto& reference : released) {
      const auto found = entries_.find(reference);
      totalCost_ -= found->second.cost;
      entries_.erase(found);
    }
    co_return;
  });
}

}  // namespace wayfern
