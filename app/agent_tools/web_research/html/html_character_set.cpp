#include "app/agent_tools/web_research/html/html_character_set.hpp"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/agent_tools/web_research/html/html_document_tree.hpp"
#include "app/agent_tools/web_research/html/html_node_access.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

namespace {

constexpr std::size_t kDeclarationScanBytes = 4096;

WebResearchFailure invalidEncodingFailure() { return WebResearchFailure::plain(WebResearchFailure::Case::invalidEncoding); }

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// ICU's converter for a name it lists under the IANA or the MIME standard (letter case and
// punctuation aside, as ICU compares names).
std::unique_ptr<UConverter, ConverterCloser> openNamedConverter(const std::string& name) {
  for (const char* standard : {"IANA", "MIME"}) {
    UErrorCode status = U_ZERO_ERROR;
    const char* canonical = ucnv_getCanonicalName(name.c_str(), standard, &status);
    if (U_FAILURE(status) || canonical == nullptr) continue;
    status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(canonical, &status));
    if (U_FAILURE(status)) continue;
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) continue;
    return converter;
  }
  return nullptr;
}

std::expected<std::string, WebResearchFailure> decodeUTF8(std::string_view bytes) {
  if (!foundation::text::isValidUTF8(bytes)) return std::unexpected(invalidEncodingFailure());
  return std::string(bytes);
}

std::expected<std::string, WebResearchFailure> decodeWith(UConverter& converter, std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), &converter, status);
  if (U_FAILURE(status) || text.isBogus()) return std::unexpected(invalidEncodingFailure());
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

std::expected<std::string, WebResearchFailure> decodeNamed(std::string_view name, std::string_view bytes) {
  auto converter = openNamedConverter(std::string(name));
  if (converter == nullptr) return std::unexpected(invalidEncodingFailure());
  return decodeWith(*converter, bytes);
}

std::string_view trimmedQuotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return text;
}

// The charset parameter of a Content-Type value such as text/html; charset='iso-8859-1'.
std::optional<std::string> charsetParameter(std::string_view content) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0; start <= content.size();) {
    std::size_t end = std::min(content.find(';', start), content.size());
    if (end > start) pieces.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t index = 1; index < pieces.size(); ++index) {
    std::size_t equals = pieces[index].find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = foundation::text::trimmedWhiteSpace(pieces[index].substr(0, equals));
    std::string_view value = foundation::text::trimmedWhiteSpace(pieces[index].substr(equals + 1));
    if (foundation::text::lowercased(key) == "charset") return std::string(trimmedQuotes(value));
  }
  return std::nullopt;
}

std::optional<std::string> metaCharacterSet(const GumboNode& meta) {
  if (auto charset = htmlAttribute(meta, "charset")) return std::string(*charset);
  auto httpEquiv = htmlAttribute(meta, "http-equiv");
  auto content = htmlAttribute(meta, "content");
  if (httpEquiv && content && foundation::text::lowercased(*httpEquiv) == "content-type") {
    return charsetParameter(*content);
  }
  return std::nullopt;
}

// The character set the page's meta elements under /html/head declare, if any: the first 4,096 bytes
// are parsed with every byte of 0x80 or more read as a blank.
std::optional<std::string> declaredHtmlCharacterSet(std::string_view body, const std::stop_token& cancellation) {
  std::string projection(body.substr(0, kDeclarationScanBytes));
  std::replace_if(projection.begin(), projection.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }, ' ');
  auto tree = HtmlDocumentTree::parse(projection, cancellation);
  if (!tree) return std::nullopt;
  for (const GumboNode* head : htmlChildren(tree->root())) {
    if (htmlElementName(*head) != "head") continue;
    for (const GumboNode* meta : htmlChildren(*head)) {
      if (htmlElementName(*meta) != "meta") continue;
      if (auto charset = metaCharacterSet(*meta)) return charset;
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::string, WebResearchFailure> decodeHtmlText(std::string_view body,
                                                              std::optional<std::string_view> declaredEncoding,
                                                              const std::stop_token& cancellation) {
  if (body.starts_with("\xEF\xBB\xBF")) return decodeUTF8(body.substr(3));
  if (body.starts_with("\xFF\xFE")) return decodeNamed("UTF-16LE", body.substr(2));
  if (body.starts_with("\xFE\xFF")) return decodeNamed("UTF-16BE", body.substr(2));
  std::optional<std::string> name;
  if (declaredEncoding) {
    name = std::string(*declaredEncoding);
  } else {
    name = declaredHtmlCharacterSet(body, cancellation);
  }
  if (!name) return decodeUTF8(body);
  if (cancellation.stop_requested()) return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::cancelled));
  auto converter = openNamedConverter(*name);
  if (converter == nullptr) return std::unexpected(invalidEncodingFailure());
  if (ucnv_getType(converter.get()) == UCNV_UTF8) return decodeUTF8(body);
  return decodeWith(*converter, body);
}

}  // namespace wayfern
