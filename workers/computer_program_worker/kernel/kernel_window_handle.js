// Window handles: each targets one window (or follows an application's primary window) and turns every
// method into one native request of that window.

const kLargestWindowId = 4294967295;
const kReadPageCharacters = 12000;
const kMaximumWaitTimeout = 3000;
const kMaximumScrollPages = 32;
const kScrollDirections = new Map([["up", "up"], ["u", "up"], ["down", "down"], ["d", "down"], ["left", "left"],
                                   ["l", "left"], ["right", "right"], ["r", "right"]]);
const kRegionKeys = ["direction", "region", "maxScrolls", "maxScreens", "timeoutMs", "source", "continuation", "emit"];
const kRegionElementOptions = ["direction", "maxScrolls", "maxScreens", "timeoutMs", "source", "startAt", "emit"];
const kRegionExample = "window.readRegion({ region: { kind: \"accessibility\", elementId: node.id }, direction: \"down\" })";
const handleRecords = new WeakMap();  // handle object → its private record

function checkWindowId(windowId) {
  if (!Number.isInteger(windowId) || windowId < 1 || windowId > kLargestWindowId) {
    throw fail("invalidWindowId", {windowId: windowId === undefined ? null : windowId, minimum: 1, maximum: kLargestWindowId});
  }
}

// An observation input: a query text, an array of query texts, or {queries, emit, disableDiffing}.
function observationRequest(input) {
  const request = {args: {}, emit: true, disableDiffing: false};
  let queries = input;
  if (input !== undefined && typeof input !== "string" && !isArray(input)) {
    const options = checkOptions(input, ["queries", "emit", "disableDiffing"], "invalidObservationOptions");
    queries = options.queries;
    if (options.emit !== undefined) request.emit = options.emit !== false;
    if (options.disableDiffing !== undefined) request.disableDiffing = options.disableDiffing === true;
  }
  if (queries === undefined) return request;
  if (typeof queries === "string") queries = [queries];
  if (!isArray(queries) || !queries.every((query) => typeof query === "string")) {
    throw fail("invalidObservationOptions", {receivedType: typeName(queries), expected: "a query text or an array of texts"});
  }
  request.args.queries = queries;
  return request;
}

function emitOption(options, code, allowed = ["emit"]) {
  const checked = checkOptions(options, allowed, code);
  return {options: checked, emit: checked.emit !== false};
}

// The observation a result holds: the result itself when it has element trees, else its accessibility.
function observationIn(value) {
  if (value === null || typeof value !== "object") return undefined;
  if (hasOwn(value, "elements")) return value;
  const accessibility = value.accessibility;
  if (accessibility !== null && typeof accessibility === "object" && accessibility.error === undefined) return accessibility;
  return undefined;
}

async function observe(handle, method, request) {
  let value;
  try {
    value = await handleCall(handle, method, request.args, request.emit, request.disableDiffing);
  } catch (error) {
    // A failed observation still refreshes the indexes from the accessibility evidence it carries.
    const evidence = nativeErrors.has(error) && error.evidence !== null && typeof error.evidence === "object"
                     ? error.evidence.accessibility : undefined;
    if (evidence !== null && typeof evidence === "object" && evidence.error === undefined) {
      handle.lastObservation = structureObservation(handle, evidence);
    }
    throw error;
  }
  const observation = observationIn(value);
  if (observation !== undefined) handle.lastObservation = structureObservation(handle, observation);
  return value;
}

function pointerRequest(handle, action, delivery) {
  return handleCall(handle, "pointer", {delivery: normalizeDelivery(delivery, "pointer"), actions: [action]}, false);
}

function keyboardRequest(handle, actions, delivery) {
  return handleCall(handle, "keyboard", {delivery: normalizeDelivery(delivery, "keyboard"), actions}, false);
}

function accessibilityRequest(handle, action) {
  return handleCall(handle, "accessibility", {actions: [action], interActionDelayMs: 0}, false);
}

function withFocus(handle, action, focus) {
  if (focus !== undefined) action.target = resolvePoint(handle, focus);
  return action;
}

