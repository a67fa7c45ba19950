#include "browser_provider/export/files/export_file_names.hpp"

#include <vector>

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kPartSeparator = " - ";
constexpr std::u32string_view kReplaced = U"/\\?%*|\"<>:";

// The title without its last " - " part when that part is the site's name.
std::string withoutSiteSuffix(std::string_view title, std::string_view siteSuffix) {
  const auto last = title.rfind(kPartSeparator);
  if (siteSuffix.empty() || last == std::string_view::npos) return std::string(title);
  const auto lastPart = title.substr(last + kPartSeparator.size());
  return lastPart.starts_with(siteSuffix) ? std::string(title.substr(0, last)) : std::string(title);
}

}  // namespace

std::string exportFileBaseName(const std::optional<std::string>& title, std::string_view siteSuffix) {
  const auto joined = withoutSiteSuffix(title.value_or("Asset"), siteSuffix);
  std::string cleaned;
  cleaned.reserve(joined.size());
  for (std::size_t position = 0; position < joined.size();) {
    const auto decoded = foundation::text::decodeScalar(joined, position);
    position += decoded.length;
    if (kReplaced.find(decoded.scalar) != std::u32string_view::npos) {
      cleaned.push_back('_');
    } else if (!foundation::text::isControlOrFormat(decoded.scalar)) {
      foundation::text::appendUTF8(cleaned, decoded.scalar);
    }
  }
  const auto trimmed = foundation::text::trimmedWhiteSpace(cleaned);
  if (trimmed.empty()) return "Exported";
  const auto graphemes = foundation::text::prefixOfGraphemes(trimmed, kExportBaseNameGraphemes);
  const auto name = foundation::text::prefixOfGraphemesWithinUTF8Bytes(graphemes, kExportBaseNameBytes);
  return name.empty() ? "Exported" : std::string(name);
}

}  // namespace browser_provider
