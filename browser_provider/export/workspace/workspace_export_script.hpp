#pragma once
// The page script of the workspace document export, compiled in: an asynchronous function of
// {exportUrl, maximumBytes} that downloads the export in the page and resolves to {base64}.
#include <string_view>

namespace browser_provider {

std::string_view workspaceExportScript();

}  // namespace browser_provider
