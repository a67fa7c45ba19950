#include "platform/accessibility/atspi/atspi_replies.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include "platform/accessibility/atspi/atspi_object_reads.hpp"

namespace platform {

namespace {

constexpr std::string_view kPropertiesInterface = "org.freedesktop.DBus.Properties";

AtspiVariant atspiSunk(GVariant* parameters) {
  return AtspiVariant(parameters == nullptr ? nullptr : g_variant_ref_sink(parameters));
}

// Looked up by the views of a key built in a reused buffer: a look-up allocates nothing.
struct AtspiKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
using AtspiNumbers = boost::unordered_flat_map<std::string, std::uint32_t, AtspiKeyHash, std::equal_to<>>;

// The number `key` has in `numbers`, given it when `add`.
std::optional<std::uint32_t> numberOf(AtspiNumbers& numbers, std::string_view key, bool add) {
  if (const auto found = numbers.find(key); found != numbers.end()) return found->second;
  if (!add) return std::nullopt;
  const auto number = static_cast<std::uint32_t>(numbers.size());
  numbers.emplace(std::string(key), number);
  return number;
}

}  // namespace

struct AtspiReplies::Index {
  AtspiNumbers objects;
  AtspiNumbers calls;
  // A requested call's entry holds no reply until the batch is collected.
  boost::unordered_flat_map<std::uint64_t, std::optional<AtspiReply>> replies;
  std::vector<std::uint64_t> requestedKeys;
  std::vector<AtspiCallRequest> requested;
  // The peer of each object, by its number.
  std::vector<std::string> peers;
  // The peers that left a call unanswered for its time-out, and that call's failure.
  std::vector<std::pair<std::string, AtspiCallError>> silent;
  // The reads of an element ask for its object's calls one after another.
  AtspiObject lastObject;
  std::uint32_t lastObjectNumber = 0;
  bool hasLastObject = false;

  std::optional<std::uint32_t> objectNumber(const AtspiObject& object, bool add) {
    if (hasLastObject && object == lastObject) return lastObjectNumber;
    thread_local std::string key;
    key.assign(object.peer).append(1, '\n').append(object.path);
    const auto number = numberOf(objects, key, add);
    if (!number) return std::nullopt;
    if (*number == peers.size()) peers.push_back(object.peer);
    lastObject = object;
    lastObjectNumber = *number;
    hasLastObject = true;
    return number;
  }

  std::optional<std::uint64_t> keyOf(const AtspiObject& object, std::string_view interface, std::string_view method,
                                     GVariant* parameters, bool add) {
    if (parameters == nullptr) return keyOf(object, interface, method, nullptr, {}, add);
    // The type and the serialised bytes tell the value apart as its printing does, at a fraction of the cost.
    return keyOf(
        object, interface, method, g_variant_get_type_string(parameters),
        std::string_view(static_cast<const char*>(g_variant_get_data(parameters)), g_variant_get_size(parameters)),
        add);
  }

  // The reply kept under the key, null while it is only requested or when it was never asked.
  const AtspiReply* keptAt(std::optional<std::uint64_t> key) const {
    if (!key) return nullptr;
    const auto found = replies.find(*key);
    if (found == replies.end() || !found->second) return nullptr;
    return &*found->second;
  }

