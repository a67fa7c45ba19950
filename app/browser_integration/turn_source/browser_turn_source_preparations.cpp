#include "app/browser_integration/turn_source/browser_turn_source_preparations.hpp"

#include <utility>

namespace wayfern {

void BrowserTurnSourcePreparations::open() {
  const std::scoped_lock guard(lock_);
  accepting_ = true;
  stopping_ = false;
}

void BrowserTurnSourcePreparations::close() {
  const std::scoped_lock guard(lock_);
  accepting_ = false;
  stopping_ = true;
  preparations_.clear();
}

std::optional<foundation::Uuid> BrowserTurnSourcePreparations::beginPreparation(const BrowserTurnSource& source) {
  const std::scoped_lock guard(lock_);
  if (!accepting_ || stopping_) return std::nullopt;
  const auto nonce = foundation::Uuid::random();
  preparations_.insert_or_assign(source.activationID, BrowserTurnSourcePreparation{source, nonce, std::nullopt});
  return nonce;
}

void BrowserTurnSourcePreparations::completePreparation(const BrowserTurnSource& source, const foundation::Uuid& nonce,
                                                         std::string payload) {
  const std::scoped_lock guard(lock_);
  if (stopping_ || payload.size() > BrowserTurnSourcePreparation::kResultByteLimit) return;
  const auto found = preparations_.find(source.activationID);
  if (found == preparations_.end() || found->second.source != source || found->second.nonce != nonce) return;
  found->second.result = std::move(payload);
}

void BrowserTurnSourcePreparations::discardPreparation(const BrowserTurnSource& source, const foundation::Uuid& nonce) {
  const std::scoped_lock guard(lock_);
  const auto found = preparations_.find(source.activationID);
  if (found != preparations_.end() && found->second.source == source && found->second.nonce == nonce) {
    preparations_.erase(found);
  }
}

void BrowserTurnSourcePreparations::discardPreparations(std::string_view activationID) {
  const std::scoped_lock guard(lock_);
  if (const auto found = preparations_.find(activationID); found != preparations_.end()) preparations_.erase(found);
}

std::optional<BrowserTurnSourcePreparation> BrowserTurnSourcePreparations::pendingPreparation(
    const BrowserTurnSource& source) const {
  const std::scoped_lock guard(lock_);
  if (stopping_) return std::nullopt;
  const auto found = preparations_.find(source.activationID);
  if (found == preparations_.end() || found->second.source != source) return std::nullopt;
  return found->second;
}

}  // namespace wayfern
