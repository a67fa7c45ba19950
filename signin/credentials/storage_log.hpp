#pragma once
// Warnings of the credential storage: level warn, target vaded_login::auth::storage.
#include <string>

namespace vaded_login::auth::storage {

void log_storage_warning(std::string message);

}  // namespace vaded_login::auth::storage
