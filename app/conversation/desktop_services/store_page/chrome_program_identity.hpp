#pragma once
// The Chrome program of a desktop entry, proven as far as a file without a signature can be: the entry
// exists, its program resolves (links followed) to a regular file owned by root or by this user that
// nobody else may write. A running Chrome is proven by its process's program lying in that directory.
#include <expected>
#include <filesystem>
#include <string>

#include "app/browser_integration/connection_setup/conversation_browser_connection_setup_failure.hpp"

namespace wayfern {

struct ChromeProgram {
  std::string desktopID;
  std::filesystem::path launcher;  // links resolved
};

std::expected<ChromeProgram, ConversationBrowserStoreOpenFailure> findChromeProgram(const std::string& desktopID);
std::expected<void, ConversationBrowserStoreOpenFailure> verifyChromeProcess(const ChromeProgram& chrome, int processID);

}  // namespace wayfern
