#pragma once
// The text rules every approval text follows: page and program texts in message lines, the bounded texts
// of a presentation object, the escaped preview of a fill value, numbers and locator plans as the user
// reads them, and the hexadecimal form of an operation digest.
#include <string>
#include <string_view>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

// Every scalar of general category Cc or Cf becomes one space.
std::string replacingControlCharacters(std::string_view text);

// A text as one line of an approval message shows it: control and format characters as spaces, then its
// first 256 user-perceived characters; nothing marks the cut.
std::string approvalMessageLine(std::string_view text);

struct ApprovalPresentationText {
  std::string text;
  bool truncated = false;

  friend bool operator==(const ApprovalPresentationText&, const ApprovalPresentationText&) = default;
};

// The text of a presentation member: a joiner survives only inside an emoji sequence, other format
// characters become U+FFFD and control characters spaces; then whole user-perceived characters up to 255
// UTF-16 code units, followed by "…" when the text was longer.
ApprovalPresentationText approvalPresentationText(std::string_view text);

// A fill value as the presentation previews it: tab, line feed, carriage return and backslash escaped with
// a backslash, other C0 controls and DEL as \uXXXX, then bounded as a presentation text.
ApprovalPresentationText approvalValuePreview(std::string_view value);

// How an escaped text writes a control character without a short escape: \u00HH or \xHH (upper-case).
enum class ApprovalControlEscape { unicode, hex };
// Tab, line feed, carriage return and backslash escaped with a backslash, other C0 controls and DEL in the
// given form, then bounded as a presentation text.
ApprovalPresentationText escapedApprovalText(std::string_view text, ApprovalControlEscape controlEscape);

bool isExtendedPictographicScalar(char32_t scalar);

// A page count: integral values as an integer ("3"), others in their shortest decimal form ("2.5").
std::string approvalPagesText(double pages);
// A coordinate in its shortest decimal form that reads back as the same double, integral values with one
// fractional zero ("120.0", "33.5").
std::string approvalCoordinateText(double coordinate);

// A locator plan as approval texts show it: its sorted compact JSON, its first 1,024 user-perceived
// characters with nothing appended; "locator" when it cannot be written.
std::string approvalLocatorPlanText(const foundation::Json& plan);

// 64 lowercase hexadecimal digits, two per byte in byte order.
std::string sha256HexDigestString(const foundation::Sha256Digest& digest);

}  // namespace browser_provider
