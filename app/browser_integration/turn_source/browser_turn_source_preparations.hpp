#pragma once
// The pending preparations of a turn-source service: per companion activation at most one prepared
// answer for the browser program, each bound to a random nonce that every later operation presents.
// Preparations can be begun only while the service listens; stopping drops them all. Every operation
// takes the lock once and never fails: a mismatched source or nonce, an oversized result or a call
// while stopping is ignored. Thread-safe.
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/browser_integration/turn_source/browser_turn_source_values.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct BrowserTurnSourcePreparation {
  static constexpr std::size_t kResultByteLimit = 65536;

  BrowserTurnSource source;
  foundation::Uuid nonce;
  // UTF-8 JSON text of the prepared result; none while the preparation is in progress.
  std::optional<std::string> result;
  friend bool operator==(const BrowserTurnSourcePreparation&, const BrowserTurnSourcePreparation&) = default;
};

class BrowserTurnSourcePreparations {
 public:
  // The service listens from now on (a successful start): preparations may be begun.
  void open();
  // The service is stopping: every preparation is dropped, none is begun, read or completed any more.
  void close();

  // The new preparation's nonce, replacing any earlier one of the same activation; none unless open.
  std::optional<foundation::Uuid> beginPreparation(const BrowserTurnSource& source);
  // Stores `payload` as the result when the pending preparation has this source (all five fields) and
  // nonce and the payload has at most kResultByteLimit bytes.
  void completePreparation(const BrowserTurnSource& source, const foundation::Uuid& nonce, std::string payload);
  // In any state.
  void discardPreparation(const BrowserTurnSource& source, const foundation::Uuid& nonce);
  void discardPreparations(std::string_view activationID);
  // A copy of the preparation of this source, whatever its nonce; none while stopping.
  std::optional<BrowserTurnSourcePreparation> pendingPreparation(const BrowserTurnSource& source) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, BrowserTurnSourcePreparation, std::less<>> preparations_;
  bool accepting_ = false;
  bool stopping_ = false;
};

}  // namespace wayfern
