#include "libs/javascript_engine/javascript_value.hpp"

#include <jsc/jsc.h>

#include <utility>

namespace javascript_engine {
namespace {

JSCValue* engineValueOf(void* value) { return static_cast<JSCValue*>(value); }

}  // namespace

JavaScriptValue JavaScriptValue::adopt(void* engineValue) noexcept {
  JavaScriptValue value;
  value.value_ = engineValue;
  return value;
}

JavaScriptValue::JavaScriptValue(const JavaScriptValue& other) noexcept : value_(other.value_) {
  if (value_ != nullptr) g_object_ref(value_);
}

JavaScriptValue::JavaScriptValue(JavaScriptValue&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}

JavaScriptValue& JavaScriptValue::operator=(JavaScriptValue other) noexcept {
  std::swap(value_, other.value_);
  return *this;
}

JavaScriptValue::~JavaScriptValue() {
  if (value_ != nullptr) g_object_unref(value_);
}

bool JavaScriptValue::isUndefined() const { return value_ != nullptr && jsc_value_is_undefined(engineValueOf(value_)); }
bool JavaScriptValue::isNull() const { return value_ != nullptr && jsc_value_is_null(engineValueOf(value_)); }
bool JavaScriptValue::isString() const { return value_ != nullptr && jsc_value_is_string(engineValueOf(value_)); }
bool JavaScriptValue::isNumber() const { return value_ != nullptr && jsc_value_is_number(engineValueOf(value_)); }
bool JavaScriptValue::isBoolean() const { return value_ != nullptr && jsc_value_is_boolean(engineValueOf(value_)); }
bool JavaScriptValue::isObject() const { return value_ != nullptr && jsc_value_is_object(engineValueOf(value_)); }
bool JavaScriptValue::isFunction() const { return value_ != nullptr && jsc_value_is_function(engineValueOf(value_)); }

double JavaScriptValue::toNumber() const { return value_ == nullptr ? 0.0 : jsc_value_to_double(engineValueOf(value_)); }
bool JavaScriptValue::toBoolean() const { return value_ != nullptr && jsc_value_to_boolean(engineValueOf(value_)); }

}  // namespace javascript_engine
