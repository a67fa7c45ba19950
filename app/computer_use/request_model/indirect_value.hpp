#pragma once
// A value held through a pointer so that a record can carry another of its own kind (a failure caused
// by a failure); copies share the immutable value and equality compares the values.
#include <memory>

namespace wayfern {

template <class T>
class IndirectValue {
 public:
  IndirectValue(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit by design
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  friend bool operator==(const IndirectValue& a, const IndirectValue& b) { return *a.value_ == *b.value_; }

 private:
  std::shared_ptr<const T> value_;
};

}  // namespace wayfern
