#include "app/agent_tools/web_research/documents/macos_web_research_document_service.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/url/parse.hpp>

#include <iterator>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kSourceReferencePrefix = "web_source_";
constexpr std::string_view kEvidenceReferencePrefix = "web_";

WebResearchFailure failure(WebResearchFailure::Case kind) { return WebResearchFailure::plain(kind); }

bool isEvidenceReference(std::string_view reference) {
  return reference.starts_with(kEvidenceReferencePrefix) && !reference.starts_with(kSourceReferencePrefix);
}

// Reference text the model gave as a URL, when it is one the tool may fetch.
std::optional<std::string> fetchableURLText(const std::string& reference) {
  if (!boost::urls::parse_uri(reference) || !isFetchableResearchURL(reference)) return std::nullopt;
  return reference;
}

}  // namespace

MacOSWebResearchDocumentService::MacOSWebResearchDocumentService(const boost::asio::any_io_executor& executor,
                                                                 foundation::BlockingExecutor& readers,
                                                                 WebResearchLoaderOptions loaderOptions)
    : Actor(executor),
      loader_(std::make_unique<MacOSWebResearchDocumentLoader>(executor, readers, std::move(loaderOptions))),
      evidence_(std::make_shared<WebResearchEvidenceStore>(executor)),
      resetIdentity_(foundation::Uuid::random().lowercaseText()) {}

MacOSWebResearchDocumentService::Tokens MacOSWebResearchDocumentService::tokens(const Scope& scope) const {
  requireOwnStrand();
  const auto released = releasedScopes_.find(scope);
  return {resetIdentity_, released == releasedScopes_.end() ? std::nullopt : std::optional(released->second)};
}

boost::asio::awaitable<std::expected<std::string, WebResearchFailure>>
MacOSWebResearchDocumentService::registerSourceReference(std::string url, Scope scope) {
  return onStrand([this, url = std::move(url), scope = std::move(scope)]()
                      -> boost::asio::awaitable<std::expected<std::string, WebResearchFailure>> {
    if (!isFetchableResearchURL(url)) co_return std::unexpected(failure(WebResearchFailure::Case::invalidURL));
    if (sourceReferences_.size() >= kMaximumSourceReferences) {
      co_return std::unexpected(failure(WebResearchFailure::Case::evidenceCapacityExceeded));
    }
    std::string reference = std::string(kSourceReferencePrefix) + foundation::Uuid::random().lowercaseText();
    sourceReferences_.emplace(reference, SourceReference{scope, url});
    co_return reference;
  });
}

boost::asio::awaitable<std::expected<std::string, WebResearchFailure>> MacOSWebResearchDocumentService::resolveURL(
    std::string reference, std::optional<std::int64_t> linkID, Scope scope) {
  return onStrand([this, reference = std::move(reference), linkID, scope = std::move(scope)]()
                      -> boost::asio::awaitable<std::expected<std::string, WebResearchFailure>> {
    const auto unavailable = std::unexpected(failure(WebResearchFailure::Case::referenceUnavailable));
    if (reference.starts_with(kSourceReferencePrefix)) {
      const auto source = sourceReferences_.find(reference);
      if (linkID || source == sourceReferences_.end() || !(source->second.scope == scope)) co_return unavailable;
      co_return source->second.url;
    }
    if (reference.starts_with(kEvidenceReferencePrefix)) {
      const Tokens started = tokens(scope);
      const auto store = evidence_;
      const auto document = co_await store->document(reference, scope);
      if (tokens(scope) != started) co_return unavailable;
      if (!document) co_return std::unexpected(document.error());
      if (!linkID) co_return document->fields().finalURL;
      const auto link = document->link(*linkID);
      if (!link) co_return std::unexpected(link.error());
      co_return link->url;
    }
    if (linkID) co_return unavailable;
    auto url = fetchableURLText(reference);
    if (!url) co_return unavailable;
    co_return std::move(*url);
  });
}

boost::asio::awaitable<std::expected<MacOSWebResearchDocumentService::OpenedDocument, WebResearchFailure>>
MacOSWebResearchDocumentService::openDocument(std::string reference, Scope scope) {
  return onStrand([this, reference = std::move(reference), scope = std::move(scope)]()
                      -> boost::asio::awaitable<std::expected<OpenedDocument, WebResearchFailure>> {
    const auto unavailable = std::unexpected(failure(WebResearchFailure::Case::referenceUnavailable));
    const Tokens started = tokens(scope);
    if (isEvidenceReference(reference)) {
      const auto store = evidence_;
      auto document = co_await store->document(reference, scope);
      if (!document) co_return std::unexpected(document.error());
      if (tokens(scope) != started) co_return unavailable;
      co_return OpenedDocument{reference, std::move(*document)};
    }
    std::optional<std::string> url;
    if (reference.starts_with(kSourceReferencePrefix)) {
      const auto source = sourceReferences_.find(reference);
      if (source == sourceReferences_.end() || !(source->second.scope == scope)) co_return unavailable;
      url = source->second.url;
    } else {
      url = fetchableURLText(reference);
    }
    if (!url) co_return unavailable;
    co_return co_await fetchAndStore(std::move(*url), scope, started);
  });
}

boost::asio::awaitable<std::expected<MacOSWebResearchDocumentService::OpenedDocument, WebResearchFailure>>
MacOSWebResearchDocumentService::fetchAndStore(std::string url, Scope scope, Tokens started) {
  requireOwnStrand();
  const auto unavailable = std::unexpected(failure(WebResearchFailure::Case::referenceUnavailable));
  auto document = co_await loader_->load(std::move(url));
  if (!document) co_return std::unexpected(document.error());
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return std::unexpected(failure(WebResearchFailure::Case::cancelled));
  }
  if (tokens(scope) != started) co_return unavailable;
  // Unchanged tokens mean no reset since the start, so this is the store the operation began with. A
  // release or reset that comes while it stores reaches the store after it (the store's calls run in
  // order), so what this stores goes with that release instead of lingering unreachable.
  const auto store = evidence_;
  auto reference = co_await store->store(*document, scope);
  if (tokens(scope) != started) co_return unavailable;
  if (!reference) co_return std::unexpected(reference.error());
  co_return OpenedDocument{std::move(*reference), std::move(*document)};
}

boost::asio::awaitable<void> MacOSWebResearchDocumentService::releaseScope(Scope scope) {
  return onStrand([this, scope = std::move(scope)]() -> boost::asio::awaitable<void> {
    releasedScopes_.insert_or_assign(scope, foundation::Uuid::random().lowercaseText());
    std::erase_if(sourceReferences_, [&scope](const auto& entry) { return entry.second.scope == scope; });
    const auto store = evidence_;
    co_await store->release(scope);
  });
}

boost::asio::awaitable<void> MacOSWebResearchDocumentService::reset() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    resetIdentity_ = foundation::Uuid::random().lowercaseText();
    releasedScopes_.clear();
    sourceReferences_.clear();
    // A store of its own for what comes after: an operation still storing into the old one stores
    // into a store nobody reads again, dropped with that operation.
    evidence_ = std::make_shared<WebResearchEvidenceStore>(strand().get_inner_executor());
    co_return;
  });
}

}  // namespace wayfern
