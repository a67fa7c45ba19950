#pragma once
// The VodiDUD web hosts: settings of the program, one place for every component that names them.
#include <string_view>

namespace vaded_http_client {

inline constexpr std::string_view kVodidudPrimaryHost = "vodidud.com";
inline constexpr std::string_view kVodidudSecondHost = "vodidud.chat";
inline constexpr std::string_view kVodidudStagingHost = "vodidud-staging.com";

}  // namespace vaded_http_client
