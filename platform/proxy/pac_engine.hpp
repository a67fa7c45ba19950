#pragma once
// PacEngine: one compiled proxy auto-configuration script in its own ECMAScript engine, with the
// standard PAC utility functions, in at most 64 MiB. Every run (the script's set-up and each FindProxyForURL call) ends
// by its deadline: a script that loops is interrupted, and the engine is not used again afterwards.
#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace platform::proxy {

struct PacEngineHeap;

inline constexpr std::size_t kPacScriptLimit = 1024 * 1024;
// What one engine may allocate; beyond it the script meets an out-of-memory error.
inline constexpr std::size_t kPacEngineMemoryLimit = 64 * 1024 * 1024;

class PacEngine {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Fails with "PAC script exceeds 1 MiB", "PAC script initialization failed", "PAC FindProxyForURL is
  // missing" or "context deadline exceeded".
  static std::expected<std::unique_ptr<PacEngine>, std::string> compile(std::string_view script, Deadline deadline);
  ~PacEngine();
  PacEngine(const PacEngine&) = delete;
  PacEngine& operator=(const PacEngine&) = delete;

  // The script's answer for the URL and its host. Fails with "PAC script execution failed", "PAC result
  // is not a string" or "context deadline exceeded" (after which the engine is spent).
  std::expected<std::string, std::string> findProxyForURL(std::string_view url, std::string_view host, Deadline deadline);

  bool spent() const { return spent_; }

 private:
  explicit PacEngine(std::unique_ptr<PacEngineHeap> heap);

  std::unique_ptr<PacEngineHeap> heap_;
  bool spent_ = false;
};

// The text of a time-out, as every caller reports it.
inline constexpr std::string_view kPacDeadlineExceeded = "context deadline exceeded";

}  // namespace platform::proxy
