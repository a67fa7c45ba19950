#pragma once
// For the account page's tests: the clipboard and the desktop's URL opening as the test scripts them
// (both are calls inside the process), with what they were given.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/account/native_sign_in/desktop_url_opening.hpp"
#include "app/home_settings/clipboard/settings_clipboard_writing.hpp"

namespace wayfern::testing {

class ScriptedClipboard final : public SettingsClipboardWriting {
 public:
  std::expected<void, SettingsClipboardWriteFailure> writeText(std::string_view text) override {
    if (refuses) return std::unexpected(SettingsClipboardWriteFailure{"the clipboard refused the text"});
    written.emplace_back(text);
    return {};
  }
  bool refuses = false;
  std::vector<std::string> written;
};

class ScriptedURLOpener final : public DesktopURLOpening {
 public:
  boost::asio::awaitable<bool> openURL(std::string url) override {
    opened.push_back(std::move(url));
    co_return accepts;
  }
  bool accepts = true;
  std::vector<std::string> opened;
};

}  // namespace wayfern::testing
