#include "platform/proxy/pac_engine.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <duktape.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/contract/contract_violation.hpp"
#include "platform/proxy/pac_host_lookup.hpp"
#include "platform/proxy/pac_utility_library.hpp"

namespace platform::proxy {

struct PacEngineHeap {
  duk_context* context = nullptr;
  std::atomic<std::int64_t> deadlineNanoseconds{0};
  std::atomic<bool> timedOut{false};
  std::size_t allocatedBytes = 0;  // only the engine's own thread allocates

  ~PacEngineHeap() {
    if (context != nullptr) duk_destroy_heap(context);
  }

  void arm(PacEngine::Deadline deadline) {
    timedOut = false;
    deadlineNanoseconds = deadline.time_since_epoch().count();
  }
};

}  // namespace platform::proxy

// The engine asks this between instructions; a true answer ends the running script with an error.
extern "C" int platform_pac_engine_time_is_up(void* udata) {
  auto* heap = static_cast<platform::proxy::PacEngineHeap*>(udata);
  if (heap == nullptr) return 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  if (now < heap->deadlineNanoseconds.load()) return 0;
  heap->timedOut = true;
  return 1;
}

namespace platform::proxy {
namespace {

// Every block carries its size in front, so that the engine's total stays below its limit: a script that
// allocates without end gets an out-of-memory error instead of the process's memory.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

void* pacAllocate(void* udata, duk_size_t size) {
  auto& heap = *static_cast<PacEngineHeap*>(udata);
  if (size > kPacEngineMemoryLimit - heap.allocatedBytes) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  heap.allocatedBytes += size;
  return block + kBlockHeader;
}

void pacFree(void* udata, void* pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  static_cast<PacEngineHeap*>(udata)->allocatedBytes -= size;
  std::free(block);
}

void* pacReallocate(void* udata, void* pointer, duk_size_t size) {
  if (pointer == nullptr) return pacAllocate(udata, size);
  if (size == 0) {
    pacFree(udata, pointer);
    return nullptr;
  }
  auto& heap = *static_cast<PacEngineHeap*>(udata);
  auto* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  std::size_t previous = 0;
  std::memcpy(&previous, block, sizeof previous);
  if (size > previous && size - previous > kPacEngineMemoryLimit - heap.allocatedBytes) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kBlockHeader));
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  heap.allocatedBytes = heap.allocatedBytes - previous + size;
  return grown + kBlockHeader;
}

void pacEngineFatal(void*, const char* message) {
  foundation::contractViolation(std::string("PAC engine fatal error: ") + (message != nullptr ? message : ""));
}

duk_ret_t pacAlert(duk_context*) { return 0; }

duk_ret_t pacIsPlainHostName(duk_context* context) {
  const std::string_view host = duk_safe_to_string(context, 0);
  duk_push_boolean(context, host.find('.') == std::string_view::npos);
  return 1;
}

duk_ret_t pacDnsResolve(duk_context* context) {
  const std::string host = duk_safe_to_string(context, 0);
  duk_memory_functions functions{};
  duk_get_memory_functions(context, &functions);
  const auto* heap = static_cast<const PacEngineHeap*>(functions.udata);
  const PacEngine::Deadline deadline{PacEngine::Deadline::duration(heap->deadlineNanoseconds.load())};
  if (const auto address = lookUpIPv4Address(host, deadline)) {
    duk_push_string(context, address->c_str());
  } else {
    duk_push_null(context);
  }
  return 1;
}

// The local address a connection to the public internet would use; no datagram is sent.
std::string pacLocalAddress() {
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe >= 0) {
    sockaddr_in resolver{};
    resolver.sin_family = AF_INET;
    resolver.sin_port = htons(53);
    inet_pton(AF_INET, "8.8.8.8", &resolver.sin_addr);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    const bool known = connect(probe, reinterpret_cast<const sockaddr*>(&resolver), sizeof resolver) == 0 &&
                       getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    close(probe);
    char text[INET_ADDRSTRLEN] = {};
    if (known && inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) != nullptr) return text;
  }
  ifaddrs* interfaces = nullptr;
  std::string chosen = "127.0.0.1";
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
      const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
      chosen = text;
      break;
    }
    freeifaddrs(interfaces);
  }
  return chosen;
}

duk_ret_t pacMyIpAddress(duk_context* context) {
  duk_push_string(context, pacLocalAddress().c_str());
  return 1;
}

void definePacNative(duk_context* context, const char* name, duk_c_function function, duk_idx_t arguments) {
  duk_push_c_function(context, function, arguments);
  duk_put_global_string(context, name);
}

}  // namespace

PacEngine::PacEngine(std::unique_ptr<PacEngineHeap> heap) : heap_(std::move(heap)) {}

PacEngine::~PacEngine() = default;

std::expected<std::unique_ptr<PacEngine>, std::string> PacEngine::compile(std::string_view script, Deadline deadline) {
  if (script.size() > kPacScriptLimit) return std::unexpected(std::string("PAC script exceeds 1 MiB"));
  auto heap = std::make_unique<PacEngineHeap>();
  heap->context = duk_create_heap(&pacAllocate, &pacReallocate, &pacFree, heap.get(), &pacEngineFatal);
  if (heap->context == nullptr) return std::unexpected(std::string("PAC script initialization failed"));
  duk_context* context = heap->context;
  definePacNative(context, "alert", &pacAlert, 1);
  definePacNative(context, "isPlainHostName", &pacIsPlainHostName, 1);
  definePacNative(context, "dnsResolve", &pacDnsResolve, 1);
  definePacNative(context, "myIpAddress", &pacMyIpAddress, 0);

  std::string program(pacUtilityLibrary());
  program += '\n';
  program += script;
  heap->arm(deadline);
  const bool failed = duk_peval_lstring(context, program.data(), program.size()) != 0;
  duk_pop(context);
  if (heap->timedOut) return std::unexpected(std::string(kPacDeadlineExceeded));
  if (failed) return std::unexpected(std::string("PAC script initialization failed"));
  duk_get_global_string(context, "FindProxyForURL");
  const bool isFunction = duk_is_function(context, -1);
  duk_pop(context);
  if (!isFunction) return std::unexpected(std::string("PAC FindProxyForURL is missing"));
  return std::unique_ptr<PacEngine>(new PacEngine(std::move(heap)));
}

std::expected<std::string, std::string> PacEngine::findProxyForURL(std::string_view url, std::string_view host,
                                                                    Deadline deadline) {
  if (spent_) return std::unexpected(std::string(kPacDeadlineExceeded));
  duk_context* context = heap_->context;
  duk_get_global_string(context, "FindProxyForURL");
  duk_push_lstring(context, url.data(), url.size());
  duk_push_lstring(context, host.data(), host.size());
  heap_->arm(deadline);
  const bool failed = duk_pcall(context, 2) != DUK_EXEC_SUCCESS;
  if (heap_->timedOut) {
    duk_pop(context);
    spent_ = true;
    return std::unexpected(std::string(kPacDeadlineExceeded));
  }
  std::expected<std::string, std::string> answer = std::unexpected(std::string("PAC script execution failed"));
  if (!failed) {
    answer = duk_is_string(context, -1) ? std::expected<std::string, std::string>(duk_get_string(context, -1))
                                        : std::unexpected(std::string("PAC result is not a string"));
  }
  duk_pop(context);
  return answer;
}

}  // namespace platform::proxy
