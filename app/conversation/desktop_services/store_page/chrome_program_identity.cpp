#include "app/conversation/desktop_services/store_page/chrome_program_identity.hpp"

#include <gio/gdesktopappinfo.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wayfern {
namespace {

using StoreFailure = ConversationBrowserStoreOpenFailure;

StoreFailure storeFailure(StoreFailure::Case kind) { return {kind, std::nullopt}; }

bool isTrustedFile(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const bool trustedOwner = status.st_uid == 0 || status.st_uid == ::getuid();
  return trustedOwner && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::expected<ChromeProgram, ConversationBrowserStoreOpenFailure> findChromeProgram(const std::string& desktopID) {
  GDesktopAppInfo* application = g_desktop_app_info_new(desktopID.c_str());
  if (application == nullptr) return std::unexpected(storeFailure(StoreFailure::Case::chromeApplicationUnavailable));
  const char* executable = g_app_info_get_executable(G_APP_INFO(application));
  gchar* found = executable != nullptr ? g_find_program_in_path(executable) : nullptr;
  g_object_unref(application);
  if (found == nullptr) return std::unexpected(storeFailure(StoreFailure::Case::chromeApplicationUnavailable));
  std::error_code error;
  const auto launcher = std::filesystem::canonical(found, error);
  g_free(found);
  if (error || !isTrustedFile(launcher)) return std::unexpected(storeFailure(StoreFailure::Case::sourceChromeIdentityInvalid));
  return ChromeProgram{desktopID, launcher};
}

std::expected<void, ConversationBrowserStoreOpenFailure> verifyChromeProcess(const ChromeProgram& chrome, int processID) {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
  if (error || program.parent_path() != chrome.launcher.parent_path() || !isTrustedFile(program)) {
    return std::unexpected(storeFailure(StoreFailure::Case::sourceChromeIdentityInvalid));
  }
  return {};
}

}  // namespace wayfern
