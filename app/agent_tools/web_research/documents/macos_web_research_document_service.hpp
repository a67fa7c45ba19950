#pragma once
// The memory of the web research tool: turns the references the model passes into URLs and documents,
// fetches through the one loader, keeps every fetched document as evidence under a "web_" reference and
// every registered search result URL under a "web_source_" reference, each in the scope (runtime
// generation and thread) it was made in. A release forgets one scope, a reset everything; an open or a
// resolve that outlives either fails with `referenceUnavailable` instead of answering or storing stale
// evidence.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/agent_tools/web_research/records/web_research_document.hpp"
#include "app/agent_tools/web_research/records/web_research_evidence_store.hpp"
#include "app/agent_tools/web_research/loader/macos_web_research_document_loader.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class MacOSWebResearchDocumentService : public foundation::Actor {
 public:
  using Scope = WebResearchEvidenceStore::Scope;

  // One read of a document's lines.
  struct Reading {
    std::string reference;  // the evidence reference of the document read
    WebResearchDocument document;
    WebResearchExcerpt excerpt;
  };
  // One search of a document's lines.
  struct Finding {
    std::string reference;
    WebResearchDocument document;
    WebResearchMatches matches;
  };
  // One rendered PDF page.
  struct PageImage {
    std::string reference;
    std::string sourceURL;  // the document's final URL
    std::string contentSHA256;
    std::int64_t pageIndex = 0;  // 0-based
    std::string png;
  };
  struct OpenedDocument {
    std::string reference;  // "web_" and a lower-case UUID
    WebResearchDocument document;
  };

  static constexpr std::size_t kMaximumSourceReferences = 8192;

  // `readers` runs the loader's document readers; it outlives the service.
  MacOSWebResearchDocumentService(const boost::asio::any_io_executor& executor, foundation::BlockingExecutor& readers,
                                  WebResearchLoaderOptions loaderOptions = {});

  // A new "web_source_" reference for a fetchable URL; `invalidURL` for any other, and
  // `evidenceCapacityExceeded` once 8,192 exist in all scopes together.
  boost::asio::awaitable<std::expected<std::string, WebResearchFailure>> registerSourceReference(std::string url,
                                                                                                 Scope scope);
  // The URL a reference (or the link `linkID` of the document it names) points at; fetches nothing.
  boost::asio::awaitable<std::expected<std::string, WebResearchFailure>> resolveURL(
      std::string reference, std::optional<std::int64_t> linkID, Scope scope);
  // The stored document of a "web_" reference, or a new fetch (and a new "web_" reference) for a source
  // reference or URL text. A reset or a release of the scope meanwhile fails it with
  // `referenceUnavailable`; cancelling the caller fails it with `cancelled`.
  boost::asio::awaitable<std::expected<OpenedDocument, WebResearchFailure>> openDocument(std::string reference,
                                                                                         Scope scope);
  // Forgets the scope's documents and source references.
  boost::asio::awaitable<void> releaseScope(Scope scope);
  // Forgets everything.
  boost::asio::awaitable<void> reset();

 private:
  // What an operation compares after each suspension: any reset or release of its scope changes it.
  struct Tokens {
    std::string resetIdentity;
    std::optional<std::string> release;
    friend bool operator==(const Tokens&, const Tokens&) = default;
  };
  struct SourceReference {
    Scope scope;
    std::string url;
  };
  struct ScopeOrder {
    bool operator()(const Scope& a, const Scope& b) const {
      return std::tie(a.generation, a.thread) < std::tie(b.generation, b.thread);
    }
  };

  Tokens tokens(const Scope& scope) const;
  boost::asio::awaitable<std::expected<OpenedDocument, WebResearchFailure>> fetchAndStore(std::string url, Scope scope,
                                                                                          Tokens started);

  std::unique_ptr<MacOSWebResearchDocumentLoader> loader_;
  // Replaced as a whole by a reset; an operation keeps the store it started with.
  std::shared_ptr<WebResearchEvidenceStore> evidence_;            // strand only
  std::string resetIdentity_;                                     // strand only
  std::map<Scope, std::string, ScopeOrder> releasedScopes_;       // strand only
  std::map<std::string, SourceReference> sourceReferences_;       // strand only
};

}  // namespace wayfern
