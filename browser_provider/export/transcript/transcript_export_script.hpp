#pragma once
// The page script of the transcript export, compiled in: an asynchronous function that has the page's
// player request its caption track, fetches that track as json3 and resolves to it, or to null.
#include <string_view>

namespace browser_provider {

std::string_view transcriptExportScript();

}  // namespace browser_provider
