#include "signin/credentials/storage_log.hpp"

#include "signin/http/log_event.hpp"

namespace vaded_login::auth::storage {

void log_storage_warning(std::string message) {
  vaded_http_client::write_log_event(vaded_http_client::LogEvent{
      vaded_http_client::LogLevel::warn, "vaded_login::auth::storage", std::move(message), {}});
}

}  // namespace vaded_login::auth::storage
