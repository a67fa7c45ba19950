#include "libs/javascript_engine/javascript_context.hpp"

#include <jsc/jsc.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text/utf8.hpp"

namespace javascript_engine {
namespace {

JSCValue* engineValueOf(const JavaScriptValue& value) { return static_cast<JSCValue*>(value.engineValue()); }

// Held by each native function value; freed by the engine with the function.
struct NativeFunctionBox {
  JSCContext* context;
  JavaScriptContext::NativeFunction function;
};

JSCValue* callNativeFunction(GPtrArray* arguments, gpointer data) {
  auto* box = static_cast<NativeFunctionBox*>(data);
  std::vector<JavaScriptValue> values;
  values.reserve(arguments->len);
  for (guint index = 0; index < arguments->len; ++index) {
    values.push_back(JavaScriptValue::adopt(g_object_ref(g_ptr_array_index(arguments, index))));
  }
  JavaScriptValue result;
  try {
    result = box->function(values);
  } catch (const std::exception& error) {
    // No C++ exception may unwind through the engine.
    jsc_context_throw(box->context, error.what());
  }
  if (!result.holdsValue()) return jsc_value_new_undefined(box->context);
  auto* engineValue = engineValueOf(result);
  g_object_ref(engineValue);
  return engineValue;
}

void freeNativeFunctionBox(gpointer data) { delete static_cast<NativeFunctionBox*>(data); }

std::string ownedText(char* text) {
  if (text == nullptr) return {};
  std::string copy(text);
  g_free(text);
  return copy;
}

}  // namespace

std::string JavaScriptException::text() const { return name.empty() ? message : name + ": " + message; }

struct JavaScriptContext::Engine {
  JSCContext* context = nullptr;
  // String.prototype.isWellFormed as it was when the context was made, so a program that replaces it
  // cannot make a lone surrogate pass.
  JavaScriptValue wellFormed;

