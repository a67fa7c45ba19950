#include "app/bug_report/window/bug_report_page_scheme.hpp"

#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/bug_report/window/bug_report_page_resources.hpp"

namespace wayfern {
namespace {

constexpr const char* kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; frame-src 'none'; "
    "child-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

struct PageFile {
  std::string_view bytes;
  const char* mimeType;
};

std::optional<PageFile> pageFile(std::string_view address) {
  constexpr std::string_view base = "corvane-talvo-bug-report://report/";
  if (address == kBugReportPageURL) return PageFile{bugReportPageHTML(), "text/html"};
  if (address == std::string(base) + "bug_report.css") return PageFile{bugReportPageStyle(), "text/css"};
  if (address == std::string(base) + "bug_report.js") return PageFile{bugReportPageScript(), "text/javascript"};
  if (address == std::string(base) + "report_fields.js") return PageFile{bugReportPageFieldsScript(), "text/javascript"};
  return std::nullopt;
}

void servePageRequest(WebKitURISchemeRequest* request, gpointer) {
  const auto file = pageFile(webkit_uri_scheme_request_get_uri(request));
  if (!file) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such file of the bug-report page");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The texts live as long as the program: no copy.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(file->bytes.data(), static_cast<gssize>(file->bytes.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(file->bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, file->mimeType);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentPolicy);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

WebKitWebContext* bugReportWebContext() {
  static WebKitWebContext* const context = [] {
    WebKitWebContext* made = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(made, std::string(kBugReportPageScheme).c_str(), servePageRequest, nullptr,
                                           nullptr);
    // The page is trusted content of the program, but it must not reach anything else.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(made);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kBugReportPageScheme).c_str());
    return made;
  }();
  return context;
}

WebKitNetworkSession* bugReportNetworkSession() {
  static WebKitNetworkSession* const session = webkit_network_session_new_ephemeral();
  return session;
}

}  // namespace wayfern
