#pragma once
// JavaScriptValue: one value of a JavaScriptContext, held by reference count. A default value holds
// nothing (not even undefined); the context's operations never hand one out.
#include <string>

namespace javascript_engine {

class JavaScriptValue {
 public:
  JavaScriptValue() noexcept = default;
  // Takes over one reference of an engine value (a JSCValue*).
  static JavaScriptValue adopt(void* engineValue) noexcept;
  JavaScriptValue(const JavaScriptValue& other) noexcept;
  JavaScriptValue(JavaScriptValue&& other) noexcept;
  JavaScriptValue& operator=(JavaScriptValue other) noexcept;
  ~JavaScriptValue();

  bool holdsValue() const noexcept { return value_ != nullptr; }
  void* engineValue() const noexcept { return value_; }

  bool isUndefined() const;
  bool isNull() const;
  bool isString() const;
  bool isNumber() const;
  bool isBoolean() const;
  // Functions and arrays are objects too.
  bool isObject() const;
  bool isFunction() const;

  double toNumber() const;
  bool toBoolean() const;

 private:
  void* value_ = nullptr;
};

}  // namespace javascript_engine
