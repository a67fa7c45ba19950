#include "app/account/native_sign_in/gio_url_opener.hpp"

#include <gio/gio.h>

#include <utility>

namespace wayfern {

boost::asio::awaitable<bool> GioURLOpener::openURL(std::string url) {
  auto launching = launcher_.run([url = std::move(url)] {
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error) != FALSE;
    // The error text may quote the URL and its nonce: it is not kept.
    if (error != nullptr) g_error_free(error);
    return launched;
  });
  co_return co_await std::move(launching);
}

}  // namespace wayfern
