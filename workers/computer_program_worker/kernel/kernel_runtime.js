// The runtime core: the persistent cell session, the one open native request, output budgets, cell
// timers and each cell's completion.

const kTextOutputBytes = 120832;  // 118 × 1024
const kOutputItems = 126;
const kDiagnosticReserveBytes = 1024;
const kDiagnosticReserveItems = 2;
const kMaximumCellTimers = 64;
const kMaximumTimerDelay = 60000;
const kSameResultText = "[same native result already emitted in this cell]";
const kMaximumImageBytes = 8388608;
const kMaximumImageBase64 = 11184812;

// Session state, kept for the life of the worker.
const elementBindings = new WeakMap();    // program-visible object → {windowId, id}
const nativeErrors = new WeakSet();       // errors made from native failures
const imageBytesOf = new WeakMap();       // result object → Uint8Array
const accessibilityTextOf = new WeakMap();  // result object → text
const describedApplications = new Set();
let active = null;          // the running cell's id
let pending = null;         // the one open native request
let sequence = 0;           // the last request id; never reset
let failActiveCell = null;
const cellTimers = new Set();

// Per-cell state, reset by every cell.
let shownObjects = new WeakMap();  // result object → its JSON text when the model saw it
let displayTexts = new Set();
let remainingBytes = kTextOutputBytes;
let remainingItems = kOutputItems;

function fail(code, evidence, message) {
  const error = new Error(message === undefined ? code : message);
  error.code = code;
  if (evidence !== undefined) error.evidence = evidence;
  return error;
}

function typeName(value) {
  if (value === null) return "null";
  if (isArray(value)) return "array";
  return typeof value;
}

// UTF-8 bytes of a text without encoding it; a lone surrogate counts three.
function utf8Length(text) {
  let bytes = 0;
  for (let index = 0; index < text.length; index++) {
    const unit = text.charCodeAt(index);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit <= 0xdbff && index + 1 < text.length &&
             (text.charCodeAt(index + 1) & 0xfc00) === 0xdc00) {
      bytes += 4;
      index++;
    } else bytes += 3;
  }
  return bytes;
}

// --- The evaluator chain ---------------------------------------------------------------------------
// Each cell runs as an async function inside the scope of the one before it, so its top-level
// declarations stay visible to every later cell while the program text is never rewritten.

const privateName = "__dursa_lexical_" + Math.random().toString(36).slice(2) + "_";
const commitName = privateName + "commit";
const wrapName = privateName + "wrap";
const inputName = privateName + "input";

let evaluateCell;
function commitEvaluator(next) { evaluateCell = next; }
function wrapCell(source) {
  return "(async function () {\"use strict\";\n" +
         commitName + "((" + inputName + ") => eval(" + wrapName + "(" + inputName + ")));\n" +
         source + "\n})()";
}
evaluateCell = new GlobalFunction(commitName, wrapName,
    "return (" + inputName + ") => eval(" + wrapName + "(" + inputName + "));")(commitEvaluator, wrapCell);

// --- Cells ----------------------------------------------------------------------------------------

function executeCell(cell, code) {
  if (active !== null || pending !== null) throw fail("cellAlreadyActive");
  shownObjects = new WeakMap();
  displayTexts = new Set();
  remainingBytes = kTextOutputBytes;
  remainingItems = kOutputItems;
  active = cell;
  let finished = false;
  const finishOnce = (success, error) => {
    if (finished || active !== cell) return;
    finished = true;
    finishCell(cell, success, error);
  };
  failActiveCell = (error) => finishOnce(false, error);
  let completion;
  try {
    // Compiled first without running: a syntax error, or a source that closes the wrapper early, fails
    // the cell before anything runs.
    new AsyncFunction("\"use strict\";\n" + code);
    completion = evaluateCell(code);
  } catch (error) {
    finishOnce(false, error);
    return;
  }
  // The original `then`: a program that replaces Promise.prototype.then still gets its cell completed.
  promiseThen.call(completion, () => finishOnce(true), (error) => finishOnce(false, error));
}

