#pragma once
// The binding file's contents: the envelope {"bindings": [...], "schemaVersion": 3}, read by the schema
// it announces (schemas 1 and 2 migrated, nothing else accepted) and written whole, compact, with the
// keys of every object in code-point order. A file that cannot be read as it is, is never repaired,
// moved or removed: the failure goes back to the caller and the file stays byte for byte as it was.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "app/companion/bindings/thread_window_binding_file.hpp"
#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"
#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"

namespace wayfern {

struct ThreadWindowBindingEnvelope {
  std::uint32_t schemaVersion = 3;  // always the current schema in memory
  std::vector<ThreadWindowBindingSnapshot> bindings;  // in file order
};

// The file's contents, the current schema after any migration: an empty envelope when there is no
// file (nothing written); a schema-2 file or an empty schema-1 file is rewritten first.
std::expected<ThreadWindowBindingEnvelope, ThreadWindowBindingStoreFailure> loadBindingEnvelope(
    const ThreadWindowBindingFile& file);

// The schema-3 text of a list, kept as the texts of its records: {"bindings":[<records>],"schemaVersion":3}
// is exactly what encoding the whole envelope writes, so a record that did not change is not encoded again.
class ThreadWindowBindingEnvelopeEncoding {
 public:
  // Every record of `bindings` encoded afresh.
  static std::expected<ThreadWindowBindingEnvelopeEncoding, ThreadWindowBindingStoreFailure> of(
      std::span<const ThreadWindowBindingSnapshot> bindings);
  // Reuses the text of `previous` (the encoding of `previousBindings`) for a record at the same position
  // with the same identifier and revision: a stored binding never changes without a new revision.
  static std::expected<ThreadWindowBindingEnvelopeEncoding, ThreadWindowBindingStoreFailure> of(
      std::span<const ThreadWindowBindingSnapshot> bindings, const ThreadWindowBindingEnvelopeEncoding& previous,
      std::span<const ThreadWindowBindingSnapshot> previousBindings);

  std::string text() const;

 private:
  std::vector<std::string> records_;
};

// Checks the list's integrity, encodes it (reusing the records of `previous`, the encoding of
// `previousBindings`, where it can) and writes it as a schema-3 envelope; the encoding written.
std::expected<ThreadWindowBindingEnvelopeEncoding, ThreadWindowBindingStoreFailure> persistBindingEnvelope(
    const ThreadWindowBindingFile& file, std::span<const ThreadWindowBindingSnapshot> bindings,
    const ThreadWindowBindingEnvelopeEncoding& previous = {},
    std::span<const ThreadWindowBindingSnapshot> previousBindings = {});

}  // namespace wayfern
