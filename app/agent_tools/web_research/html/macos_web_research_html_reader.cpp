#include "app/agent_tools/web_research/html/macos_web_research_html_reader.hpp"

#include "app/agent_tools/web_research/html/html_character_set.hpp"
#include "app/agent_tools/web_research/html/html_document_tree.hpp"
#include "app/agent_tools/web_research/html/html_reading_walk.hpp"
#include "app/agent_tools/web_research/html/html_text_marking.hpp"

namespace wayfern {

std::expected<MacOSWebResearchHTMLReader::Content, WebResearchFailure> MacOSWebResearchHTMLReader::read(
    std::string_view body, std::string_view documentURL, std::optional<std::string_view> declaredEncoding,
    const std::stop_token& cancellation) {
  auto text = decodeHtmlText(body, declaredEncoding, cancellation);
  if (!text) return std::unexpected(text.error());
  std::string endMarker = newHtmlEndMarker();
  std::string marked = markHtmlText(*text, endMarker);
  text->clear();
  text->shrink_to_fit();
  auto tree = HtmlDocumentTree::parse(marked, cancellation);
  if (!tree) return std::unexpected(tree.error());
  return readHtmlTree(tree->root(), documentURL, endMarker, cancellation);
}

}  // namespace wayfern