async function scroll(handle, target, second, third) {
  if (typeof second === "number") {
    const options = checkOptions(third, ["deltaX", "delivery"], "invalidScrollOptions");
    const point = resolvePoint(handle, target);
    await pointerRequest(handle, {operation: "scroll", point, deltaY: second, deltaX: options.deltaX === undefined ? 0 : options.deltaX},
                         options.delivery);
    return;
  }
  const direction = kScrollDirections.get(typeof second === "string" ? second.trim().toLowerCase() : second);
  if (direction === undefined) throw fail("invalidScrollDirection", {allowed: ["up", "down", "left", "right"]});
  const pages = third === undefined ? 1 : third;
  if (typeof pages !== "number" || !Number.isFinite(pages) || pages <= 0 || pages > kMaximumScrollPages) {
    throw fail("invalidScrollPages", {exclusiveMinimum: 0, maximum: kMaximumScrollPages});
  }
  if (isElementArgument(target)) {
    await handleCall(handle, "scrollElement", {elementId: resolveElement(handle, target), direction, pages}, false);
    return;
  }
  const point = resolvePoint(handle, target);
  const geometry = await handleCall(handle, "getWindowGeometry", {}, false);
  const horizontal = direction === "left" || direction === "right";
  const extent = geometry !== null && typeof geometry === "object"
                 ? (horizontal ? geometry.width : geometry.height) : undefined;
  if (typeof extent !== "number" || !Number.isFinite(extent) || extent <= 0) {
    throw fail("windowGeometryUnavailable", {windowId: handle.windowId});
  }
  const distance = Math.round(Math.max(100, extent) * pages);
  const signed = direction === "up" || direction === "left" ? -distance : distance;
  await pointerRequest(handle, {operation: "scroll", point, deltaY: horizontal ? 0 : signed, deltaX: horizontal ? signed : 0});
}

function readRequest(handle, first, second) {
  if (isElementArgument(first)) {
    const {emit} = emitOption(second, "invalidReadOptions");
    const id = resolveElement(handle, first);
    return handleCall(handle, "read", {elementIds: [id], fieldReads: [{elementId: id, field: "value", offset: 0,
                                                                      maxCharacters: kReadPageCharacters}]}, emit);
  }
  const request = checkOptions(first, ["elementIds", "fieldReads", "subtreeRootElementId", "emit"], "invalidReadRequest");
  const args = {};
  if (request.elementIds !== undefined) {
    if (!isArray(request.elementIds)) throw fail("invalidReadRequest", {elementIds: typeName(request.elementIds), expected: "array"});
    args.elementIds = request.elementIds.map((element) => resolveElement(handle, element));
  }
  if (request.fieldReads !== undefined) {
    if (!isArray(request.fieldReads)) throw fail("invalidReadRequest", {fieldReads: typeName(request.fieldReads), expected: "array"});
    args.fieldReads = request.fieldReads.map((fieldRead) => {
      if (fieldRead === null || typeof fieldRead !== "object") throw fail("invalidReadRequest", {fieldRead: typeName(fieldRead)});
      return Object.assign({}, fieldRead, {elementId: resolveElement(handle, fieldRead.elementId)});
    });
  }
  if (request.subtreeRootElementId !== undefined) args.subtreeRootElementId = resolveElement(handle, request.subtreeRootElementId);
  return handleCall(handle, "read", args, request.emit !== false);
}

function readRegionRequest(handle, first, second) {
  if (isElementArgument(first)) {
    if (second !== null && typeof second === "object" && hasOwn(second, "continuation")) {
      throw fail("invalidReadRegionOptions", {actionSubmitted: false, example: kRegionExample},
                 "invalidReadRegionOptions: resume with one options object that holds the continuation and no element argument.");
    }
    const options = checkOptions(second, kRegionElementOptions, "invalidReadRegionOptions");
    const args = {direction: options.direction === undefined ? "down" : options.direction,
                  region: {kind: "accessibility", elementId: resolveElement(handle, first)}};
    for (const key of ["maxScrolls", "maxScreens", "timeoutMs", "source"]) if (options[key] !== undefined) args[key] = options[key];
    if (options.startAt !== undefined) args.startAt = resolveElement(handle, options.startAt);
    return handleCall(handle, "readRegion", args, options.emit !== false);
  }
  if (second !== null && typeof second === "object" && Object.keys(second).length > 0) {
    throw fail("invalidReadRegionOptions", {actionSubmitted: false, example: kRegionExample},
               "invalidReadRegionOptions: pass one request object, or an element and its options.");
  }
  if (first !== null && typeof first === "object" && ["kind", "bounds", "point"].some((key) => hasOwn(first, key))) {
    throw fail("invalidReadRegionRequest", {actionSubmitted: false, example: kRegionExample},
               "invalidReadRegionRequest: put kind, bounds and point inside region.");
  }
  if (first !== null && typeof first === "object" && isElementArgument(first.region)) {
    throw fail("invalidRegion", {actionSubmitted: false, example: kRegionExample},
               "invalidRegion: pass the element as the first argument of readRegion instead of as region.");
  }
  const request = checkOptions(first, kRegionKeys, "invalidReadRegionRequest");
  const args = Object.assign({}, request);
  delete args.emit;
  if (args.region !== null && typeof args.region === "object" && args.region.kind === "pointer") {
    const region = Object.assign({}, args.region);
    if (region.point !== undefined) region.point = resolvePoint(handle, region.point);
    region.delivery = normalizeDelivery(region.delivery, "pointer");
    args.region = region;
  }
  return handleCall(handle, "readRegion", args, request.emit !== false);
}

