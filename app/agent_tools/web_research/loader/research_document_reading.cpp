#include "app/agent_tools/web_research/loader/research_document_reading.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/agent_tools/web_research/html/macos_web_research_html_reader.hpp"
#include "app/agent_tools/web_research/images/macos_web_research_image_reader.hpp"
#include "app/agent_tools/web_research/loader/macos_web_research_document_loader.hpp"
#include "app/agent_tools/web_research/pdf/macos_web_research_pdf_reader.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Kind = WebResearchDocument::Kind;

std::string lowercased(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

struct ContentType {
  std::string mime;                    // lowercased, without parameters; empty when absent
  std::optional<std::string> charset;  // the "charset" parameter as declared, quotes removed
};

ContentType contentTypeOf(const FetchedResearchBody& fetched) {
  const auto header = fetched.header("Content-Type");
  if (!header) return {};
  std::string_view rest = *header;
  std::size_t end = rest.find(';');
  ContentType type{lowercased(trimmed(rest.substr(0, end))), std::nullopt};
  while (end != std::string_view::npos) {
    rest.remove_prefix(end + 1);
    end = rest.find(';');
    const std::string_view parameter = trimmed(rest.substr(0, end));
    const auto equals = parameter.find('=');
    if (equals == std::string_view::npos || lowercased(trimmed(parameter.substr(0, equals))) != "charset") continue;
    std::string_view value = trimmed(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!value.empty()) type.charset = std::string(value);
  }
  return type;
}

std::optional<std::string> metadataValue(const FetchedResearchBody& fetched, std::string_view name) {
  const auto value = fetched.header(name);
  if (!value) return std::nullopt;
  return std::string(
      foundation::text::prefixOfGraphemes(*value, MacOSWebResearchDocumentLoader::kMaximumMetadataCharacters));
}

WebResearchDocument::HTTPMetadata metadataOf(const FetchedResearchBody& fetched) {
  return {metadataValue(fetched, "Date"), metadataValue(fetched, "Last-Modified"), metadataValue(fetched, "Age"),
          metadataValue(fetched, "Cache-Control"), metadataValue(fetched, "ETag")};
}

std::optional<Kind> kindOf(std::string_view mime, std::string_view body) {
  if (mime.starts_with("image/")) return Kind::image;
  if (mime == "application/pdf" || body.starts_with("%PDF-")) return Kind::pdf;
  if (mime == "text/html" || mime == "application/xhtml+xml") return Kind::html;
  if (mime == "text/plain" || mime == "text/markdown" || mime == "text/csv") return Kind::plainText;
  return std::nullopt;
}

// The length of the line break at `position`, or 0 when there is none there.
std::size_t lineBreakAt(std::string_view text, std::size_t position) {
  const auto byte = static_cast<unsigned char>(text[position]);
  if (byte >= 0x0A && byte <= 0x0D) return 1;
  const std::string_view rest = text.substr(position);
  if (rest.starts_with("\xC2\x85")) return 2;
  if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
  return 0;
}

std::expected<void, WebResearchFailure> readImage(WebResearchDocument::Fields& fields) {
  const auto preview = MacOSWebResearchImageReader::preview(fields.originalData);
  if (!preview) return std::unexpected(preview.error());
  fields.lines.push_back({"Image: " + std::to_string(preview->width) + " \u00D7 " + std::to_string(preview->height) +
                              " pixels; " + std::to_string(preview->frameCount) + " frame(s).",
                          std::nullopt, false});
  fields.images.push_back({fields.finalURL, ""});
  fields.notices.emplace_back(kImageNotice);
  return {};
}

std::expected<void, WebResearchFailure> readPDF(WebResearchDocument::Fields& fields, const std::stop_token& cancellation) {
  auto reading = MacOSWebResearchPDFReader::read(fields.originalData, cancellation);
  if (!reading) return std::unexpected(reading.error());
  fields.title = std::move(reading->title);
  fields.lines = WebResearchDocument::chunkLines(reading->lines);
  fields.links = std::move(reading->links);
  fields.pageCount = reading->pageCount;
  fields.pagesWithoutText = std::move(reading->pagesWithoutText);
  fields.notices.emplace_back(kPDFNotice);
  return {};
}

std::expected<void, WebResearchFailure> readHTML(WebResearchDocument::Fields& fields,
                                                 const std::optional<std::string>& charset,
                                                 const std::stop_token& cancellation) {
  if (fields.originalData.size() > MacOSWebResearchDocumentLoader::kMaximumHTMLBytes) {
    return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::responseTooLarge));
  }
  const std::optional<std::string_view> encoding = charset ? std::optional<std::string_view>(*charset) : std::nullopt;
  auto content = MacOSWebResearchHTMLReader::read(fields.originalData, fields.finalURL, encoding, cancellation);
  if (!content) return std::unexpected(content.error());
  fields.title = std::move(content->title);
  fields.lines = WebResearchDocument::chunkLines(content->lines);
  fields.links = std::move(content->links);
  fields.images = std::move(content->images);
  fields.sourceDates = std::move(content->sourceDates);
  fields.notices.emplace_back(kHTMLNotice);
  for (std::string& notice : content->notices) fields.notices.push_back(std::move(notice));
  return {};
}

std::expected<void, WebResearchFailure> readPlainText(WebResearchDocument::Fields& fields) {
  auto lines = plainTextLines(fields.originalData);
  if (!lines) return std::unexpected(lines.error());
  fields.lines = WebResearchDocument::chunkLines(*lines);
  fields.notices.emplace_back(kPlainTextNotice);
  return {};
}

}  // namespace

std::expected<std::vector<WebResearchDocument::Line>, WebResearchFailure> plainTextLines(std::string_view body) {
  if (!foundation::text::isValidUTF8(body)) {
    return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::invalidEncoding));
  }
  std::vector<WebResearchDocument::Line> lines;
  std::size_t start = 0;
  for (std::size_t position = 0; position < body.size();) {
    const std::size_t breakLength = lineBreakAt(body, position);
    if (breakLength == 0) {
      ++position;
      continue;
    }
    lines.push_back({std::string(body.substr(start, position - start)), std::nullopt, false});
    position += breakLength;
    start = position;
  }
  lines.push_back({std::string(body.substr(start)), std::nullopt, false});
  return lines;
}

std::expected<WebResearchDocument, WebResearchFailure> readResearchDocument(
    std::string requestedURL, FetchedResearchBody fetched, std::chrono::system_clock::time_point fetchedAt,
    const std::stop_token& cancellation) {
  const ContentType type = contentTypeOf(fetched);
  const auto kind = kindOf(type.mime, fetched.body);
  if (!kind) return std::unexpected(WebResearchFailure::unsupportedContentType(type.mime));
  WebResearchDocument::Fields fields;
  fields.requestedURL = std::move(requestedURL);
  fields.finalURL = fetched.finalURL;
  fields.fetchedAt = fetchedAt;
  fields.httpMetadata = metadataOf(fetched);
  fields.contentSHA256 = foundation::sha256Hex(std::string_view(fetched.body));
  fields.kind = *kind;
  fields.originalData = std::move(fetched.body);
  std::expected<void, WebResearchFailure> read;
  switch (*kind) {
    case Kind::image: read = readImage(fields); break;
    case Kind::pdf: read = readPDF(fields, cancellation); break;
    case Kind::html: read = readHTML(fields, type.charset, cancellation); break;
    case Kind::plainText: read = readPlainText(fields); break;
  }
  if (!read) return std::unexpected(read.error());
  return WebResearchDocument::make(std::move(fields));
}

}  // namespace wayfern
