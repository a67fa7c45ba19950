#include "app/agent_tools/web_research/rendering/web_research_operation_renderer.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "app/agent_tools/web_research/images/macos_web_research_image_reader.hpp"
#include "app/agent_tools/web_research/pdf/macos_web_research_pdf_reader.hpp"
#include "app/agent_tools/web_research/rendering/web_research_document_text.hpp"
#include "app/agent_tools/web_research/rendering/web_research_failure_text.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Kind = WebResearchRunRequest::Kind;
using Case = WebResearchFailure::Case;
using Outcome = WebResearchOperationOutcome;
using Reading = MacOSWebResearchDocumentService::Reading;
using ImageData = std::expected<std::string, WebResearchFailure>;

Outcome failed(Case kind) { return Outcome::failure(failureText(WebResearchFailure::plain(kind))); }
Outcome failed(const WebResearchFailure& failure) { return Outcome::failure(failureText(failure)); }

Outcome answered(std::vector<WebResearchContentItem> items) {
  return Outcome::answered(std::move(items), true);
}

std::string textArgument(const foundation::JsonObject& arguments, std::string_view name) {
  const auto* text = findString(arguments, name);
  return text ? *text : std::string();
}

std::optional<std::int64_t> integerArgument(const foundation::JsonObject& arguments, std::string_view name) {
  const auto* member = findMember(arguments, name);
  const auto* value = member ? member->ifInteger() : nullptr;
  return value ? std::optional(*value) : std::nullopt;
}

bool isEvidenceReference(std::string_view reference) {
  return reference.starts_with("web_") && !reference.starts_with("web_source_");
}

// The failure of a web search, as the JSON object the model reads.
Outcome searchFailed(const WebSearchFailure& failure) {
  auto text = foundation::writeJson(renderModelServiceErrorEvidence(failure));
  return Outcome::failure(text ? std::move(*text) : std::string(kWebResearchExecutionFailedText));
}

}  // namespace

WebResearchOperationRenderer::WebResearchOperationRenderer(MacOSWebResearchDocumentService& documents,
                                                           foundation::BlockingExecutor& readers,
                                                           WebResearchSearchRenderer::WallClock wallClock)
    : documents_(documents), readers_(readers), wallClock_(wallClock), search_(documents, std::move(wallClock)) {}

boost::asio::awaitable<Outcome> WebResearchOperationRenderer::performOperation(Kind kind, foundation::JsonObject arguments,
                                                                             std::optional<WebSearchOutcome> search,
                                                                             std::int64_t budget, Scope scope) {
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return Outcome::failure(std::string(kWebResearchCancelledText));
  }
  std::string failure;
  try {
    auto performing = perform(kind, arguments, std::move(search), budget, std::move(scope));
    co_return co_await std::move(performing);
  } catch (...) {
    failure = webResearchFailureTextOf(std::current_exception());
  }
  co_return Outcome::failure(std::move(failure));
}

boost::asio::awaitable<Outcome> WebResearchOperationRenderer::perform(Kind kind, const foundation::JsonObject& arguments,
                                                                      std::optional<WebSearchOutcome> search,
                                                                      std::int64_t budget, Scope scope) {
  std::optional<boost::asio::awaitable<Outcome>> document;
  switch (kind) {
    case Kind::time:
      co_return time(arguments);
    case Kind::open:
      document = open(arguments, budget, std::move(scope));
      break;
    case Kind::click:
      document = click(arguments, budget, std::move(scope));
      break;
    case Kind::find:
      document = find(arguments, budget, std::move(scope));
      break;
    case Kind::screenshot:
      document = screenshot(arguments, std::move(scope));
      break;
    case Kind::search:
    case Kind::images:
    case Kind::finance:
    case Kind::weather:
    case Kind::sports:
      break;
  }
  if (document) co_return co_await std::move(*document);
  if (!search) co_return answered({});
  if (const auto* failure = std::get_if<WebSearchFailure>(&*search)) co_return searchFailed(*failure);
  auto rendering = search_.renderSearchResults(kind, arguments, std::get<WebSearchResponse>(std::move(*search)),
                                               budget, std::move(scope));
  co_return co_await std::move(rendering);
}

Outcome WebResearchOperationRenderer::time(const foundation::JsonObject& arguments) const {
  const auto offset = textArgument(arguments, "utc_offset");
  const auto timestamp = WebResearchClock::timestampText(offset, wallClock_());
  if (!timestamp) return Outcome::failure("invalidUTCOffset");
  return answered({WebResearchContentItem::text(
      fmt::format("{} UTC{}; observed at {}", timestamp->localText, timestamp->utcOffset, timestamp->utcText))});
}

boost::asio::awaitable<Outcome> WebResearchOperationRenderer::open(const foundation::JsonObject& arguments,
                                                                   std::int64_t budget, Scope scope) {
  const auto line = integerArgument(arguments, "lineno").value_or(0);
  if (line < 0) co_return failed(Case::invalidReadRange);
  auto opening = documents_.openDocument(textArgument(arguments, "ref_id"), std::move(scope));
  auto opened = co_await std::move(opening);
  if (!opened) co_return failed(opened.error());
  auto reading = readFrom(std::move(*opened), line, budget);
  co_return co_await std::move(reading);
}

