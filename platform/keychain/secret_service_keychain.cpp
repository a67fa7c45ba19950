#include "platform/keychain/secret_service_keychain.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <source_location>

#include "foundation/contract/blocking_restriction.hpp"

namespace platform {
namespace {

const SecretSchema* secretServiceSchema() {
  static const SecretSchema schema = [] {
    SecretSchema built{};
    built.name = "ai.corvane.talvo.GenericPassword";
    built.flags = SECRET_SCHEMA_NONE;
    built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    built.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    built.attributes[2] = {"access_group", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return built;
  }();
  return &schema;
}

struct GObjectRelease {
  void operator()(void* object) const { g_object_unref(object); }
};
struct GErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableRelease {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueRelease {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ObjectListRelease {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

using ServiceHandle = std::unique_ptr<SecretService, GObjectRelease>;
using ErrorHandle = std::unique_ptr<GError, GErrorRelease>;
using ItemList = std::unique_ptr<GList, ObjectListRelease>;

// A failed call: a locked collection or item needs the user; anything else means no usable service.
KeychainStatus statusOfError(GError* raw) {
  const ErrorHandle error(raw);
  if (g_error_matches(error.get(), secret_error_get_quark(), SECRET_ERROR_IS_LOCKED)) {
    return kKeychainInteractionNotAllowed;
  }
  return kKeychainNotAvailable;
}

std::unique_ptr<GHashTable, HashTableRelease> attributesOf(const GenericPasswordItem& item) {
  std::unique_ptr<GHashTable, HashTableRelease> table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(item.service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(item.account.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("access_group"), const_cast<char*>(item.accessGroup.c_str()));
  return table;
}

std::unique_ptr<SecretValue, SecretValueRelease> valueOf(const std::vector<std::uint8_t>& data) {
  static const char kEmpty[] = "";
  const char* bytes = data.empty() ? kEmpty : reinterpret_cast<const char*>(data.data());
  return std::unique_ptr<SecretValue, SecretValueRelease>(
      secret_value_new(bytes, static_cast<gssize>(data.size()), "application/octet-stream"));
}

struct SecretServiceConnection {
  ServiceHandle service;
  KeychainStatus status = kKeychainSuccess;
};

// Every operation starts here, and each goes on with more synchronous calls over the session bus.
SecretServiceConnection connectSecretService(std::source_location caller = std::source_location::current()) {
  foundation::assertBlockingAllowed("a Secret Service call", {}, caller);
  GError* error = nullptr;
  // No session yet: libsecret opens its encrypted session when a secret is loaded or stored, so a look-up
  // that finds nothing (a sign-in program asked for its status) skips the key exchange.
  ServiceHandle service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
  if (!service) return {nullptr, statusOfError(error)};
  return {std::move(service), kKeychainSuccess};
}

struct ItemSearch {
  ItemList items;
  KeychainStatus status = kKeychainSuccess;
};

ItemSearch searchItems(SecretService* service, const GenericPasswordItem& item, SecretSearchFlags flags) {
  GError* error = nullptr;
  const auto attributes = attributesOf(item);
  ItemList items(secret_service_search_sync(service, secretServiceSchema(), attributes.get(), flags, nullptr, &error));
  if (error) return {nullptr, statusOfError(error)};
  if (!items) return {nullptr, kKeychainItemNotFound};
  return {std::move(items), kKeychainSuccess};
}

SecretItem* firstItem(const ItemList& items) { return static_cast<SecretItem*>(items->data); }

using Collection = std::unique_ptr<SecretCollection, GObjectRelease>;

KeychainObstacle lockedKeyring(SecretCollection* collection) {
  std::unique_ptr<gchar, decltype(&g_free)> label(secret_collection_get_label(collection), &g_free);
  return {KeychainObstacle::Kind::keyringLocked, label ? std::string(label.get()) : std::string()};
}

// The keyring an item lives in: the collection whose object path is the parent of the item's.
Collection collectionOf(SecretService* service, SecretItem* item) {
  const std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
  const std::string parent = path.substr(0, path.rfind('/'));
  if (!secret_service_load_collections_sync(service, nullptr, nullptr)) return nullptr;
  const ItemList collections(secret_service_get_collections(service));
  for (GList* entry = collections.get(); entry != nullptr; entry = entry->next) {
    if (parent == g_dbus_proxy_get_object_path(G_DBUS_PROXY(entry->data))) {
      return Collection(static_cast<SecretCollection*>(g_object_ref(entry->data)));
    }
  }
  return nullptr;
}

}  // namespace

KeychainRead SecretServiceKeychain::copyData(const GenericPasswordItem& item) {
  auto connection = connectSecretService();
  if (!connection.service) return {connection.status, {}};
  auto search = searchItems(connection.service.get(), item, SECRET_SEARCH_LOAD_SECRETS);
  if (!search.items) return {search.status, {}};
  SecretItem* found = firstItem(search.items);
  if (secret_item_get_locked(found)) return {kKeychainInteractionNotAllowed, {}};
  std::unique_ptr<SecretValue, SecretValueRelease> value(secret_item_get_secret(found));
  if (!value) {
    // The search loads the secrets of unlocked items only; asking again tells a locked item from a bad one.
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(found, nullptr, &error)) return {statusOfError(error), {}};
    value.reset(secret_item_get_secret(found));
    if (!value) return {kKeychainDecode, {}};
  }
  gsize length = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
  return {kKeychainSuccess, std::vector<std::uint8_t>(bytes, bytes + length)};
}

KeychainStatus SecretServiceKeychain::updateData(const GenericPasswordItem& item,
                                                 const std::vector<std::uint8_t>& data) {
  auto connection = connectSecretService();
  if (!connection.service) return connection.status;
  auto search = searchItems(connection.service.get(), item, SECRET_SEARCH_NONE);
  if (!search.items) return search.status;
  SecretItem* found = firstItem(search.items);
  if (secret_item_get_locked(found)) return kKeychainInteractionNotAllowed;
  GError* error = nullptr;
  if (!secret_item_set_secret_sync(found, valueOf(data).get(), nullptr, &error)) return statusOfError(error);
  return kKeychainSuccess;
}

KeychainStatus SecretServiceKeychain::add(const GenericPasswordItem& item, const std::string& label,
                                          const std::vector<std::uint8_t>& data) {
  auto connection = connectSecretService();
  if (!connection.service) return connection.status;
  auto existing = searchItems(connection.service.get(), item, SECRET_SEARCH_NONE);
  if (existing.items) return kKeychainDuplicateItem;
  if (existing.status != kKeychainItemNotFound) return existing.status;
  GError* error = nullptr;
  Collection collection(secret_collection_for_alias_sync(
      connection.service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  if (!collection) return error ? statusOfError(error) : kKeychainNotAvailable;
  if (secret_collection_get_locked(collection.get())) return kKeychainInteractionNotAllowed;
  const auto attributes = attributesOf(item);
  std::unique_ptr<SecretItem, GObjectRelease> created(
      secret_item_create_sync(collection.get(), secretServiceSchema(), attributes.get(), label.c_str(),
                              valueOf(data).get(), SECRET_ITEM_CREATE_NONE, nullptr, &error));
  if (!created) return statusOfError(error);
  return kKeychainSuccess;
}

KeychainStatus SecretServiceKeychain::remove(const GenericPasswordItem& item) {
  auto connection = connectSecretService();
  if (!connection.service) return connection.status;
  auto search = searchItems(connection.service.get(), item, SECRET_SEARCH_ALL);
  if (!search.items) return search.status;
  for (GList* entry = search.items.get(); entry != nullptr; entry = entry->next) {
    auto* found = static_cast<SecretItem*>(entry->data);
    if (secret_item_get_locked(found)) return kKeychainInteractionNotAllowed;
    GError* error = nullptr;
    if (!secret_item_delete_sync(found, nullptr, &error)) return statusOfError(error);
  }
  return kKeychainSuccess;
}

std::optional<KeychainObstacle> SecretServiceKeychain::obstacle(const GenericPasswordItem& item) {
  using Kind = KeychainObstacle::Kind;
  auto connection = connectSecretService();
  if (!connection.service) return KeychainObstacle{Kind::serviceMissing, {}};
  // The item's own keyring first: an item kept in a locked keyring other than the default one.
  auto search = searchItems(connection.service.get(), item, SECRET_SEARCH_ALL);
  if (search.status == kKeychainNotAvailable) return KeychainObstacle{Kind::serviceMissing, {}};
  for (GList* entry = search.items.get(); entry != nullptr; entry = entry->next) {
    auto* found = static_cast<SecretItem*>(entry->data);
    if (!secret_item_get_locked(found)) continue;
    const Collection holder = collectionOf(connection.service.get(), found);
    return holder ? lockedKeyring(holder.get()) : KeychainObstacle{Kind::keyringLocked, {}};
  }
  GError* error = nullptr;
  const Collection collection(secret_collection_for_alias_sync(connection.service.get(), SECRET_COLLECTION_DEFAULT,
                                                               SECRET_COLLECTION_NONE, nullptr, &error));
  if (!collection) {
    if (!error) return KeychainObstacle{Kind::noDefaultKeyring, {}};
    g_error_free(error);
    return KeychainObstacle{Kind::serviceMissing, {}};
  }
  if (secret_collection_get_locked(collection.get())) return lockedKeyring(collection.get());
  return std::nullopt;
}

}  // namespace platform
