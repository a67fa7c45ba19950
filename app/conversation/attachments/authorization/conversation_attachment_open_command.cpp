#include "app/conversation/attachments/authorization/conversation_attachment_open_command.hpp"

#include <sys/stat.h>

#include <gio/gio.h>

#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"

namespace wayfern {

namespace {

using OpenFailure = MacOSConversationAttachmentFileAccessFailure;

// Out of the coroutine: g++ 12 cannot keep a `struct stat` in a coroutine frame.
bool isFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Built outside the awaiting expressions: g++ 12 miscompiles initializer lists in a co_await's operand.
ConversationWebItemFailure openFailure(OpenFailure::Case kind) {
  return ConversationWebItemFailure::attachmentFileAccess(OpenFailure{kind, std::nullopt});
}

VadedJSONValue openedResult(bool folder) {
  return foundation::JsonObject{{"opened", true},
                                {"disposition", folder ? "revealedInFinder" : "openedWithDefaultApplication"}};
}

}  // namespace

bool launchWithDefaultApplication(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  g_object_unref(file);
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri, nullptr, &error) != FALSE;
  g_clear_error(&error);
  g_free(uri);
  return launched;
}

boost::asio::awaitable<void> handleAttachmentOpen(std::shared_ptr<ConversationFileAccessHandlers> handlers,
                                                  ConversationDefaultApplicationLaunch launch,
                                                  ConversationAttachmentOpenAnswers answers, VadedJSONValue params) {
  const auto* object = params.ifObject();
  const auto* path = params.findString("path");
  if (!object || object->size() != 1 || !path) {
    co_await answers.sendFailure(ConversationWebItemFailure::invalidAttachmentOpenRequest());
    co_return;
  }
  if (!handlers) {
    co_await answers.sendFailure(openFailure(OpenFailure::Case::pathNotAuthorized));
    co_return;
  }
  const auto resolved = handlers->attachmentFileAccess.resolveAuthorizedPath(*path);
  if (!resolved) {
    co_await answers.sendFailure(ConversationWebItemFailure::attachmentFileAccess(resolved.error()));
    co_return;
  }
  const bool folder = isFolder(*resolved);
  if (!launch(*resolved)) {
    co_await answers.sendFailure(openFailure(OpenFailure::Case::systemOpenRejected));
    co_return;
  }
  co_await answers.deliverCommandResult(openedResult(folder));
}

}  // namespace wayfern
