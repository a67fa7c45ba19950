#pragma once
// For the role library's tests and benchmark: a tab of Debian's chromium showing one page, with the library
// installed in the page as `roleLibrary`, wrapped in the function scope the locator's page script gives it.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/prepared_sessions/frames/testing/chromium_debugging_pipe.hpp"
#include "foundation/json/json.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace browser_provider::testing {

class RoleLibraryTab {
 public:
  // A new tab of `browser` showing `url`, loaded, with the library installed.
  static std::expected<RoleLibraryTab, std::string> open(ChromiumDebuggingPipe& browser, const std::string& url);
  RoleLibraryTab(RoleLibraryTab&& other) noexcept;
  RoleLibraryTab& operator=(RoleLibraryTab&&) = delete;
  // Closes the tab.
  ~RoleLibraryTab();

  // One DevTools command to the tab's page.
  std::expected<foundation::Json, std::string> command(std::string_view method, foundation::JsonObject parameters);
  // The value of `expression` in the page; what it throws as {"thrown": description}, a failed command as
  // {"failed": text}.
  foundation::Json evaluate(const std::string& expression);

 private:
  RoleLibraryTab(ChromiumDebuggingPipe& browser, std::string targetID, std::string sessionID);

  ChromiumDebuggingPipe* browser_;
  std::string targetID_;
  std::string sessionID_;
};

// Debian's chromium with a throw-away profile, shown the fixture pages of roles/ by a server of their own.
class RolePagesBrowser {
 public:
  static std::expected<std::unique_ptr<RolePagesBrowser>, std::string> start();
  // The folder of the pages: stand_ins/fixture_pages/pages/roles.
  static std::filesystem::path pagesFolder();

  // roles/<page> in a new tab, with the library installed.
  std::expected<RoleLibraryTab, std::string> open(std::string_view page);

 private:
  RolePagesBrowser() = default;

  foundation::testing::TemporaryDirectory profile_;
  std::optional<ChromiumDebuggingPipe> browser_;
  std::optional<stand_ins::FixturePagesServer> pages_;
};

}  // namespace browser_provider::testing
