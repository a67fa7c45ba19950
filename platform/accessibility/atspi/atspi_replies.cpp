#include "platform/accessibility/atspi/atspi_replies.hpp"

#include "platform/accessibility/atspi/atspi_object_reads.hpp"

namespace platform {

namespace {

constexpr std::string_view kPropertiesInterface = "org.freedesktop.DBus.Properties";

// The call's key in a buffer of the thread's own, which the next key overwrites.
std::string_view atspiCallKey(const AtspiObject& object, std::string_view interface, std::string_view method,
                              GVariant* parameters) {
  thread_local std::string key;
  key.clear();
  for (const std::string_view part :
       {std::string_view(object.peer), std::string_view(object.path), interface, method}) {
    key.append(part);
    key += '\n';
  }
  if (parameters != nullptr) {
    // The type and the serialised bytes tell the value apart as its printing does, at a fraction of the cost.
    key += g_variant_get_type_string(parameters);
    key += '\n';
    const auto* data = static_cast<const char*>(g_variant_get_data(parameters));
    key.append(data, g_variant_get_size(parameters));
  }
  return key;
}

AtspiVariant atspiSunk(GVariant* parameters) {
  return AtspiVariant(parameters == nullptr ? nullptr : g_variant_ref_sink(parameters));
}

}  // namespace

void AtspiReplies::request(const AtspiObject& object, std::string_view interface, std::string_view method,
                           GVariant* parameters, const char* replyType, std::chrono::milliseconds timeout) {
  auto owned = atspiSunk(parameters);
  const auto key = atspiCallKey(object, interface, method, owned.get());
  if (replies_.contains(key)) return;  // kept, or requested already
  requestedEntries_.push_back(&replies_.try_emplace(std::string(key)).first->second);
  requested_.push_back({object.peer, object.path, std::string(interface), std::string(method), std::move(owned),
                        replyType, timeout});
}

void AtspiReplies::requestAllProperties(const AtspiObject& object, std::string_view interface,
                                        std::chrono::milliseconds timeout) {
  const std::string name(interface);
  request(object, kPropertiesInterface, "GetAll", g_variant_new("(s)", name.c_str()), "(a{sv})", timeout);
}

void AtspiReplies::store(const AtspiObject& object, std::string_view interface, std::string_view method,
                         GVariant* parameters, AtspiReply reply) {
  const auto owned = atspiSunk(parameters);
  replies_.insert_or_assign(std::string(atspiCallKey(object, interface, method, owned.get())), std::move(reply));
}

void AtspiReplies::collect(const AtspiBus& bus) {
  if (requested_.empty()) return;
  auto replies = bus.callAll(std::move(requested_));
  // The entries stay where they are while the map grows: they are its nodes.
  for (std::size_t index = 0; index < replies.size(); ++index) *requestedEntries_[index] = std::move(replies[index]);
  requested_.clear();
  requestedEntries_.clear();
}

const AtspiReply* AtspiReplies::kept(const AtspiObject& object, std::string_view interface, std::string_view method,
                                     GVariant* parameters) const {
  const auto found = replies_.find(atspiCallKey(object, interface, method, parameters));
  if (found == replies_.end() || !found->second) return nullptr;
  return &*found->second;
}

std::optional<AtspiReply> AtspiReplies::find(const AtspiObject& object, std::string_view interface,
                                             std::string_view method, GVariant* parameters) const {
  const auto* reply = kept(object, interface, method, parameters);
  if (reply == nullptr) return std::nullopt;
  if (!*reply) return AtspiReply(std::unexpected(reply->error()));
  return AtspiReply(AtspiVariant(g_variant_ref((*reply)->get())));
}

void AtspiReplies::requestProperty(const AtspiObject& object, std::string_view interface, std::string_view name,
                                   std::chrono::milliseconds timeout) {
  const std::string interfaceName(interface), propertyName(name);
  request(object, kPropertiesInterface, "Get", g_variant_new("(ss)", interfaceName.c_str(), propertyName.c_str()), "(v)",
          timeout);
}

std::optional<AtspiReply> AtspiReplies::property(const AtspiObject& object, std::string_view interface,
                                                 std::string_view name) const {
  if (auto fromAll = propertyOfAll(object, interface, name)) return fromAll;
  const std::string interfaceName(interface), propertyName(name);
  const auto parameters = atspiSunk(g_variant_new("(ss)", interfaceName.c_str(), propertyName.c_str()));
  const auto* found = kept(object, kPropertiesInterface, "Get", parameters.get());
  if (found == nullptr) return std::nullopt;
  if (!*found) return AtspiReply(std::unexpected(found->error()));
  GVariant* value = nullptr;
  g_variant_get((*found)->get(), "(v)", &value);
  return AtspiReply(AtspiVariant(value));
}

std::optional<std::int32_t> AtspiReplies::int32Property(const AtspiObject& object, std::string_view interface,
                                                       std::string_view name) const {
  const auto value = property(object, interface, name);
  if (!value || !*value || !g_variant_is_of_type((*value)->get(), G_VARIANT_TYPE_INT32)) return std::nullopt;
  return g_variant_get_int32((*value)->get());
}

std::optional<AtspiReply> AtspiReplies::propertyOfAll(const AtspiObject& object, std::string_view interface,
                                                      std::string_view name) const {
  const std::string interfaceName(interface);
  const auto parameters = atspiSunk(g_variant_new("(s)", interfaceName.c_str()));
  const auto* found = kept(object, kPropertiesInterface, "GetAll", parameters.get());
  if (found == nullptr) return std::nullopt;
  if (!*found) {
    // What a call of the property's own would meet as well; asking again would only wait once more.
    const auto failure = found->error().failure;
    if (failure == AtspiCallFailure::timedOut || failure == AtspiCallFailure::objectGone ||
        failure == AtspiCallFailure::connectionLost) {
      return AtspiReply(std::unexpected(found->error()));
    }
    return std::nullopt;
  }
  GVariant* all = g_variant_get_child_value((*found)->get(), 0);
  AtspiVariant owned(all);
  const std::string key(name);
  GVariant* value = g_variant_lookup_value(all, key.c_str(), nullptr);
  if (value == nullptr) return std::nullopt;
  return AtspiReply(AtspiVariant(value));
}

}  // namespace platform
