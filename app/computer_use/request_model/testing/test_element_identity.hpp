#pragma once
// A native element stand-in for the value tests: the accessibility layer's elements compare by the
// element they wrap, which here is a number.
#include <cstddef>
#include <memory>

#include "app/computer_use/request_model/computer_element_reference.hpp"

namespace wayfern::testing {

class NumberedElementIdentity final : public ComputerNativeElementIdentity {
 public:
  explicit NumberedElementIdentity(int element) : element_(element) {}
  bool sameElement(const ComputerNativeElementIdentity& other) const override {
    const auto* numbered = dynamic_cast<const NumberedElementIdentity*>(&other);
    return numbered != nullptr && numbered->element_ == element_;
  }
  std::size_t elementHash() const override { return static_cast<std::size_t>(element_); }

 private:
  int element_;
};

inline ComputerRetainedElementIdentity retainedElement(int element) {
  return ComputerRetainedElementIdentity{std::make_shared<NumberedElementIdentity>(element)};
}

}  // namespace wayfern::testing
