#include "app/shared_values/account/corvane_account_snapshot.hpp"

namespace wayfern {

std::expected<void, CorvaneAccountValidationFailure> CorvaneAccountSnapshot::validated() const {
  if (auto checked = user.validated(); !checked) return checked;
  if (auto checked = membership.validated(); !checked) return checked;
  return usage.validated();
}

}  // namespace wayfern
