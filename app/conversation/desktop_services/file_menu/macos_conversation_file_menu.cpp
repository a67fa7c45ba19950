#include "app/conversation/desktop_services/file_menu/macos_conversation_file_menu.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

#include <boost/url/url.hpp>

#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

using Failure = MacOSConversationLocalFileAccessFailure;

struct AppInfoRelease {
  void operator()(GAppInfo* application) const { g_object_unref(application); }
};
using OwnedAppInfo = std::unique_ptr<GAppInfo, AppInfoRelease>;

OwnedAppInfo applicationFor(const MacOSConversationLocalFileAccess::ResolvedFile& target,
                            const std::optional<std::string>& applicationID) {
  if (applicationID) return OwnedAppInfo(G_APP_INFO(g_desktop_app_info_new(applicationID->c_str())));
  if (target.kind == MacOSConversationLocalFileKind::folder) {
    return OwnedAppInfo(g_app_info_get_default_for_type("inode/directory", FALSE));
  }
  char* type = g_content_type_guess(target.path.c_str(), nullptr, 0, nullptr);
  OwnedAppInfo application(g_app_info_get_default_for_type(type, FALSE));
  g_free(type);
  return application;
}

std::string fileURI(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  g_object_unref(file);
  std::string text(uri);
  g_free(uri);
  return text;
}

// True once the application was started with the URI.
boost::asio::awaitable<bool> launch(GAppInfo* application, const std::string& uri) {
  auto launched = std::make_shared<foundation::OneShot<bool>>();
  GList* uris = g_list_append(nullptr, const_cast<char*>(uri.c_str()));
  g_app_info_launch_uris_async(
      application, uris, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<foundation::OneShot<bool>>> held(
            static_cast<std::shared_ptr<foundation::OneShot<bool>>*>(data));
        GError* error = nullptr;
        const bool started = g_app_info_launch_uris_finish(G_APP_INFO(source), result, &error);
        // The page is told the system refused; the launcher's reason is not the page's to act on.
        g_clear_error(&error);
        (*held)->resume(started);
      },
      new std::shared_ptr<foundation::OneShot<bool>>(launched));
  g_list_free(uris);
  co_return co_await launched->wait();
}

}  // namespace

std::optional<std::string> MacOSConversationFileMenu::editorLineURI(std::string_view applicationID,
                                                                    const std::filesystem::path& file, std::int32_t line,
                                                                    std::optional<std::int32_t> column) {
  std::string scheme;
  if (applicationID == "code.desktop") {
    scheme = "vscode";
  } else if (applicationID == "code-insiders.desktop") {
    scheme = "vscode-insiders";
  } else {
    return std::nullopt;
  }
  boost::urls::url uri;
  uri.set_scheme(scheme);
  uri.set_encoded_host("file");
  uri.set_path(file.string() + ":" + std::to_string(line) + ":" + std::to_string(column.value_or(1)));
  return std::string(uri.buffer());
}

boost::asio::awaitable<std::expected<MacOSConversationLocalFileOpenDisposition, Failure>>
MacOSConversationFileMenu::openWithApplication(std::string path, std::optional<std::int32_t> line,
                                               std::optional<std::int32_t> column,
                                               std::optional<std::string> applicationID) {
  const auto target = access_.resolve(path);
  if (!target) co_return std::unexpected(target.error());
  const auto application = applicationFor(*target, applicationID);
  if (!application) co_return std::unexpected(Failure{Failure::Case::systemOpenRejected, std::nullopt});
  std::string uri = fileURI(target->path);
  if (line) {
    const char* id = g_app_info_get_id(application.get());
    if (id && target->kind == MacOSConversationLocalFileKind::file) {
      if (auto editorURI = editorLineURI(id, target->path, *line, column)) uri = std::move(*editorURI);
    }
  }
  if (!co_await launch(application.get(), uri)) {
    co_return std::unexpected(Failure{Failure::Case::systemOpenRejected, std::nullopt});
  }
  using enum MacOSConversationLocalFileOpenDisposition;
  if (target->kind == MacOSConversationLocalFileKind::folder) co_return openedInFinder;
  co_return applicationID ? openedWithSelectedApplication : openedWithDefaultApplication;
}

}  // namespace wayfern
