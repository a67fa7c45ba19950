// Arbitrary bytes through the HTML reader, with the response naming no character set, UTF-8, Latin-1 or
// UTF-16 (the first byte chooses). Any input must give a content or one of the reader's failures, never
// a crash or a hang; the content must be valid UTF-8 within the reader's bounds, its links numbered in
// order, its notices distinct and sorted, and the per-document marker ("dursa_" and 32 hexadecimal
// digits) must never show in it unless the page's own text spells text of its form.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/agent_tools/web_research/html/macos_web_research_html_reader.hpp"
#include "foundation/text/utf8.hpp"

namespace {

[[noreturn]] void violated(const char* property, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", property, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Text of the marker's form: "dursa_" and then 32 hexadecimal digits. A page's own "dursa_30" is none.
bool holdsMarker(std::string_view text) {
  constexpr std::string_view kPrefix = "dursa_";
  constexpr std::size_t kDigits = 32;
  for (auto at = text.find(kPrefix); at != std::string_view::npos; at = text.find(kPrefix, at + 1)) {
    const std::string_view digits = text.substr(at + kPrefix.size(), kDigits);
    if (digits.size() == kDigits &&
        std::ranges::all_of(digits, [](char digit) { return std::isxdigit(static_cast<unsigned char>(digit)) != 0; })) {
      return true;
    }
  }
  return false;
}

// Where a tag, comment or declaration opens: a "<" before anything else is text to an HTML parser.
bool opensMarkup(std::string_view body, std::size_t at) {
  if (body[at] != '<' || at + 1 >= body.size()) return false;
  const char next = body[at + 1];
  return std::isalpha(static_cast<unsigned char>(next)) != 0 || next == '/' || next == '!' || next == '?';
}

void checkText(std::string_view text, bool markerMayShow) {
  if (!foundation::text::isValidUTF8(text)) violated("text is not valid UTF-8", text);
  if (!markerMayShow && holdsMarker(text)) violated("the marker shows", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::optional<std::string_view> kDeclared[] = {std::nullopt, "utf-8", "iso-8859-1", "utf-16"};
  const std::optional<std::string_view> declared = kDeclared[data[0] % 4];
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::stop_source running;
  auto content = wayfern::MacOSWebResearchHTMLReader::read(body, "https://docs.test/dir/page.html", declared,
                                                           running.get_token());
  if (!content) {
    using Case = wayfern::WebResearchFailure::Case;
    Case kind = content.error().kind();
    if (kind != Case::invalidEncoding && kind != Case::invalidHTML && kind != Case::documentTooComplex) {
      violated("unexpected failure", content.error().caseName());
    }
    return 0;
  }
  // The parser drops NUL characters and markup from text, so text on both sides of a tag or comment joins
  // up; UTF-16 or a character set the page names itself can spell the marker's letters from other bytes.
  // A body that spells it none of these ways must never show it.
  std::string withoutNul;
  std::string textOnly;
  bool inMarkup = false;
  for (std::size_t at = 0; at < body.size(); ++at) {
    const char byte = body[at];
    if (opensMarkup(body, at)) inMarkup = true;
    if (byte != '\0') {
      withoutNul.push_back(byte);
      if (!inMarkup) textOnly.push_back(byte);
    }
    if (byte == '>') inMarkup = false;
  }
  std::string scanned(body.substr(0, 4096));
  for (char& byte : scanned) byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
  const bool markerMayShow = holdsMarker(withoutNul) || holdsMarker(textOnly) || declared == "utf-16" ||
                             scanned.find("charset") != std::string::npos;
  checkText(content->title, markerMayShow);
  if (foundation::text::graphemeCount(content->title) > 512) violated("title over 512 characters", content->title);
  for (const auto& line : content->lines) {
    checkText(line.text, markerMayShow);
    if (line.pageIndex || line.continuesPrevious) violated("a line with a page or continuation", line.text);
  }
  for (std::size_t index = 0; index < content->links.size(); ++index) {
    if (content->links[index].id != static_cast<std::int64_t>(index)) violated("link ids out of order", content->links[index].url);
    checkText(content->links[index].label, markerMayShow);
    std::string scheme = content->links[index].url.substr(0, content->links[index].url.find(':'));
    for (char& byte : scheme) byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
    if (scheme != "http" && scheme != "https") violated("link that is not http(s)", content->links[index].url);
  }
  if (content->images.size() > 256) violated("more than 256 images", "");
  for (const auto& image : content->images) {
    if (foundation::text::graphemeCount(image.alt) > 1024) violated("image alt over 1,024 characters", image.alt);
  }
  if (content->sourceDates.size() > 16) violated("more than 16 source dates", "");
  for (std::size_t index = 1; index < content->notices.size(); ++index) {
    if (!(content->notices[index - 1] < content->notices[index])) violated("notices not distinct and sorted", content->notices[index]);
  }
  return 0;
}
