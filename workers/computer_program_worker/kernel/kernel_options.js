// Checks and normalisation shared by the API: options and their aliases, input delivery, buttons and
// keys. Every check runs before a request is sent, so a refused call never acts on the desktop.

const kOptionAliases = [
  ["deliery", "delivery"], ["formt", "format"], ["emti", "emit"], ["cont", "count"], ["modifier", "modifiers"],
  ["query", "queries"], ["disableDiff", "disableDiffing"], ["destinationWindow", "destinationWindowId"],
  ["duration", "durationMs"], ["timeout", "timeoutMs"], ["mouseButton", "button"], ["clickCount", "count"],
];
const kDeliveryValues = ["background", "foreground"];
const kDeliveryExample = "window.click(3, { delivery: \"foreground\" })";

function checkOptions(options, allowed, code) {
  if (options === undefined) options = {};
  if (options === null || typeof options !== "object" || isArray(options)) {
    throw fail(code, {receivedType: typeName(options), allowedOptions: allowed},
               code + ": options must be an object; allowed options: " + (allowed.length > 0 ? allowed.join(", ") : "(none)"));
  }
  const copy = Object.assign({}, options);
  const applied = [];
  for (const [alias, canonical] of kOptionAliases) {
    if (!hasOwn(copy, alias) || !allowed.includes(canonical)) continue;
    if (hasOwn(copy, canonical)) {
      throw fail(code, {conflictingOptions: [alias, canonical]}, code + ": conflicting options: " + alias + ", " + canonical);
    }
    copy[canonical] = copy[alias];
    delete copy[alias];
    applied.push({from: alias, to: canonical});
  }
  defineProperty(copy, "__normalizedAliases", {value: applied, enumerable: false});
  const unknown = Object.keys(copy).filter((name) => !allowed.includes(name));
  if (unknown.length > 0) {
    const evidence = {unknownOptions: unknown, allowedOptions: allowed};
    let message = code + ": unknown options: " + unknown.join(", ") + "; allowed options: " + allowed.join(", ");
    if (allowed.includes("delivery")) {
      evidence.deliveryValues = kDeliveryValues;
      evidence.example = kDeliveryExample;
      message += ". Input is delivered in the background by default; pass delivery: \"foreground\" to activate the target explicitly.";
    }
    throw fail(code, evidence, message);
  }
  return copy;
}

// "pointer" requests carry backgroundOnly or foregroundOnly, "keyboard" requests background or foreground.
function normalizeDelivery(value, form) {
  const delivery = value === undefined ? "background" : value;
  if (form === "pointer" && delivery === "backgroundPreferred") return delivery;
  if (delivery === "background" || delivery === "backgroundOnly") return form === "pointer" ? "backgroundOnly" : "background";
  if (delivery === "foreground" || delivery === "foregroundOnly") return form === "pointer" ? "foregroundOnly" : "foreground";
  throw fail("invalidDelivery", {
    received: delivery === undefined ? null : delivery,
    allowedValues: kDeliveryValues,
    acceptedAliases: ["backgroundOnly", "foregroundOnly"],
    example: kDeliveryExample,
  }, "invalidDelivery: input is delivered in the background by default; delivery: \"foreground\" activates the target " +
     "window explicitly and may move the pointer. Example: " + kDeliveryExample);
}

const kButtonAliases = new Map([[0, "left"], ["l", "left"], [1, "right"], ["r", "right"], [2, "middle"], ["m", "middle"]]);
function normalizeButton(button) {
  const key = typeof button === "string" ? button.trim().toLowerCase() : button;
  if (kButtonAliases.has(key)) return kButtonAliases.get(key);
  return key;
}

const kModifierNames = new Map([
  ["super", "command"], ["cmd", "command"], ["meta", "command"], ["command", "command"], ["super_l", "command"],
  ["super_r", "command"], ["meta_l", "command"], ["meta_r", "command"],
  ["ctrl", "control"], ["control", "control"], ["control_l", "control"], ["control_r", "control"],
  ["alt", "option"], ["option", "option"], ["alt_l", "option"], ["alt_r", "option"],
  ["shift", "shift"], ["shift_l", "shift"], ["shift_r", "shift"],
  ["fn", "function"], ["function", "function"],
]);

function modifierOf(name) {
  const modifier = kModifierNames.get(String(name).toLowerCase());
  if (modifier === undefined) throw fail("unsupportedKeyModifier", {modifier: name});
  return modifier;
}

// A key text, "c" or "super+shift+c", into its key and modifiers (listed once each, first seen first).
function parseKey(text, explicitModifiers) {
  if (typeof text !== "string" || text === "") throw fail("invalidKey", {key: text === undefined ? null : text});
  const modifiers = [];
  const addModifier = (modifier) => { if (!modifiers.includes(modifier)) modifiers.push(modifier); };
  if (!text.includes("+")) {
    if (explicitModifiers !== undefined) {
      const given = isArray(explicitModifiers) ? explicitModifiers : [explicitModifiers];
      for (const name of given) addModifier(modifierOf(name));
    }
    return {key: text, modifiers};
  }
  if (explicitModifiers !== undefined) throw fail("conflictingKeyModifiers", {key: text, modifiers: explicitModifiers});
  const parts = text.split("+");
  const key = parts.pop();
  if (key === "") throw fail("invalidKey", {key: text});
  for (const part of parts) addModifier(modifierOf(part));
  return {key, modifiers};
}