  ~Engine() {
    wellFormed = {};
    if (context != nullptr) g_object_unref(context);
  }
};

std::unique_ptr<JavaScriptContext> JavaScriptContext::create() {
  auto engine = std::make_unique<Engine>();
  engine->context = jsc_context_new();
  if (engine->context == nullptr) return nullptr;
  static constexpr char kWellFormedCheck[] = "Function.prototype.call.bind(String.prototype.isWellFormed)";
  engine->wellFormed = JavaScriptValue::adopt(jsc_context_evaluate(engine->context, kWellFormedCheck, -1));
  if (jsc_context_get_exception(engine->context) != nullptr || !engine->wellFormed.isFunction()) return nullptr;
  return std::unique_ptr<JavaScriptContext>(new JavaScriptContext(std::move(engine)));
}

JavaScriptContext::JavaScriptContext(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
JavaScriptContext::~JavaScriptContext() = default;

std::expected<JavaScriptValue, JavaScriptException> JavaScriptContext::evaluate(std::string_view source,
                                                                                 std::string_view sourceName) {
  const std::string name(sourceName);
  auto result = JavaScriptValue::adopt(jsc_context_evaluate_with_source_uri(
      engine_->context, source.data(), static_cast<gssize>(source.size()), name.c_str(), 1));
  if (auto exception = takePendingException()) return std::unexpected(std::move(*exception));
  return result;
}

void JavaScriptContext::defineFunction(std::string_view name, NativeFunction function) {
  const std::string functionName(name);
  auto* box = new NativeFunctionBox{engine_->context, std::move(function)};
  auto value = JavaScriptValue::adopt(jsc_value_new_function_variadic(engine_->context, functionName.c_str(),
                                                                      G_CALLBACK(callNativeFunction), box,
                                                                      freeNativeFunctionBox, JSC_TYPE_VALUE));
  jsc_context_set_value(engine_->context, functionName.c_str(), engineValueOf(value));
}

void JavaScriptContext::defineGlobal(std::string_view name, const JavaScriptValue& value) {
  const std::string globalName(name);
  jsc_context_set_value(engine_->context, globalName.c_str(), engineValueOf(value));
}

JavaScriptValue JavaScriptContext::global(std::string_view name) {
  const std::string globalName(name);
  return JavaScriptValue::adopt(jsc_context_get_value(engine_->context, globalName.c_str()));
}

bool JavaScriptContext::deleteGlobal(std::string_view name) {
  const std::string globalName(name);
  auto globalObject = JavaScriptValue::adopt(jsc_context_get_global_object(engine_->context));
  return jsc_value_object_delete_property(engineValueOf(globalObject), globalName.c_str());
}

JavaScriptValue JavaScriptContext::property(const JavaScriptValue& object, std::string_view name) {
  if (!object.isObject()) return undefined();
  const std::string propertyName(name);
  return JavaScriptValue::adopt(jsc_value_object_get_property(engineValueOf(object), propertyName.c_str()));
}

std::expected<JavaScriptValue, JavaScriptException> JavaScriptContext::call(
    const JavaScriptValue& function, std::span<const JavaScriptValue> arguments) {
  if (!function.isFunction()) return std::unexpected(JavaScriptException{"TypeError", "not a function"});
  std::vector<JSCValue*> engineArguments;
  engineArguments.reserve(arguments.size());
  for (const auto& argument : arguments) engineArguments.push_back(engineValueOf(argument));
  auto result = JavaScriptValue::adopt(jsc_value_function_callv(
      engineValueOf(function), static_cast<guint>(engineArguments.size()), engineArguments.data()));
  if (auto exception = takePendingException()) return std::unexpected(std::move(*exception));
  return result;
}

void JavaScriptContext::throwError(std::string_view message) {
  const std::string text(message);
  jsc_context_throw(engine_->context, text.c_str());
}

std::optional<JavaScriptException> JavaScriptContext::takePendingException() {
  JSCException* exception = jsc_context_get_exception(engine_->context);
  if (exception == nullptr) return std::nullopt;
  JavaScriptException taken;
  if (const char* name = jsc_exception_get_name(exception)) taken.name = name;
  if (const char* message = jsc_exception_get_message(exception)) taken.message = message;
  jsc_context_clear_exception(engine_->context);
  return taken;
}

JavaScriptValue JavaScriptContext::undefined() { return JavaScriptValue::adopt(jsc_value_new_undefined(engine_->context)); }

JavaScriptValue JavaScriptContext::number(double value) {
  return JavaScriptValue::adopt(jsc_value_new_number(engine_->context, value));
}

JavaScriptValue JavaScriptContext::boolean(bool value) {
  return JavaScriptValue::adopt(jsc_value_new_boolean(engine_->context, value ? TRUE : FALSE));
}

std::optional<JavaScriptValue> JavaScriptContext::string(std::string_view utf8) {
  if (!foundation::text::isValidUTF8(utf8)) return std::nullopt;
  GBytes* bytes = g_bytes_new(utf8.data(), utf8.size());
  auto value = JavaScriptValue::adopt(jsc_value_new_string_from_bytes(engine_->context, bytes));
  g_bytes_unref(bytes);
  return value;
}

std::expected<std::string, JavaScriptTextFailure> JavaScriptContext::utf8Text(const JavaScriptValue& value) {
  if (!value.isString()) return std::unexpected(JavaScriptTextFailure::notAString);
  const JavaScriptValue arguments[] = {value};
  auto wellFormed = call(engine_->wellFormed, arguments);
  if (!wellFormed || !wellFormed->toBoolean()) return std::unexpected(JavaScriptTextFailure::notWellFormed);
  GBytes* bytes = jsc_value_to_string_as_bytes(engineValueOf(value));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data == nullptr ? "" : std::string_view(data, size));
  g_bytes_unref(bytes);
  return text;
}

void JavaScriptContext::runPendingWork(std::chrono::milliseconds budget) {
  const auto end = std::chrono::steady_clock::now() + budget;
  while (std::chrono::steady_clock::now() < end && g_main_context_iteration(nullptr, FALSE)) {
  }
}

std::optional<JavaScriptValue> JavaScriptContext::fromJSON(std::string_view text) {
  if (!foundation::text::isValidUTF8(text) || text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string json(text);
  auto value = JavaScriptValue::adopt(jsc_value_new_from_json(engine_->context, json.c_str()));
  if (takePendingException() || !value.holdsValue()) return std::nullopt;
  return value;
}

std::optional<std::string> JavaScriptContext::toJSON(const JavaScriptValue& value) {
  char* json = jsc_value_to_json(engineValueOf(value), 0);
  if (json == nullptr) return std::nullopt;
  return ownedText(json);
}

}  // namespace javascript_engine