function sendDiagnostic(cell, diagnostic) {
  const text = stringify(diagnostic);
  const bytes = utf8Length(text);
  if (bytes > remainingBytes || remainingItems < 1) return false;
  remainingBytes -= bytes;
  remainingItems -= 1;
  sendFrame(stringify({kind: "output", cell, text}));
  return true;
}

function reportDiagnostics(cell, error, sessionPreserved) {
  if (error === null || (typeof error !== "object" && typeof error !== "function")) return;
  try {
    const code = error.code;
    if (code === "outputTooLarge") {
      const evidence = Object.assign({}, error.evidence, {
        sessionPreserved,
        availableNextSteps: ["emitSelectedFieldsFromSavedObservation", "emitNextNodePage"],
      });
      sendDiagnostic(cell, {error: code, evidence});
      return;
    }
    if (typeof code !== "string" || error.evidence === undefined || nativeErrors.has(error)) return;
    if (!sendDiagnostic(cell, {error: code, evidence: error.evidence})) {
      sendDiagnostic(cell, {error: code, evidenceOmitted: true, reason: "diagnosticOutputBudgetExceeded", sessionPreserved});
    }
  } catch (serializationError) {
    sendDiagnostic(cell, {error: "programErrorEvidenceUnavailable", evidenceOmitted: true,
                          reason: "diagnosticSerializationFailed", sessionPreserved});
  }
}

function errorText(error) {
  try {
    return String(error);
  } catch (conversionError) {
    return "Unprintable program error";
  }
}

async function finishCell(cell, success, error) {
  // Only the finishing cell has timers: every earlier cell cleared its own.
  clearNativeTimers();
  cellTimers.clear();
  failActiveCell = null;
  let unfinished = false;
  if (pending !== null) {
    if (pending.method === "emitImage") {
      try {
        await pending.promise;
      } catch (imageError) {
        if (success) error = imageError;
        success = false;
      }
    } else {
      unfinished = true;
    }
  }
  if (!success) reportDiagnostics(cell, error, !unfinished);
  const complete = {kind: "complete", cell, success: success && !unfinished, resetRequired: unfinished};
  if (unfinished) complete.error = "unawaitedOperation";
  else if (!success) complete.error = errorText(error);
  active = null;
  sendFrame(stringify(complete));
}

// --- Native requests ------------------------------------------------------------------------------

function windowTargetOf(target) {
  if (target === undefined) return null;
  const handle = target.handle;
  const windowTarget = {windowId: handle.windowId, binding: handle.binding};
  if (handle.application !== false) {
    windowTarget.application = true;
    windowTarget.applicationBundleIdentifier = handle.application;
  }
  if (target.requiresObservedWindow) windowTarget.requiresObservedWindow = true;
  return windowTarget;
}

function call(method, args = {}, emit = true, disableDiffing = false, target = undefined) {
  if (active === null) return Promise.reject(fail("cellNotActive"));
  if (pending !== null) return Promise.reject(fail("concurrentOperationUnsupported", "Await each Computer operation."));
  const id = ++sequence;
  let resolve;
  let reject;
  const promise = new Promise((resolveRequest, rejectRequest) => {
    resolve = resolveRequest;
    reject = rejectRequest;
  });
  pending = {id, cell: active, resolve, reject, emit, target, method, promise};
  let text;
  try {
    text = stringify({kind: "native", cell: active, id, method, arguments: args, windowTarget: windowTargetOf(target),
                      emit, disableDiffing});
  } catch (error) {
    pending = null;
    return Promise.reject(error);
  }
  sendFrame(text);
  return promise;
}

const kBindingFields = ["windowId", "processId", "startSeconds", "startMicroseconds"];

function adoptWindowBinding(handle, binding) {
  if (binding === null || typeof binding !== "object") return;
  const previous = handle.binding;
  const changed = previous !== null && kBindingFields.some((field) => previous[field] !== binding[field]);
  if (handle.application !== false && (binding.windowId !== handle.windowId || changed)) {
    handle.windowId = binding.windowId;
    handle.elements.clear();
    handle.lastObservation = undefined;
  }
  if (handle.application !== false || previous === null) {
    handle.binding = {windowId: binding.windowId, processId: binding.processId, startSeconds: binding.startSeconds,
                      startMicroseconds: binding.startMicroseconds};
  }
}

