#include "app/companion/bindings/thread_window_binding_envelope.hpp"

#include <utility>

#include "app/companion/bindings/thread_window_binding_document.hpp"
#include "app/companion/bindings/thread_window_binding_integrity.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using StoreFailure = ThreadWindowBindingStoreFailure;
using PersistenceFailure = ThreadWindowBindingPersistenceFailure;

StoreFailure persistenceFailureOf(const ThreadWindowBindingFileFailure& failure) {
  using Kind = ThreadWindowBindingFileFailure::Kind;
  switch (failure.kind) {
    case Kind::directoryCreationFailed:
      return StoreFailure::Persistence{PersistenceFailure::DirectoryCreationFailed{failure.code}};
    case Kind::readFailed: return StoreFailure::Persistence{PersistenceFailure::ReadFailed{failure.code}};
    case Kind::writeFailed: return StoreFailure::Persistence{PersistenceFailure::WriteFailed{failure.code}};
    // Bounded input: a file too large to be one the store wrote is no envelope.
    case Kind::tooLarge: break;
  }
  return StoreFailure::Persistence{PersistenceFailure::DecodeFailed{}};
}

StoreFailure decodeFailed() { return StoreFailure::Persistence{PersistenceFailure::DecodeFailed{}}; }

// The records of a schema-2 or schema-3 envelope, checked as a whole list.
std::expected<std::vector<ThreadWindowBindingSnapshot>, StoreFailure> decodeCheckedRecords(
    const foundation::Json& document) {
  const foundation::Json* records = document.find("bindings");
  if (records == nullptr) return std::unexpected(decodeFailed());
  auto bindings = foundation::decodeJSON<std::vector<ThreadWindowBindingSnapshot>>(*records);
  if (!bindings) return std::unexpected(decodeFailed());
  if (auto valid = validateBindingIntegrity(*bindings); !valid) {
    return std::unexpected(StoreFailure::Integrity{std::move(valid).error()});
  }
  return std::move(*bindings);
}

// A migrated envelope counts as loaded only once it is on disk in the current schema.
std::expected<ThreadWindowBindingEnvelope, StoreFailure> rewritten(const ThreadWindowBindingFile& file,
                                                                   std::vector<ThreadWindowBindingSnapshot> bindings) {
  if (auto written = persistBindingEnvelope(file, bindings); !written) return std::unexpected(written.error());
  return ThreadWindowBindingEnvelope{kCurrentBindingSchemaVersion, std::move(bindings)};
}

}  // namespace

std::expected<ThreadWindowBindingEnvelope, StoreFailure> loadBindingEnvelope(const ThreadWindowBindingFile& file) {
  auto bytes = file.read();
  if (!bytes) return std::unexpected(persistenceFailureOf(bytes.error()));
  if (!bytes->has_value()) return ThreadWindowBindingEnvelope{};

  const auto document = parseBindingDocument(**bytes);
  if (!document) return std::unexpected(decodeFailed());
  const auto schemaVersion = decodeBindingSchemaHeader(*document);
  if (!schemaVersion) return std::unexpected(decodeFailed());

  switch (*schemaVersion) {
    case 3: {
      auto bindings = decodeCheckedRecords(*document);
      if (!bindings) return std::unexpected(bindings.error());
      return ThreadWindowBindingEnvelope{kCurrentBindingSchemaVersion, std::move(*bindings)};
    }
    case 2: {
      auto bindings = decodeCheckedRecords(*document);
      if (!bindings) return std::unexpected(bindings.error());
      return rewritten(file, std::move(*bindings));
    }
    case 1: {
      // Records of the first schema are not carried over: only an empty list migrates.
      const auto count = legacyBindingCount(*document);
      if (!count) return std::unexpected(decodeFailed());
      if (*count != 0) {
        return std::unexpected(StoreFailure::LegacyBindingDataUnsupported{1, static_cast<std::int64_t>(*count)});
      }
      return rewritten(file, {});
    }
    default: break;
  }
  return std::unexpected(StoreFailure::UnsupportedSchemaVersion{*schemaVersion, kCurrentBindingSchemaVersion});
}

std::expected<std::string, StoreFailure> encodeBindingEnvelope(std::span<const ThreadWindowBindingSnapshot> bindings) {
  foundation::JsonArray records;
  records.reserve(bindings.size());
  for (const ThreadWindowBindingSnapshot& binding : bindings) records.push_back(toJSON(binding));
  foundation::JsonObject envelope;
  envelope.emplace("bindings", foundation::Json(std::move(records)));
  envelope.emplace("schemaVersion", foundation::toJSON(kCurrentBindingSchemaVersion));
  auto text = foundation::writeJson(foundation::Json(std::move(envelope)));
  if (!text) return std::unexpected(StoreFailure::Persistence{PersistenceFailure::EncodeFailed{}});
  return std::move(*text);
}

std::expected<void, StoreFailure> persistBindingEnvelope(const ThreadWindowBindingFile& file,
                                                         std::span<const ThreadWindowBindingSnapshot> bindings) {
  if (auto valid = validateBindingIntegrity(bindings); !valid) {
    return std::unexpected(StoreFailure::Integrity{std::move(valid).error()});
  }
  auto bytes = encodeBindingEnvelope(bindings);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto written = file.write(*bytes); !written) return std::unexpected(persistenceFailureOf(written.error()));
  return {};
}

}  // namespace wayfern