boost::asio::awaitable<Outcome> WebResearchOperationRenderer::click(const foundation::JsonObject& arguments,
                                                                    std::int64_t budget, Scope scope) {
  const auto reference = textArgument(arguments, "ref_id");
  const auto id = integerArgument(arguments, "id");
  if (!isEvidenceReference(reference) || !id || *id < 0) co_return failed(Case::linkUnavailable);
  auto opening = documents_.openDocument(reference, scope);
  auto opened = co_await std::move(opening);
  if (!opened) co_return failed(opened.error());
  const auto link = opened->document.link(*id);
  if (!link) co_return failed(link.error());
  auto following = documents_.openDocument(link->url, std::move(scope));
  auto target = co_await std::move(following);
  if (!target) co_return failed(target.error());
  auto reading = readFrom(std::move(*target), 0, budget);
  co_return co_await std::move(reading);
}

boost::asio::awaitable<Outcome> WebResearchOperationRenderer::find(const foundation::JsonObject& arguments,
                                                                   std::int64_t budget, Scope scope) {
  const auto pattern = textArgument(arguments, "pattern");
  if (pattern.empty() || foundation::text::graphemeCount(pattern) > kMaximumPatternCharacters) {
    co_return failed(Case::invalidPattern);
  }
  auto opening = documents_.openDocument(textArgument(arguments, "ref_id"), std::move(scope));
  auto opened = co_await std::move(opening);
  if (!opened) co_return failed(opened.error());
  auto matches = opened->document.matches(pattern, kMaximumFindMatches);
  if (!matches) co_return failed(matches.error());
  const MacOSWebResearchDocumentService::Finding finding{std::move(opened->reference), std::move(opened->document),
                                                         std::move(*matches)};
  co_return answered({WebResearchContentItem::text(renderFinding(finding, budget))});
}

boost::asio::awaitable<Outcome> WebResearchOperationRenderer::screenshot(const foundation::JsonObject& arguments,
                                                                         Scope scope) {
  const auto page = integerArgument(arguments, "pageno").value_or(-1);
  if (page < 0) co_return failed(Case::invalidPage);
  auto opening = documents_.openDocument(textArgument(arguments, "ref_id"), std::move(scope));
  auto opened = co_await std::move(opening);
  if (!opened) co_return failed(opened.error());
  const auto& fields = opened->document.fields();
  if (fields.kind != WebResearchDocument::Kind::pdf) co_return failed(Case::invalidPDF);
  // The document stays in this frame until the pool's call has ended.
  const std::string_view data = fields.originalData;
  auto rendering = readers_.run([data, page]() -> std::expected<std::pair<std::string, std::string>, WebResearchFailure> {
    auto png = MacOSWebResearchPDFReader::renderPage(data, page, std::stop_token());
    if (!png) return std::unexpected(png.error());
    auto encoded = foundation::base64Encode(*png);
    return std::pair(std::move(*png), std::move(encoded));
  });
  auto rendered = co_await std::move(rendering);
  if (!rendered) co_return failed(rendered.error());
  const MacOSWebResearchDocumentService::PageImage image{std::move(opened->reference), fields.finalURL,
                                                         fields.contentSHA256, page, std::move(rendered->first)};
  co_return answered({WebResearchContentItem::text(
                          fmt::format("[{}] PDF page {} (zero-based)\nSource: {}\nSHA-256: {}", image.reference,
                                      image.pageIndex, image.sourceURL, image.contentSHA256)),
                      WebResearchContentItem::image("data:image/png;base64," + rendered->second)});
}

boost::asio::awaitable<Outcome> WebResearchOperationRenderer::readFrom(MacOSWebResearchDocumentService::OpenedDocument opened,
                                                                       std::int64_t line, std::int64_t budget) {
  auto excerpt = opened.document.excerpt(line, budget);
  if (!excerpt) co_return failed(excerpt.error());
  const Reading reading{std::move(opened.reference), std::move(opened.document), std::move(*excerpt)};
  std::vector items{WebResearchContentItem::text(readingText(reading))};
  const auto& fields = reading.document.fields();
  if (fields.kind == WebResearchDocument::Kind::image) {
    const std::string_view data = fields.originalData;
    auto previewing = readers_.run([data]() -> ImageData {
      auto preview = MacOSWebResearchImageReader::preview(data);
      if (!preview) return std::unexpected(preview.error());
      return "data:image/jpeg;base64," + foundation::base64Encode(preview->jpeg);
    });
    auto preview = co_await std::move(previewing);
    if (!preview) co_return failed(preview.error());
    items.push_back(WebResearchContentItem::image(std::move(*preview)));
  }
  co_return answered(std::move(items));
}

}  // namespace wayfern