function makeWindowHandle(windowId, application) {
  checkWindowId(windowId);
  const handle = {windowId, binding: null, application, elements: new Map(), lastObservation: undefined,
                  observedPoints: new WeakSet()};
  const element = (value) => resolveElement(handle, value);
  const methods = {
    get windowId() { return handle.windowId; },
    get lastObservation() { return handle.lastObservation; },
    async getAXState(input) {
      const value = await observe(handle, "getAXState", observationRequest(input));
      return value !== null && typeof value === "object" ? accessibilityTextOf.get(value) : undefined;
    },
    async inspect(input) {
      const request = observationRequest(input);
      const value = await handleCall(handle, "inspect", request.args, request.emit, request.disableDiffing);
      if (value === null || typeof value !== "object") return value;
      handle.lastObservation = structureObservation(handle, value);
      return value;
    },
    async getScreenshot(options) {
      const {emit} = emitOption(options, "invalidObservationOptions");
      const value = await observe(handle, "getScreenshot", {args: {}, emit, disableDiffing: false});
      const bytes = value !== null && typeof value === "object"
                    ? imageBytesOf.get(value) || (value.screenshot ? imageBytesOf.get(value.screenshot) : undefined) : undefined;
      if (bytes === undefined) throw fail("imageBytesUnavailable", {method: "getScreenshot"});
      return bytes;
    },
    async screenshot(options) {
      return handleCall(handle, "captureScreenshot", {}, emitOption(options, "invalidScreenshotOptions").emit);
    },
    async ocr(options) { return handleCall(handle, "ocr", {}, emitOption(options, "invalidOCROptions").emit); },
    async getAXStateAndScreenshot(input) {
      const value = await observe(handle, "getAXStateAndScreenshot", observationRequest(input));
      const state = {state: value !== null && typeof value === "object" ? accessibilityTextOf.get(value) : undefined};
      const bytes = value !== null && typeof value === "object"
                    ? imageBytesOf.get(value) || (value.screenshot ? imageBytesOf.get(value.screenshot) : undefined) : undefined;
      if (bytes !== undefined) state.screenshot = bytes;
      return state;
    },
    async relatedWindows(options) {
      return handleCall(handle, "relatedWindows", {}, emitOption(options, "invalidRelatedWindowsOptions").emit);
    },
    async setValue(target, value) {
      await accessibilityRequest(handle, {elementId: element(target), operation: "setValue", value});
    },
    async setAttribute(target, attribute, value) {
      await accessibilityRequest(handle, {elementId: element(target), operation: "setAttribute", attribute, value});
    },
    async selectText(target, text, options) {
      const checked = checkOptions(options, ["prefix", "suffix", "selectionType"], "invalidTextSelectionOptions");
      await accessibilityRequest(handle, Object.assign({elementId: element(target), operation: "selectText", text}, checked));
    },
    async performAction(target, action) {
      return accessibilityRequest(handle, {elementId: element(target), operation: "performAction", action});
    },
    async performSecondaryAction(target, action) {
      await accessibilityRequest(handle, {elementId: element(target), operation: "performAction", action});
    },
    async click(target, options) {
      const checked = checkOptions(options, ["button", "count", "delivery"], "invalidClickOptions");
      const button = normalizeButton(checked.button === undefined ? "left" : checked.button);
      const count = checked.count === undefined ? 1 : checked.count;
      const delivery = normalizeDelivery(checked.delivery, "pointer");
      if (isElementArgument(target)) {
        await handleCall(handle, "clickElement", {elementId: element(target), button, count, delivery});
        return;
      }
      await pointerRequest(handle, {operation: "repeatClick", point: resolvePoint(handle, target), button, count}, delivery);
    },
    async move(point, options) {
      const checked = checkOptions(options, ["delivery"], "invalidMoveOptions");
      return pointerRequest(handle, {operation: "move", point: resolvePoint(handle, point)}, checked.delivery);
    },
    async holdPointer(point, options) {
      const checked = checkOptions(options, ["durationMs", "button", "delivery"], "invalidHoldPointerOptions");
      return pointerRequest(handle, {operation: "press", point: resolvePoint(handle, point),
                                     button: normalizeButton(checked.button === undefined ? "left" : checked.button),
                                     durationMs: checked.durationMs === undefined ? 500 : checked.durationMs}, checked.delivery);
    },
    async scroll(target, second, third) { await scroll(handle, target, second, third); },
    async drag(from, to, options) {
      const checked = checkOptions(options, ["durationMs", "destinationWindowId", "delivery"], "invalidDragOptions");
      const action = {operation: "drag", from: resolvePoint(handle, from), to: resolvePoint(handle, to),
                      durationMs: checked.durationMs === undefined ? 0 : checked.durationMs};
      if (checked.destinationWindowId !== undefined) action.destinationWindowId = checked.destinationWindowId;
      await pointerRequest(handle, action, checked.delivery);
    },
    async pressKey(keys, options) {
      const checked = checkOptions(options, ["modifiers", "focus", "delivery"], "invalidPressKeyOptions");
      if (typeof keys !== "string") throw fail("invalidKey", {key: keys === undefined ? null : keys});
      const parts = keys.split(" ").filter((part) => part !== "");
      if (parts.length === 0) throw fail("invalidKey", {key: keys});
      const actions = parts.map((part) => {
        const {key, modifiers} = parseKey(part, checked.modifiers);
        const action = modifiers.length > 0 ? {operation: "shortcut", key, modifiers} : {operation: "pressKey", key};
        return withFocus(handle, action, checked.focus);
      });
      await keyboardRequest(handle, actions, checked.delivery);
    },
    async repeatKey(keyText, count, options) {
      const checked = checkOptions(options, ["modifiers", "focus", "delivery"], "invalidRepeatKeyOptions");
      const {key, modifiers} = parseKey(keyText, checked.modifiers);
      return keyboardRequest(handle, [withFocus(handle, {operation: "repeatKey", key, count, modifiers}, checked.focus)],
                             checked.delivery);
    },
    async typeText(text, options) {
      const checked = checkOptions(options, ["focus", "delivery"], "invalidTypeTextOptions");
      await keyboardRequest(handle, [withFocus(handle, {operation: "typeText", text}, checked.focus)], checked.delivery);
    },
    async paste(text, options) {
      const checked = checkOptions(options, ["format", "focus", "delivery"], "invalidPasteOptions");
      const action = {operation: "paste", text, format: checked.format === undefined ? "text" : checked.format};
      await keyboardRequest(handle, [withFocus(handle, action, checked.focus)], checked.delivery);
    },
    async read(first, second) { return readRequest(handle, first, second); },
    async waitFor(condition, options) {
      const checked = checkOptions(options, ["emit", "timeoutMs"], "invalidWaitOptions");
      const args = {condition: typeof condition === "string" ? {text: condition} : condition};
      if (checked.timeoutMs !== undefined) {
        const timeout = checked.timeoutMs;
        if (!Number.isInteger(timeout) || timeout < 0 || timeout > kMaximumWaitTimeout) {
          throw fail("invalidWaitTimeout", {
            requestedTimeoutMs: timeout, minimumTimeoutMs: 0, maximumTimeoutMs: kMaximumWaitTimeout, decisionRequired: true,
            message: "Choose an integer timeoutMs from 0 through 3000. This wait submitted no native operation; any earlier actions in the program may already have executed.",
          });
        }
        args.timeoutMs = timeout;
      }
      const value = await handleCall(handle, "waitFor", args, checked.emit !== false);
      if (value !== null && typeof value === "object" && value.error === undefined && value.state !== null &&
          typeof value.state === "object") {
        structureObservation(handle, value.state);
      }
      return value;
    },
    async readRegion(first, second) { return readRegionRequest(handle, first, second); },
    async describe(prompt, options) {
      const checked = checkOptions(options, ["emit", "computerUse"], "invalidDescribeOptions");
      const args = {prompt};
      if (checked.computerUse !== undefined) args.computerUse = checked.computerUse;
      return handleCall(handle, "describe", args, checked.emit !== false);
    },
  };
  methods.press = methods.holdPointer;
  const windowHandle = freeze(methods);
  handleRecords.set(windowHandle, handle);
  return windowHandle;
}