function receiveResult(text) {
  const result = parseJSON(text);
  if (pending === null || result === null || typeof result !== "object" || result.id !== pending.id ||
      result.cell !== pending.cell) {
    throw fail("nativeCorrelationMismatch");
  }
  const request = pending;
  pending = null;
  if (isArray(result.emittedTexts)) {
    for (const shown of result.emittedTexts) if (typeof shown === "string") displayTexts.add(shown);
  }
  if (Number.isInteger(result.remainingTextOutputBytes)) remainingBytes = result.remainingTextOutputBytes;
  if (Number.isInteger(result.remainingOutputItems)) remainingItems = result.remainingOutputItems;
  if (request.target !== undefined) {
    if (!hasOwn(result, "windowBinding")) throw fail("windowBindingUnavailable");
    adoptWindowBinding(request.target.handle, result.windowBinding);
  }
  const value = result.value;
  const valueIsObject = value !== null && typeof value === "object";
  if ((request.emit || result.success !== true) && valueIsObject) shownObjects.set(value, stringify(value));
  if (valueIsObject) {
    if (typeof result.stateText === "string") accessibilityTextOf.set(value, result.stateText);
    if (typeof result.accessibilityText === "string" && value.accessibility !== null &&
        typeof value.accessibility === "object") {
      accessibilityTextOf.set(value.accessibility, result.accessibilityText);
    }
    if (typeof result.imageBase64 === "string") {
      const bytes = decodeBase64(result.imageBase64);
      imageBytesOf.set(value, bytes);
      if (value.screenshot !== null && typeof value.screenshot === "object") imageBytesOf.set(value.screenshot, bytes);
    }
  }
  if (result.success === true) {
    try {
      emitApplicationInstructions(result.applicationInstructions);
    } catch (error) {
      request.reject(error);
      return;
    }
    request.resolve(value);
    return;
  }
  const code = valueIsObject && typeof value.error === "string" ? value.error : "nativeOperationFailed";
  const message = valueIsObject && typeof value.message === "string" ? value.message : code;
  const error = fail(code, value, message);
  error.name = "ComputerUseError";
  error.errorName = code;
  error.method = request.method;
  nativeErrors.add(error);
  request.reject(error);
}

// --- Output ---------------------------------------------------------------------------------------

function isShownUnchanged(value) {
  return value !== null && typeof value === "object" && shownObjects.has(value) &&
         shownObjects.get(value) === stringify(value);
}

function output(value) {
  if (active === null) throw fail("cellNotActive");
  let text;
  if (typeof value === "string") {
    if (displayTexts.has(value)) return;
    text = value;
  } else if (value === undefined) {
    text = "undefined";
  } else {
    if (isShownUnchanged(value)) return;
    let root = true;
    text = stringify(value, function replaceShown(key, member) {
      if (root) {
        root = false;
        return member;
      }
      return isShownUnchanged(member) ? kSameResultText : member;
    });
    if (text === undefined) throw fail("unsupportedOutputValue", {receivedType: typeof value});
  }
  const bytes = utf8Length(text);
  const usable = Math.max(0, remainingBytes - kDiagnosticReserveBytes);
  if (bytes > usable || remainingItems <= kDiagnosticReserveItems) {
    throw fail("outputTooLarge", {
      requestedBytes: bytes,
      remainingBytes,
      phase: "output",
      sessionPreserved: true,
      outputEmitted: false,
      message: "UI results and variables remain available. Emit fewer nodes or selected fields from the saved observation; do not repeat UI reads.",
    });
  }
  remainingBytes -= bytes;
  remainingItems -= 1;
  sendFrame(stringify({kind: "output", cell: active, text}));
}

// --- Cell timers ----------------------------------------------------------------------------------

