#pragma once
// The names under which a downloaded link is stored: the server's suggested name made safe for a file
// name (its last component, no separators or control characters, no blanks or dots at its ends, at most
// 200 UTF-8 bytes, whole characters only), and the free-name candidates "name", "name (1)", "name (2)"...
// Pure functions.
#include <cstddef>
#include <string>
#include <string_view>

namespace wayfern {

struct MacOSConversationLinkDownloadDestinationPolicy {
  static constexpr std::size_t kMaximumNameBytes = 200;
  // Candidates 0 to 10,000 are tried.
  static constexpr int kLastCandidate = 10'000;

  static std::string fileName(std::string_view suggested);
  static std::string limitedFileName(std::string_view name);
  // The longest prefix of whole characters within the budget; "download" when none fits.
  static std::string prefixWithinUTF8ByteCount(std::string_view text, std::ptrdiff_t budget);
  static std::string candidateFileName(std::string_view name, int attempt);
};

}  // namespace wayfern
