#include "platform/proxy/pac_host_lookup.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::proxy {
namespace {

// Shared by the waiting script and the looking-up thread, which may outlive the wait.
struct HostLookup {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::optional<std::string> address;
};

std::optional<std::string> firstIPv4Address(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  freeaddrinfo(found);
  return std::string(text);
}

}  // namespace

std::optional<std::string> lookUpIPv4Address(const std::string& host, std::chrono::steady_clock::time_point deadline) {
  if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  auto lookup = std::make_shared<HostLookup>();
  std::thread([lookup, host] {
    auto address = firstIPv4Address(host);
    const std::lock_guard lock(lookup->mutex);
    lookup->address = std::move(address);
    lookup->done = true;
    lookup->answered.notify_all();
  }).detach();
  std::unique_lock lock(lookup->mutex);
  if (!lookup->answered.wait_until(lock, deadline, [&] { return lookup->done; })) return std::nullopt;
  return lookup->address;
}

}  // namespace platform::proxy
