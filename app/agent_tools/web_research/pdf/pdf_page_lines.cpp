#include "app/agent_tools/web_research/pdf/pdf_page_lines.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

// The length of the newline character `text` starts with: U+000A to U+000D, U+0085, U+2028, U+2029
// each on its own, so a carriage return and line feed pair holds an empty line between them.
std::size_t newlineLengthAt(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte >= 0x0A && byte <= 0x0D) return 1;
  if (text.starts_with("\xC2\x85")) return 2;
  if (text.starts_with("\xE2\x80\xA8") || text.starts_with("\xE2\x80\xA9")) return 3;
  return 0;
}

}  // namespace

bool appendPDFPageTextLines(std::vector<WebResearchDocument::Line>& lines, std::int64_t pageIndex,
                            std::string_view text) {
  lines.push_back({fmt::format("[PDF page {}; screenshot pageno={}]", pageIndex + 1, pageIndex), pageIndex, false});
  if (foundation::text::isBlank(text)) {
    lines.push_back({"[No extractable text; inspect this page image.]", pageIndex, false});
    return false;
  }
  std::size_t pieceStart = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t newline = newlineLengthAt(text.substr(at));
    if (newline == 0) {
      ++at;
      continue;
    }
    lines.push_back({std::string(text.substr(pieceStart, at - pieceStart)), pageIndex, false});
    at += newline;
    pieceStart = at;
  }
  lines.push_back({std::string(text.substr(pieceStart)), pageIndex, false});
  return true;
}

std::string pdfLinkLabel(std::int64_t pageIndex) { return fmt::format("PDF page {} link", pageIndex + 1); }

WebResearchDocument::Line pdfLinkLine(const WebResearchDocument::Link& link, std::int64_t pageIndex) {
  return {fmt::format("[link {}] {}", link.id, link.label), pageIndex, false};
}

bool isShownPDFLinkURL(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return false;
  const auto scheme = foundation::text::lowercased(parsed->scheme());
  if (scheme != "http" && scheme != "https") return false;
  if (!parsed->has_authority()) return false;
  return !parsed->has_userinfo() || (parsed->encoded_user().empty() && !parsed->has_password());
}

}  // namespace wayfern
