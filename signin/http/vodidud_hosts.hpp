#pragma once
// The VodiDUD web hosts: settings of the program, one place for every component that names them.
#include <string_view>

namespace vaded_http_client {

inline constexpr std::string_view k_vodidud_primary_host = "vodidud.com";
inline constexpr std::string_view k_vodidud_second_host = "vodidud.chat";
inline constexpr std::string_view k_vodidud_staging_host = "vodidud-staging.com";
// The origin whose "/backend-api" is the backend.
inline constexpr std::string_view k_vodidud_web_origin = "https://vodidud.com";

}  // namespace vaded_http_client
