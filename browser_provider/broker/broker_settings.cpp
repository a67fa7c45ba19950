#include "browser_provider/broker/broker_settings.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdint>

#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

std::unexpected<BrowserProgramFailure> refused() { return std::unexpected(BrowserProgramFailure::invalidArguments()); }

// A signed 32-bit decimal with an optional sign; nothing for anything else.
std::optional<std::int32_t> signedDecimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool nonceAccepted(std::string_view nonce) {
  return !nonce.empty() && nonce.size() <= kBrokerNonceMaximumBytes && foundation::text::isValidUTF8(nonce) &&
         nonce.find('\0') == std::string_view::npos;
}

}  // namespace

BrokerProcessIdentity BrokerProcessIdentity::current() { return {::getpid(), ::getppid()}; }

std::expected<BrowserConnectionBrokerSettings, BrowserProgramFailure> brokerSettingsFromEnvironment(
    const platform::Environment& environment, BrokerProcessIdentity identity) {
  BrowserConnectionBrokerSettings settings;
  auto socket = environment.value(broker_variable::socket);
  if (!socket || socket->empty()) return refused();
  settings.socketPath = std::move(*socket);

  auto nonce = environment.value(broker_variable::nonce);
  if (!nonce || !nonceAccepted(*nonce)) return refused();
  settings.nonce = std::move(*nonce);

  if (auto generation = environment.value(broker_variable::runtimeGeneration)) {
    if (generation->size() != 36 || !foundation::Uuid::parse(*generation)) return refused();
    settings.brokerGeneration = std::move(*generation);  // its case is the starter's
    settings.publishesReadiness = true;
  } else {
    settings.brokerGeneration = foundation::Uuid::random().lowercaseText();
  }

  const auto parentText = environment.value(broker_variable::parentProcessID);
  if (const auto listener = environment.value(broker_variable::listenerDescriptor)) {
    if (*listener != "0" || !settings.publishesReadiness || !parentText ||
        *parentText != std::to_string(identity.realParent)) {
      return refused();
    }
    settings.inheritsListener = true;
  }

  if (parentText) {
    const auto parent = signedDecimal(*parentText);
    if (!parent || *parent < 2 || *parent == identity.own) return refused();
    settings.parentProcessID = *parent;
  }
  return settings;
}

}  // namespace browser_provider
