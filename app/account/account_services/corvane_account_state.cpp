#include "app/account/account_services/corvane_account_state.hpp"

namespace wayfern {

std::optional<CorvaneAuthenticatedAccount> CorvaneAccountState::account() const {
  return std::visit(
      [](const auto& state) -> std::optional<CorvaneAuthenticatedAccount> {
        using State = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<State, Ready>) {
          return CorvaneAuthenticatedAccount::complete(state.snapshot);
        } else if constexpr (std::is_same_v<State, SignedOut> || std::is_same_v<State, Idle>) {
          return std::nullopt;
        } else {
          return state.activeAccount;
        }
      },
      value_);
}

}  // namespace wayfern
