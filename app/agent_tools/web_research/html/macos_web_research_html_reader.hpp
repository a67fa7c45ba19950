#pragma once
// MacOSWebResearchHTMLReader: turns the body of a fetched HTML page into reading material for the web
// research tool: the title, numbered text lines in document order (tables, pre blocks and embedded JSON
// marked as such), the links and image sources, the publication dates the page declares and notices of
// what was cut. Nothing on the page is executed or loaded.
//
//   auto content = MacOSWebResearchHTMLReader::read(body, finalURL, response.textEncodingName, stop);
//
// The parse and the walk are CPU-heavy (up to 8 MiB of markup): call it from a worker pool, never from
// a strand or the main context. It keeps no state; concurrent calls are independent. The HTML5 parser
// is quadratic in the nesting of open elements (100,000 nested elements take about 20 s), so tie
// `cancellation` to the caller's cancellation and deadline: a stop ends the parse within one
// allocation and the walk within 256 nodes.
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_document.hpp"
#include "app/agent_tools/web_research/records/web_research_failure.hpp"

namespace wayfern {

struct MacOSWebResearchHTMLReader {
  struct Content {
    std::string title;                                         // at most 512 characters; empty when none
    std::vector<WebResearchDocument::Line> lines;              // no page index, never continuing
    std::vector<WebResearchDocument::Link> links;              // `id` is the position in this list
    std::vector<WebResearchDocument::ImageSource> images;      // distinct URLs, at most 256
    std::vector<WebResearchDocument::SourceDate> sourceDates;  // at most 16
    std::vector<std::string> notices;                          // distinct, in ascending order
  };

  // `body` as received (the caller bounds it), `documentURL` the response's final URL (the base of
  // relative links), `declaredEncoding` the character set the response named, if any. Fails with
  // `invalidEncoding` (an unknown character set name, or bytes that do not decode), `invalidHTML`,
  // `documentTooComplex` (more than 250,000 nodes, or a node deeper than 256 levels), or `cancelled`
  // once `cancellation` is requested (checked every 256 nodes).
  static std::expected<Content, WebResearchFailure> read(std::string_view body, std::string_view documentURL,
                                                         std::optional<std::string_view> declaredEncoding,
                                                         const std::stop_token& cancellation);
};

}  // namespace wayfern
