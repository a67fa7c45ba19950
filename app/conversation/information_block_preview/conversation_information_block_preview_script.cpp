#include "app/conversation/information_block_preview/conversation_information_block_preview_script.hpp"

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

std::optional<std::string> informationBlockPreviewScript(const foundation::Uuid& generation,
                                                         const foundation::Uuid& transferEpoch,
                                                         const std::string& languageCode,
                                                         const ConversationInformationBlock& block) {
  foundation::JsonArray images;
  for (const auto& image : block.images) images.emplace_back(image);
  const auto written =
      foundation::writeJson(foundation::JsonObject{{"images", std::move(images)}, {"markdown", block.markdown}, {"title", block.title}});
  // The page takes text only: a block that is not UTF-8 shows nothing.
  if (!written || !foundation::text::isValidUTF8(*written)) return std::nullopt;
  // A language code that cannot be written stands as English.
  const auto language = foundation::writeJson(foundation::Json(languageCode)).value_or("\"en\"");
  return "window.WayfernDocumentGeneration = \"" + generation.text() + "\";\n" +
         "window.WayfernTransferEpoch = \"" + transferEpoch.text() + "\";\n" +
         "window.WayfernDiagnosticsEnabled = false;\n" +
         "window.WayfernLanguage = " + language + ";\n" +
         "window.WayfernInformationBlockPreview = " + *written + ";";
}

}  // namespace wayfern
