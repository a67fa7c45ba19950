// The content digest of a runtime executable, thin or fat: any bytes give a digest of 64 lowercase
// hexadecimal digits or the invalid-image failure, never a read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/agent_runtime/process/package/mach_o_content_digest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto digest = wayfern::MachOContentDigest::compute(std::span(data, size));
  if (digest && (digest->size() != 64 || digest->find_first_not_of("0123456789abcdef") != std::string::npos)) std::abort();
  return 0;
}
