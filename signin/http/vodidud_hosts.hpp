#pragma once
// The VodiDUD web hosts: settings of the build, one place for every component that names them. The
// primary host is the host of the backend base URL the program asks, so that the cookie store, the
// agent identity environments and the backend client agree on which hosts are VodiDUD's.
#include <string_view>

namespace vaded_http_client {

std::string_view vodidud_primary_host();
std::string_view vodidud_second_host();
std::string_view vodidud_staging_host();

}  // namespace vaded_http_client
