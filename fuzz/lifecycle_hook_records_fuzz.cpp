// Any bytes as what a Stop hook's delivery reads: the hook's input on standard input, and the session's
// descriptor in a real session registry of this run, where "{root}" stands for the registry's root (its
// path differs from run to run). Neither reading may crash; an accepted event is a Stop of the session it
// names; a socket path found lies in the registry root, named s-<UUID>.sock.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "lifecycle_helper/deliver/hook_input.hpp"
#include "lifecycle_helper/registry/session_registry.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGeneration = "5b3c7a40-2f7e-4d1a-9c55-0e6f1d2a3b4c";
constexpr std::string_view kSession = "session-Alpha";

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

// A registry root R with R/sessions, both 0700, made once; removed when the process exits.
const fs::path& registryRoot() {
  static const fs::path& root = *new fs::path([] {
    auto made = fs::temp_directory_path() / ("lc.fuzz" + std::to_string(::getpid()));
    fs::create_directories(made / "sessions");
    ::chmod(made.c_str(), 0700);
    ::chmod((made / "sessions").c_str(), 0700);
    std::atexit([] { fs::remove_all(registryRoot()); });
    return made;
  }());
  return root;
}

bool isUUIDText(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
    if (dash != (text[index] == '-')) return false;
    if (!dash && !std::isxdigit(static_cast<unsigned char>(text[index]))) return false;
  }
  return true;
}

void checkHookInput(std::string_view bytes) {
  const auto event = lifecycle_helper::decodeHookInput(bytes);
  if (!event) return;
  if (event->hookEventName != "Stop" || event->sessionId.empty() || event->turnId.empty() ||
      bytes.find(event->sessionId) == std::string_view::npos) {
    violated("an accepted hook input is not a Stop of the session it names", bytes);
  }
}

std::string withRoot(std::string_view bytes, std::string_view root) {
  constexpr std::string_view kPlaceholder = "{root}";
  std::string text;
  for (std::size_t at; (at = bytes.find(kPlaceholder)) != std::string_view::npos;) {
    text.append(bytes.substr(0, at)).append(root);
    bytes.remove_prefix(at + kPlaceholder.size());
  }
  return text.append(bytes);
}

void checkDescriptor(std::string_view bytes) {
  const std::string root = registryRoot().string();
  const std::string text = withRoot(bytes, root);
  const fs::path descriptor = registryRoot() / "sessions" / lifecycle_helper::sessionDescriptorName(kSession);
  std::ofstream(descriptor, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
  ::chmod(descriptor.c_str(), 0600);
  const auto found = lifecycle_helper::findSessionEndpoint(root, kGeneration, kSession);
  if (!found || !*found) return;
  const std::string_view path = **found;
  const std::string prefix = root + "/s-";
  if (!path.starts_with(prefix) || !path.ends_with(".sock") ||
      !isUUIDText(path.substr(prefix.size(), path.size() - prefix.size() - 5))) {
    violated("a socket path found lies outside the registry or is not s-<UUID>.sock", bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkHookInput(bytes);
  checkDescriptor(bytes);
  return 0;
}
