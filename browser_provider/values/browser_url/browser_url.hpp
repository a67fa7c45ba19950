#pragma once
// A URL as the browser serialises it. The browser writes the URL it shows in its own canonical form
// (lower-case scheme and host, no default port, "/" for an empty path, normalised percent-encoding), so a
// text a program wrote and the text the browser reports name the same page only after both take that
// form. Texts that do not parse as absolute URLs are kept as written.
#include <optional>
#include <string>
#include <string_view>

namespace browser_provider {

class BrowserURL {
 public:
  // The URL of an absolute URL text; none for a relative reference or a text that is no URL.
  static std::optional<BrowserURL> parse(std::string_view text);

  // The canonical text.
  const std::string& absoluteString() const { return absolute_; }
  // HTTP or HTTPS (the scheme in any letter case), with a non-empty host and without user information
  // (an empty user name or password counts as present).
  bool isWebDocument() const { return webDocument_; }

 private:
  BrowserURL(std::string absolute, bool webDocument) : absolute_(std::move(absolute)), webDocument_(webDocument) {}

  std::string absolute_;
  bool webDocument_;
};

// The absolute form of `text` where it parses, else `text` unchanged.
std::string browserURLForm(std::string_view text);

// Whether two URL texts name the same URL: equal once each is replaced by its absolute form where it parses.
bool isSameBrowserURL(std::string_view first, std::string_view second);

// Whether `text` parses as the URL of a document on the web (`BrowserURL::isWebDocument`).
bool isWebDocumentURL(std::string_view text);

}  // namespace browser_provider
