#pragma once
// The load state of one home thread list: nothing asked yet, loading without kept rows, the result of
// the last applied load, or that load's failure.
#include <optional>

#include "app/conversation/history_catalog/services/conversation_history_catalog_failure.hpp"

namespace wayfern {

struct HomeThreadCollectionState {
  enum class Case { idle, loading, ready, failed };

  static HomeThreadCollectionState idle() { return {Case::idle, std::nullopt}; }
  static HomeThreadCollectionState loading() { return {Case::loading, std::nullopt}; }
  static HomeThreadCollectionState ready() { return {Case::ready, std::nullopt}; }
  static HomeThreadCollectionState failed(ConversationHistoryCatalogFailure failure) {
    return {Case::failed, std::move(failure)};
  }

  Case kind = Case::idle;
  std::optional<ConversationHistoryCatalogFailure> failure;  // failed only

  friend bool operator==(const HomeThreadCollectionState&, const HomeThreadCollectionState&) = default;
};

}  // namespace wayfern
