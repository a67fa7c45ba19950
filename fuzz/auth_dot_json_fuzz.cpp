// Arbitrary bytes through the stored auth record reader (the keychain item and auth.json are outside
// input). Any input must be read or refused, never crash or hang; a record that is read must come back
// equal from both of its written layouts, and writing must be stable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "signin/credentials/auth_dot_json.hpp"

namespace {

[[noreturn]] void violated(const char* property, std::string_view input, std::string_view written) {
  std::fprintf(stderr, "%s\ninput:   %.*s\nwritten: %.*s\n", property, static_cast<int>(input.size()), input.data(),
               static_cast<int>(written.size()), written.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vaded_login::auth::storage;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto record = read_auth_dot_json(input);
  if (!record) return 0;
  for (const std::string& written : {write_auth_dot_json_compact(*record), write_auth_dot_json_indented(*record)}) {
    const auto again = read_auth_dot_json(written);
    if (!again) violated("a written record does not read back", input, written);
    if (!(*again == *record)) violated("a written record reads back different", input, written);
  }
  const std::string compact = write_auth_dot_json_compact(*record);
  if (write_auth_dot_json_compact(*read_auth_dot_json(compact)) != compact) {
    violated("writing is not stable", input, compact);
  }
  return 0;
}
