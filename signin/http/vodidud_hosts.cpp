#include "signin/http/vodidud_hosts.hpp"

namespace vaded_http_client {

std::string_view vodidud_primary_host() { return CT_VODIDUD_PRIMARY_WEB_HOST; }
std::string_view vodidud_second_host() { return CT_VODIDUD_SECOND_WEB_HOST; }
std::string_view vodidud_staging_host() { return CT_VODIDUD_STAGING_WEB_HOST; }

}  // namespace vaded_http_client