function setCellTimeout(callback, delay = 0, ...callbackArguments) {
  if (active === null) throw fail("cellNotActive");
  if (typeof callback !== "function" || typeof delay !== "number" || !Number.isFinite(delay) || delay < 0 ||
      delay > kMaximumTimerDelay) {
    throw fail("invalidTimer", {delayRangeMs: [0, kMaximumTimerDelay], callbackType: "function"});
  }
  if (cellTimers.size >= kMaximumCellTimers) throw fail("timerCapacityReached", {maximumPendingTimers: kMaximumCellTimers});
  const cell = active;
  let identifier = 0;
  const fire = () => {
    cellTimers.delete(identifier);
    if (active !== cell) return;
    try {
      callback(...callbackArguments);
    } catch (error) {
      if (failActiveCell !== null) failActiveCell(error);
    }
  };
  identifier = scheduleNativeTimer(fire, delay);
  if (identifier === 0) throw fail("timerRejected");
  cellTimers.add(identifier);
  return identifier;
}

function clearCellTimeout(identifier) {
  if (!Number.isSafeInteger(identifier) || !cellTimers.has(identifier)) return;
  cellTimers.delete(identifier);
  cancelNativeTimer(identifier);
}

// --- Image bytes ----------------------------------------------------------------------------------

const kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const kBase64Values = new Int16Array(128).fill(-1);
for (let index = 0; index < kBase64Alphabet.length; index++) kBase64Values[kBase64Alphabet.charCodeAt(index)] = index;

function decodeBase64(text) {
  if (typeof text !== "string" || text.length > kMaximumImageBase64 || text.length % 4 !== 0) {
    throw fail("invalidImageBytes");
  }
  const padding = text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
  const length = text.length / 4 * 3 - padding;
  if (length < 1 || length > kMaximumImageBytes) throw fail("invalidImageBytes");
  const bytes = new Uint8Array(length);
  let written = 0;
  for (let index = 0; index < text.length; index += 4) {
    let group = 0;
    for (let offset = 0; offset < 4; offset++) {
      const position = index + offset;
      const unit = text.charCodeAt(position);
      let sextet;
      if (unit === 0x3d && position >= text.length - padding) sextet = 0;
      else {
        sextet = unit < 128 ? kBase64Values[unit] : -1;
        if (sextet < 0) throw fail("invalidImageBytes");
      }
      group = (group << 6) | sextet;
    }
    if (written < length) bytes[written++] = (group >> 16) & 0xff;
    if (written < length) bytes[written++] = (group >> 8) & 0xff;
    if (written < length) bytes[written++] = group & 0xff;
  }
  return bytes;
}

// Built in pieces of 8,192 characters joined at the end, so an 8 MiB image costs no quadratic growth.
function encodeBase64(bytes) {
  if (!(bytes instanceof Uint8Array) || bytes.length < 1 || bytes.length > kMaximumImageBytes) {
    throw fail("invalidImageBytes");
  }
  const pieces = [];
  const kPieceBytes = 6144;
  for (let start = 0; start < bytes.length; start += kPieceBytes) {
    const end = Math.min(bytes.length, start + kPieceBytes);
    const units = [];
    for (let index = start; index < end; index += 3) {
      const remaining = end - index;
      const group = (bytes[index] << 16) | (remaining > 1 ? bytes[index + 1] << 8 : 0) | (remaining > 2 ? bytes[index + 2] : 0);
      units.push(kBase64Alphabet.charCodeAt((group >> 18) & 63), kBase64Alphabet.charCodeAt((group >> 12) & 63),
                 remaining > 1 ? kBase64Alphabet.charCodeAt((group >> 6) & 63) : 0x3d,
                 remaining > 2 ? kBase64Alphabet.charCodeAt(group & 63) : 0x3d);
    }
    pieces.push(String.fromCharCode.apply(null, units));
  }
  return pieces.join("");
}

// --- Application instructions -----------------------------------------------------------------------

function emitApplicationInstructions(instructions) {
  if (instructions === null || typeof instructions !== "object") return;
  const {bundleIdentifier, appSpecificInstructions} = instructions;
  if (typeof bundleIdentifier !== "string" || bundleIdentifier === "" || typeof appSpecificInstructions !== "string" ||
      appSpecificInstructions === "" || describedApplications.has(bundleIdentifier)) {
    return;
  }
  output({appSpecificInstructions, bundleIdentifier});
  describedApplications.add(bundleIdentifier);
}
