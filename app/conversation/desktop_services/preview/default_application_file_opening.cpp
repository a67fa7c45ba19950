#include "app/conversation/desktop_services/preview/default_application_file_opening.hpp"

#include <gio/gio.h>

#include <memory>

#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<std::string, std::string>> DefaultApplicationFileOpening::openWithApplication(
    const MacOSConversationLocalFileAccess& files, std::string path, std::optional<std::int32_t>,
    std::optional<std::int32_t>) {
  const auto resolved = files.resolve(path);
  if (!resolved) co_return std::unexpected("the file cannot be found: " + path);
  GFile* file = g_file_new_for_path(resolved->path.c_str());
  gchar* uri = g_file_get_uri(file);
  g_object_unref(file);
  auto launched = std::make_shared<foundation::OneShot<std::optional<std::string>>>();
  auto* pending = new std::shared_ptr<foundation::OneShot<std::optional<std::string>>>(launched);
  g_app_info_launch_default_for_uri_async(
      uri, nullptr, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<foundation::OneShot<std::optional<std::string>>>> held(
            static_cast<std::shared_ptr<foundation::OneShot<std::optional<std::string>>>*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*held)->resume(std::nullopt);
          return;
        }
        (*held)->resume(std::string(error != nullptr ? error->message : "the launch failed"));
        if (error != nullptr) g_error_free(error);
      },
      pending);
  g_free(uri);
  const auto failure = co_await launched->wait();
  if (failure) co_return std::unexpected("no application opened " + resolved->path.string() + ": " + *failure);
  co_return std::string(resolved->kind == MacOSConversationLocalFileKind::folder ? "openedInFinder"
                                                                                  : "openedWithDefaultApplication");
}

boost::asio::awaitable<std::expected<std::string, std::string>> DefaultApplicationFileOpening::presentMenu(
    const MacOSConversationLocalFileAccess&, ConversationInformationBlockFileMenuRequest) {
  co_return std::unexpected(std::string("no file menu is available to previews"));
}

}  // namespace wayfern
