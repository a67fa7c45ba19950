#pragma once
// MacOSComputerScanScrollExecutor: the entry of scan-scroll capture. One call reads a region of another
// application's window that is longer than one screen, page by page; at most one scan runs per window,
// every scan records its timings into metrics of its own, and a scan that stopped before the end hands
// back a continuation token ("region_" and a lowercase UUID) with which a later call of the same thread
// resumes from its last page without repeating text. Tokens live in memory until the thread's scopes
// are released: at most 128 in all and 16 per thread. An actor: its state changes only on its strand.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/computer_use/native_service/computer_scan_scroll_executing.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_scan_parts.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

class MacOSComputerScanScrollExecutor final : public ComputerScanScrollExecuting, public foundation::Actor {
 public:
  static constexpr std::size_t kCursorLimit = 128;
  static constexpr std::size_t kCursorsPerThread = 16;
  static constexpr std::string_view kTokenPrefix = "region_";

  struct Cursor {
    ComputerToolCallScope scope;
    foundation::JsonObject arguments;  // the effective arguments, without "continuation" and "startAt"
    MacOSComputerScanScrollPage anchor;  // without its image and capture
    std::optional<ComputerPointerPoint> scrollPoint;
  };

  // `parts` outlive the executor; its released-scan test is the executor's own.
  MacOSComputerScanScrollExecutor(const boost::asio::any_io_executor& executor, MacOSComputerScanScrollScanParts parts);

  boost::asio::awaitable<ComputerScanScrollOutcome> execute(foundation::Json arguments, ComputerToolCallScope scope) override;
  // The running scans of the scope's thread stop at their next check; its cursors are dropped.
  boost::asio::awaitable<void> release(ComputerToolCallScope scope) override;
  boost::asio::awaitable<void> releaseScopes(AgentRuntimeGeneration generation, ThreadID threadID) override;
  // When the runtime stops: every running scan of a runtime scope flagged, its cursors dropped; the
  // debug console's stay.
  boost::asio::awaitable<void> releaseRuntimeScopes() override;
  // How many cursors are stored (for the thread of `scope` when given).
  boost::asio::awaitable<std::size_t> storedCursors(std::optional<ComputerToolCallScope> scope = std::nullopt);

 private:
  boost::asio::awaitable<ComputerScanScrollOutcome> executeOnStrand(foundation::Json arguments, ComputerToolCallScope scope);
  void releaseMatching(const std::function<bool(const ComputerToolCallScope&)>& matches);
  // The continuation (a token, or why there is none) of a scan that handed back an anchor.
  void storeCursor(Cursor cursor, const foundation::Uuid& scanID, bool cancelled, ComputerScanScrollResult& result);

  MacOSComputerScanScrollScanParts parts_;
  std::map<std::string, Cursor, std::less<>> cursors_;
  std::set<std::uint32_t> activeWindows_;
  std::map<foundation::Uuid, ComputerToolCallScope> activeScans_;
  std::set<foundation::Uuid> releasedScans_;
};

}  // namespace wayfern
