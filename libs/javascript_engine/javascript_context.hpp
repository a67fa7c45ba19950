#pragma once
// JavaScriptContext: one JavaScript global context of our own engine (JavaScriptCore), with the few
// operations the worker programs need: evaluate a script, define native functions on the global object,
// read and delete globals, call function values, and carry texts and JSON across the boundary.
//
// Exceptions are values: an evaluation or a call that leaves a pending exception returns it and the
// context's exception slot is empty again. The engine runs every queued promise job before the outermost
// evaluation or call returns, so an `await` continuation has run by the time `call` gives its result.
//
// Texts cross the boundary as strict UTF-8 in both directions: a JavaScript string with a lone surrogate
// has no UTF-8 form and fails the conversion (the engine itself would silently cut it there), and bytes
// that are not UTF-8 never become a string (the engine would make an empty one).
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "libs/javascript_engine/javascript_value.hpp"

namespace javascript_engine {

struct JavaScriptException {
  std::string name;     // "SyntaxError", "Error", ...; empty for a thrown value that is no error object
  std::string message;

  // "Name: message", or the message alone without a name.
  std::string text() const;
  friend bool operator==(const JavaScriptException&, const JavaScriptException&) = default;
};

enum class JavaScriptTextFailure {
  notAString,
  notWellFormed,  // a lone surrogate
};

class JavaScriptContext {
 public:
  // Receives the call's arguments; returns the call's result (an empty value stands for undefined). To
  // throw, call `throwError` and return.
  using NativeFunction = std::function<JavaScriptValue(std::span<const JavaScriptValue> arguments)>;

  // Nothing when the engine cannot make a context.
  static std::unique_ptr<JavaScriptContext> create();
  ~JavaScriptContext();
  JavaScriptContext(const JavaScriptContext&) = delete;
  JavaScriptContext& operator=(const JavaScriptContext&) = delete;

  std::expected<JavaScriptValue, JavaScriptException> evaluate(std::string_view source, std::string_view sourceName);

  void defineFunction(std::string_view name, NativeFunction function);
  // A global property holding `value` (a number the scripts read, say).
  void defineGlobal(std::string_view name, const JavaScriptValue& value);
  // The global's value (undefined when absent).
  JavaScriptValue global(std::string_view name);
  // False when the property could not be deleted (a non-configurable one).
  bool deleteGlobal(std::string_view name);
  // A property of an object value; undefined when `object` is no object or has no such property.
  JavaScriptValue property(const JavaScriptValue& object, std::string_view name);

  std::expected<JavaScriptValue, JavaScriptException> call(const JavaScriptValue& function,
                                                           std::span<const JavaScriptValue> arguments);

  // From inside a native function: the call throws an Error with this message once the native returns.
  void throwError(std::string_view message);
  // A pending exception, taken out of the slot; nothing when none is pending.
  std::optional<JavaScriptException> takePendingException();

  JavaScriptValue undefined();
  JavaScriptValue number(double value);
  JavaScriptValue boolean(bool value);
  // Nothing when `utf8` is not well-formed UTF-8. May hold NUL characters.
  std::optional<JavaScriptValue> string(std::string_view utf8);
  std::expected<std::string, JavaScriptTextFailure> utf8Text(const JavaScriptValue& value);

  // Dispatches the engine's own work waiting on this thread's main context (the collector's timers), for
  // at most `budget`, never waiting for work that is not due yet.
  void runPendingWork(std::chrono::milliseconds budget);

  // The engine's own JSON: parse (nothing for text that is not UTF-8 JSON) and stringify (nothing for a
  // value without a JSON form, such as a function; a pending exception for a cyclic one).
  std::optional<JavaScriptValue> fromJSON(std::string_view text);
  std::optional<std::string> toJSON(const JavaScriptValue& value);

 private:
  struct Engine;
  explicit JavaScriptContext(std::unique_ptr<Engine> engine);

  std::unique_ptr<Engine> engine_;
};

}  // namespace javascript_engine
