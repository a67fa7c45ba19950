#pragma once
// For tests that run against a private Secret Service (private_secret_service.hpp): look at its items
// without going through our keychain layer, lock its default collection or take its default alias away.
#include <libsecret/secret.h>

#include <string>
#include <vector>

namespace platform::testing {

// The labels of the items whose "service" attribute is `service`, read straight from the service.
inline std::vector<std::string> labelsInSecretService(const std::string& service) {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  GList* items = secret_service_search_sync(secrets, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
  std::vector<std::string> labels;
  for (GList* entry = items; entry != nullptr; entry = entry->next) {
    gchar* label = secret_item_get_label(static_cast<SecretItem*>(entry->data));
    labels.emplace_back(label);
    g_free(label);
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(secrets);
  g_hash_table_unref(attributes);
  return labels;
}

// True when the default collection was locked.
inline bool lockDefaultSecretCollection() {
  SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
  SecretCollection* collection =
      secret_collection_for_alias_sync(secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
  bool locked = false;
  if (collection != nullptr) {
    GList* objects = g_list_append(nullptr, collection);
    locked = secret_service_lock_sync(secrets, objects, nullptr, nullptr, nullptr) == 1;
    g_list_free(objects);
    g_object_unref(collection);
  }
  g_object_unref(secrets);
  return locked;
}

// True when the service no longer names a default collection (as a fresh keyring daemon started by D-Bus
// activation, with no keyring of its own, has none); the collection itself stays.
inline bool removeDefaultSecretAlias() {
  SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  const bool removed = secrets != nullptr &&
                       secret_service_set_alias_sync(secrets, SECRET_COLLECTION_DEFAULT, nullptr, nullptr, nullptr);
  if (secrets != nullptr) g_object_unref(secrets);
  return removed;
}

}  // namespace platform::testing
