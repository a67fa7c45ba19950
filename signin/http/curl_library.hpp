#pragma once
// libcurl, opened when the first client is built rather than at program start: the operations that only
// read the keychain (`status`, `logout`) never load it, nor the thirty-odd libraries it depends on.
#include <curl/curl.h>

#include <ctime>
#include <expected>
#include <string>

namespace vaded_http_client {

struct CurlLibrary {
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  void (*easy_cleanup)(CURL*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLSH* (*share_init)();
  CURLSHcode (*share_setopt)(CURLSH*, CURLSHoption, ...);
  CURLSHcode (*share_cleanup)(CURLSH*);
  time_t (*getdate)(const char*, const time_t*);
};

// Opened and globally initialised once, for the life of the process; what went wrong when it cannot be.
std::expected<const CurlLibrary*, std::string> curl_library();

// For code that runs only once a transport client was built, which needed the library: the library, or
// an abort when it could not be opened (a programming error there).
const CurlLibrary& loaded_curl_library();

}  // namespace vaded_http_client