  // The key of a call whose parameters are of `type` (null: none) and serialise as `bytes`.
  std::optional<std::uint64_t> keyOf(const AtspiObject& object, std::string_view interface, std::string_view method,
                                     const char* type, std::string_view bytes, bool add) {
    const auto objectKey = objectNumber(object, add);
    if (!objectKey) return std::nullopt;
    thread_local std::string key;
    key.assign(interface).append(1, '\n').append(method).append(1, '\n');
    if (type != nullptr) key.append(type).append(1, '\n').append(bytes);
    const auto callKey = numberOf(calls, key, add);
    if (!callKey) return std::nullopt;
    return static_cast<std::uint64_t>(*objectKey) << 32 | *callKey;
  }
};

AtspiReplies::AtspiReplies() : index_(std::make_unique<Index>()) {}

AtspiReplies::~AtspiReplies() = default;

void AtspiReplies::request(const AtspiObject& object, std::string_view interface, std::string_view method,
                           GVariant* parameters, const char* replyType, std::chrono::milliseconds timeout) {
  auto owned = atspiSunk(parameters);
  const auto key = *index_->keyOf(object, interface, method, owned.get(), true);
  if (!index_->replies.try_emplace(key).second) return;  // kept, or requested already
  index_->requestedKeys.push_back(key);
  index_->requested.push_back(
      {object.peer, object.path, std::string(interface), std::string(method), std::move(owned), replyType, timeout});
}

void AtspiReplies::requestAllProperties(const AtspiObject& object, std::string_view interface,
                                        std::chrono::milliseconds timeout) {
  const std::string name(interface);
  request(object, kPropertiesInterface, "GetAll", g_variant_new("(s)", name.c_str()), "(a{sv})", timeout);
}

void AtspiReplies::store(const AtspiObject& object, std::string_view interface, std::string_view method,
                         GVariant* parameters, AtspiReply reply) {
  const auto owned = atspiSunk(parameters);
  index_->replies.insert_or_assign(*index_->keyOf(object, interface, method, owned.get(), true), std::move(reply));
}

void AtspiReplies::collect(const AtspiBus& bus) {
  if (index_->requested.empty()) return;
  auto replies = bus.callAll(std::move(index_->requested));
  for (std::size_t at = 0; at < replies.size(); ++at) {
    const auto key = index_->requestedKeys[at];
    noteCallOfItsOwn(index_->peers[static_cast<std::uint32_t>(key >> 32)], replies[at]);
    index_->replies.find(key)->second = std::move(replies[at]);
  }
  index_->requested.clear();
  index_->requestedKeys.clear();
}

const AtspiReply* AtspiReplies::kept(const AtspiObject& object, std::string_view interface, std::string_view method,
                                     GVariant* parameters) const {
  return index_->keptAt(index_->keyOf(object, interface, method, parameters, false));
}

std::optional<AtspiCallError> AtspiReplies::silenceOf(std::string_view peer) const {
  for (const auto& [name, failure] : index_->silent) {
    if (name == peer) return failure;
  }
  return std::nullopt;
}

void AtspiReplies::noteCallOfItsOwn(std::string_view peer, const AtspiReply& reply) const {
  if (reply || reply.error().failure != AtspiCallFailure::timedOut || silenceOf(peer)) return;
  index_->silent.emplace_back(std::string(peer), reply.error());
}

void AtspiReplies::keepRead(const AtspiObject& object, std::string_view interface, std::string_view method,
                            GVariant* parameters, const AtspiReply& reply) const {
  if (!keepsReads_ || !reply || !method.starts_with("Get")) return;
  index_->replies.insert_or_assign(*index_->keyOf(object, interface, method, parameters, true),
                                   AtspiReply(AtspiVariant(g_variant_ref(reply->get()))));
}

void AtspiReplies::keepProperty(const AtspiObject& object, std::string_view interface, std::string_view name,
                                const AtspiReply& reply) const {
  if (!keepsReads_ || !reply) return;
  const std::string interfaceName(interface), propertyName(name);
  const auto parameters = atspiSunk(g_variant_new("(ss)", interfaceName.c_str(), propertyName.c_str()));
  index_->replies.insert_or_assign(*index_->keyOf(object, kPropertiesInterface, "Get", parameters.get(), true),
                                   AtspiReply(AtspiVariant(g_variant_ref_sink(g_variant_new("(v)", reply->get())))));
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
  // The parameters of GetAll, one string, serialise as the string and its nul: no value is built for the
  // look-ups of every property of every element.
  thread_local std::string serialised;
  serialised.assign(interface).push_back('\0');
  const auto* found = index_->keptAt(index_->keyOf(object, kPropertiesInterface, "GetAll", "(s)", serialised, false));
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
  const std::string propertyName(name);
  GVariant* value = g_variant_lookup_value(all, propertyName.c_str(), nullptr);
  if (value == nullptr) return std::nullopt;
  return AtspiReply(AtspiVariant(value));
}

}  // namespace platform
