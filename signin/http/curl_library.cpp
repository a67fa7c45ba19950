#include "signin/http/curl_library.hpp"

#include <dlfcn.h>

#include <cstdlib>

namespace vaded_http_client {
namespace {

// The library's stable interface version: the soname every libcurl 7 and 8 carries.
constexpr const char* kCurlSoname = "libcurl.so.4";

template <typename Function>
bool resolve_curl_symbol(void* handle, const char* name, Function& target, std::string& missing) {
  target = reinterpret_cast<Function>(::dlsym(handle, name));
  if (target == nullptr && missing.empty()) missing = name;
  return target != nullptr;
}

std::expected<CurlLibrary, std::string> open_curl_library() {
  // Never closed: transfers and the global state live until the process ends.
  void* handle = ::dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return std::unexpected(std::string("libcurl could not be loaded (") + (reason != nullptr ? reason : kCurlSoname) +
                           "); install the libcurl4 package");
  }
  CurlLibrary library{};
  CURLcode (*global_init)(long) = nullptr;
  std::string missing;
  resolve_curl_symbol(handle, "curl_global_init", global_init, missing);
  resolve_curl_symbol(handle, "curl_easy_init", library.easy_init, missing);
  resolve_curl_symbol(handle, "curl_easy_setopt", library.easy_setopt, missing);
  resolve_curl_symbol(handle, "curl_easy_perform", library.easy_perform, missing);
  resolve_curl_symbol(handle, "curl_easy_getinfo", library.easy_getinfo, missing);
  resolve_curl_symbol(handle, "curl_easy_strerror", library.easy_strerror, missing);
  resolve_curl_symbol(handle, "curl_easy_cleanup", library.easy_cleanup, missing);
  resolve_curl_symbol(handle, "curl_slist_append", library.slist_append, missing);
  resolve_curl_symbol(handle, "curl_slist_free_all", library.slist_free_all, missing);
  resolve_curl_symbol(handle, "curl_share_init", library.share_init, missing);
  resolve_curl_symbol(handle, "curl_share_setopt", library.share_setopt, missing);
  resolve_curl_symbol(handle, "curl_share_cleanup", library.share_cleanup, missing);
  resolve_curl_symbol(handle, "curl_getdate", library.getdate, missing);
  if (!missing.empty()) return std::unexpected("the loaded libcurl lacks " + missing + "; install a current libcurl4 package");
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::unexpected(std::string("libcurl could not be initialised"));
  return library;
}

const std::expected<CurlLibrary, std::string>& opened_curl_library() {
  static const std::expected<CurlLibrary, std::string> opened = open_curl_library();
  return opened;
}

}  // namespace

std::expected<const CurlLibrary*, std::string> curl_library() {
  const auto& opened = opened_curl_library();
  if (!opened) return std::unexpected(opened.error());
  return &*opened;
}

const CurlLibrary& loaded_curl_library() {
  const auto& opened = opened_curl_library();
  if (!opened) std::abort();
  return *opened;
}

}  // namespace vaded_http_client
