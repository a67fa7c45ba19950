#include "signin/keyring/keyring_store.hpp"

#include <fmt/format.h>

#include "signin/http/log_event.hpp"
#include "signin/keyring/keyring_entry.hpp"

namespace vaded_keyring_store {
namespace {

// Every step names the service and the account; a stored value shows only as its length. The finest level
// the program's log events have stands for trace.
void traceKeyringStep(std::string message) {
  vaded_http_client::write_log_event(
      vaded_http_client::LogEvent{vaded_http_client::LogLevel::debug, "vaded_keyring_store", std::move(message), {}});
}

}  // namespace

std::expected<std::optional<std::string>, CredentialStoreError> DefaultKeyringStore::load(
    std::string_view service, std::string_view account) const {
  traceKeyringStep(fmt::format("keyring.load start, service={}, account={}", service, account));
  auto entry = keyring::Entry::create(service, account);
  if (!entry) return std::unexpected(CredentialStoreError{std::move(entry).error()});
  auto password = entry->get_password();
  if (password) {
    traceKeyringStep(fmt::format("keyring.load success, service={}, account={}", service, account));
    return std::optional<std::string>(std::move(*password));
  }
  if (password.error().kind == keyring::KeyringError::Kind::NoEntry) {
    traceKeyringStep(fmt::format("keyring.load no entry, service={}, account={}", service, account));
    return std::optional<std::string>();
  }
  traceKeyringStep(fmt::format("keyring.load error, service={}, account={}, error={}", service, account,
                               password.error().text()));
  return std::unexpected(CredentialStoreError{std::move(password).error()});
}

std::expected<void, CredentialStoreError> DefaultKeyringStore::save(std::string_view service,
                                                                    std::string_view account,
                                                                    std::string_view value) const {
  traceKeyringStep(
      fmt::format("keyring.save start, service={}, account={}, value_len={}", service, account, value.size()));
  auto entry = keyring::Entry::create(service, account);
  if (!entry) return std::unexpected(CredentialStoreError{std::move(entry).error()});
  auto saved = entry->set_password(value);
  if (!saved) {
    traceKeyringStep(fmt::format("keyring.save error, service={}, account={}, error={}", service, account,
                                 saved.error().text()));
    return std::unexpected(CredentialStoreError{std::move(saved).error()});
  }
  traceKeyringStep(fmt::format("keyring.save success, service={}, account={}", service, account));
  return {};
}

std::expected<bool, CredentialStoreError> DefaultKeyringStore::delete_entry(std::string_view service,
                                                                            std::string_view account) const {
  traceKeyringStep(fmt::format("keyring.delete start, service={}, account={}", service, account));
  auto entry = keyring::Entry::create(service, account);
  if (!entry) return std::unexpected(CredentialStoreError{std::move(entry).error()});
  auto deleted = entry->delete_credential();
  if (deleted) {
    traceKeyringStep(fmt::format("keyring.delete success, service={}, account={}", service, account));
    return true;
  }
  if (deleted.error().kind == keyring::KeyringError::Kind::NoEntry) {
    traceKeyringStep(fmt::format("keyring.delete no entry, service={}, account={}", service, account));
    return false;
  }
  traceKeyringStep(fmt::format("keyring.delete error, service={}, account={}, error={}", service, account,
                               deleted.error().text()));
  return std::unexpected(CredentialStoreError{std::move(deleted).error()});
}

}  // namespace vaded_keyring_store
