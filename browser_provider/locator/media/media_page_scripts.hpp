#pragma once
// The media download's page scripts (browser_provider/locator/page_scripts/media/), compiled in, each a
// function declaration run on the element with "Runtime.callFunctionOn", the media node helpers placed in.
#include <string>
#include <string_view>

namespace browser_provider {

std::string_view mediaNodeScriptPart();
std::string_view mediaSourceProbeScriptTemplate();
std::string_view mediaInlineReaderScriptTemplate();
std::string_view mediaDownloadTriggerScriptTemplate();

// `scriptTemplate` with the media node helpers in place.
std::string completedMediaScript(std::string_view scriptTemplate);

}  // namespace browser_provider
