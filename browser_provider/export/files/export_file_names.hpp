#pragma once
// The base name of an exported document's file, made from the tab title the page controls: never a path,
// never a control character, never longer than a file name may be.
#include <optional>
#include <string>
#include <string_view>

namespace browser_provider {

inline constexpr std::size_t kExportBaseNameGraphemes = 180;
// With the UUID, the extension and their separators the file name stays within the 255 bytes Linux allows.
inline constexpr std::size_t kExportBaseNameBytes = 200;

// "Asset" without a title. The last " - " part is dropped when it begins with `siteSuffix` (the site's own
// name in its tab titles) and there are at least two parts; / \ ? % * | " < > : become "_", control and
// format characters go, white space is trimmed; "Exported" when nothing is left, else at most 180 grapheme
// clusters and 200 bytes, cut between clusters.
std::string exportFileBaseName(const std::optional<std::string>& title, std::string_view siteSuffix);

}  // namespace browser_provider
