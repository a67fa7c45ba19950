#pragma once
#include <string>
#include <string_view>

namespace vaded_login::server {

// "&", "<", ">", '"' and "'" as character references; everything else unchanged.
std::string html_escape(std::string_view text);

}  // namespace vaded_login::server
