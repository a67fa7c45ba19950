#include "app/conversation/desktop_services/reveal/macos_conversation_finder_revealer.hpp"

#include <gio/gio.h>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/conversation/desktop_services/url_opening/default_handler_launch.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {
namespace {

using Failure = ConversationFinderRevealFailure;

std::string folderURI(const std::filesystem::path& file) {
  GFile* folder = g_file_new_for_path(file.parent_path().c_str());
  char* uri = g_file_get_uri(folder);
  g_object_unref(folder);
  std::string text(uri);
  g_free(uri);
  return text;
}

boost::asio::awaitable<bool> isCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

}  // namespace

MacOSConversationFinderRevealer::MacOSConversationFinderRevealer(std::shared_ptr<FreedesktopFileManager> fileManager,
                                                                 std::shared_ptr<FileManagerActivation> activation,
                                                                 foundation::Clock& clock)
    : fileManager_(std::move(fileManager)), activation_(std::move(activation)), clock_(clock) {}

boost::asio::awaitable<std::expected<void, Failure>> MacOSConversationFinderRevealer::reveal(std::filesystem::path file) {
  const bool shown = co_await fileManager_->showItems(file);
  const auto fileManagerProcess = co_await fileManager_->ownerProcessID();
  if (!shown) {
    if (launchDefaultHandler(folderURI(file))) co_return std::expected<void, Failure>{};
    co_return std::unexpected(Failure{Failure::Case::finderApplicationUnavailable, std::nullopt});
  }
  // A file manager that answered but cannot be named (another user's bus policy) cannot be watched.
  if (!fileManagerProcess) co_return std::expected<void, Failure>{};
  if (co_await activation_->frontmostProcessID() == fileManagerProcess) co_return std::expected<void, Failure>{};
  const bool accepted = co_await activation_->activate(*fileManagerProcess);
  co_return co_await waitUntilActive(*fileManagerProcess, accepted);
}

boost::asio::awaitable<std::expected<void, Failure>> MacOSConversationFinderRevealer::waitUntilActive(
    std::int32_t processID, bool accepted) {
  if (co_await isCancelled()) co_return std::unexpected(Failure{Failure::Case::cancelled, std::nullopt});
  auto frontmost = co_await activation_->frontmostProcessID();
  for (int check = 1; frontmost != processID; ++check) {
    if (check == kActivationChecks) {
      co_return std::unexpected(Failure{
          accepted ? Failure::Case::finderActivationTimedOut : Failure::Case::finderActivationRejected, frontmost});
    }
    try {
      co_await clock_.sleepFor(kActivationCheckInterval);
    } catch (const boost::system::system_error&) {
      co_return std::unexpected(Failure{Failure::Case::cancelled, std::nullopt});
    }
    if (co_await isCancelled()) co_return std::unexpected(Failure{Failure::Case::cancelled, std::nullopt});
    frontmost = co_await activation_->frontmostProcessID();
  }
  co_return std::expected<void, Failure>{};
}

}  // namespace wayfern
