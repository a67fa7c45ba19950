#include "app/companion/bindings/thread_window_binding_envelope.hpp"

#include <string_view>
#include <utility>

#include "app/companion/bindings/thread_window_binding_document.hpp"
#include "app/companion/bindings/thread_window_binding_integrity.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using StoreFailure = ThreadWindowBindingStoreFailure;
using PersistenceFailure = ThreadWindowBindingPersistenceFailure;

StoreFailure decodeFailed() { return StoreFailure::Persistence{PersistenceFailure::DecodeFailed{}}; }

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
  return decodeFailed();
}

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

std::expected<ThreadWindowBindingEnvelopeEncoding, StoreFailure> ThreadWindowBindingEnvelopeEncoding::of(
    std::span<const ThreadWindowBindingSnapshot> bindings) {
  return of(bindings, ThreadWindowBindingEnvelopeEncoding(), {});
}

std::expected<ThreadWindowBindingEnvelopeEncoding, StoreFailure> ThreadWindowBindingEnvelopeEncoding::of(
    std::span<const ThreadWindowBindingSnapshot> bindings, const ThreadWindowBindingEnvelopeEncoding& previous,
    std::span<const ThreadWindowBindingSnapshot> previousBindings) {
  ThreadWindowBindingEnvelopeEncoding encoding;
  encoding.records_.reserve(bindings.size());
  for (std::size_t index = 0; index < bindings.size(); ++index) {
    const ThreadWindowBindingSnapshot& binding = bindings[index];
    if (index < previousBindings.size() && index < previous.records_.size() &&
        previousBindings[index].id == binding.id && previousBindings[index].revision == binding.revision) {
      encoding.records_.push_back(previous.records_[index]);
      continue;
    }
    auto record = foundation::writeJson(toJSON(binding));
    if (!record) return std::unexpected(StoreFailure::Persistence{PersistenceFailure::EncodeFailed{}});
    encoding.records_.push_back(std::move(*record));
  }
  return encoding;
}

std::string ThreadWindowBindingEnvelopeEncoding::text() const {
  static_assert(kCurrentBindingSchemaVersion == 3, "the closing below names the schema written");
  static constexpr std::string_view kOpening = R"({"bindings":[)";
  static constexpr std::string_view kClosing = R"(],"schemaVersion":3})";
  std::size_t size = kOpening.size() + kClosing.size() + records_.size();
  for (const std::string& record : records_) size += record.size();
  std::string text;
  text.reserve(size);
  text += kOpening;
  for (std::size_t index = 0; index < records_.size(); ++index) {
    if (index != 0) text += ',';
    text += records_[index];
  }
  text += kClosing;
  return text;
}

std::expected<ThreadWindowBindingEnvelopeEncoding, StoreFailure> persistBindingEnvelope(
    const ThreadWindowBindingFile& file, std::span<const ThreadWindowBindingSnapshot> bindings,
    const ThreadWindowBindingEnvelopeEncoding& previous, std::span<const ThreadWindowBindingSnapshot> previousBindings) {
  if (auto valid = validateBindingIntegrity(bindings); !valid) {
    return std::unexpected(StoreFailure::Integrity{std::move(valid).error()});
  }
  auto encoding = ThreadWindowBindingEnvelopeEncoding::of(bindings, previous, previousBindings);
  if (!encoding) return std::unexpected(encoding.error());
  if (auto written = file.write(encoding->text()); !written) return std::unexpected(persistenceFailureOf(written.error()));
  return std::move(*encoding);
}

}  // namespace wayfern
