#include "app/bug_report/window/bug_report_page_globals.hpp"

#include <fmt/format.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {

std::optional<std::string> bugReportPageGlobals(std::string_view language, std::string_view source) {
  const auto encodedLanguage = foundation::writeJson(foundation::Json(std::string(language)));
  const auto encodedSource = foundation::writeJson(foundation::Json(std::string(source)));
  if (!encodedLanguage || !encodedSource) return std::nullopt;
  return fmt::format(R"(window.WayfernLanguage = {0};
window.WayfernDiagnosticsEnabled = false;
window.WayfernBugReport = {{
  presentation: "window",
  source: {1},
  request: async function (params) {{
    let timer;
    const timeout = new Promise((resolve, reject) => {{
      timer = setTimeout(() => reject(new Error("unknown")), {3});
    }});
    try {{
      return await Promise.race([window.webkit.messageHandlers.{2}.postMessage(params), timeout]);
    }} finally {{
      clearTimeout(timer);
    }}
  }},
  close: function () {{
    window.webkit.messageHandlers.{2}.postMessage({{operation: "close"}}).catch(() => {{}});
  }},
}};
)",
                     *encodedLanguage, *encodedSource, kBugReportChannel, kBugReportRequestTimeoutMilliseconds);
}

}  // namespace wayfern
