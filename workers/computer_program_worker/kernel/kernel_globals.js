// The objects programs see (computer, cua, nodeRepl, session, emit, the cell timers) and the worker's
// two entry points.

function imageBytesFrom(image) {
  if (image instanceof Uint8Array) return image;
  if (image !== null && typeof image === "object") {
    if (image.bytes instanceof Uint8Array) return image.bytes;
    const attached = imageBytesOf.get(image);
    if (attached !== undefined) return attached;
  }
  throw fail("imageBytesUnavailable", {receivedType: typeName(image)});
}

function imageArgument(image) {
  const handle = image !== null && typeof image === "object" ? handleRecords.get(image) : undefined;
  return handle !== undefined ? {windowId: handle.windowId} : image;
}

async function getApp(identity, options) {
  if (typeof identity !== "string" || identity === "") {
    throw fail("invalidAppIdentity", {
      receivedType: typeName(identity),
      expected: "nonempty string: application name, bundle identifier, or application path",
      availableNextSteps: ["Call computer.getApp with the application's bundle identifier.",
                           "Call computer.getWindow(windowId) for an already observed window id."],
      decisionRequired: true,
      nativeCallsSubmitted: 0,
    }, "invalidAppIdentity: getApp requires an application identity text, not a window object; for an observed window id use computer.getWindow(windowId).");
  }
  const checked = checkOptions(options, ["observe"], "invalidGetAppOptions");
  const observeWindow = checked.observe === undefined ? true : checked.observe;
  if (typeof observeWindow !== "boolean") throw fail("invalidGetAppOptions", {observeType: "boolean"});
  const application = await call("resolveApplication", {identity}, false);
  if (application !== null && typeof application === "object" && application.applicationDescriptionWarning !== undefined) {
    output({applicationDescriptionWarning: application.applicationDescriptionWarning,
            bundleIdentifier: application.bundleIdentifier});
  }
  const bundleIdentifier = application !== null && typeof application === "object" ? application.bundleIdentifier : undefined;
  const window = await call("resolveAppWindow", {bundleIdentifier}, false);
  const windowHandle = makeWindowHandle(window !== null && typeof window === "object" ? window.windowId : undefined,
                                        bundleIdentifier);
  if (application !== null && typeof application === "object") {
    emitApplicationInstructions({bundleIdentifier, appSpecificInstructions: application.appSpecificInstructions});
  }
  if (observeWindow) await windowHandle.getAXState({disableDiffing: true});
  return windowHandle;
}

const computer = freeze({
  getWindow(windowId) { return makeWindowHandle(windowId, false); },
  async listApplications(options) {
    return call("listApplications", {}, emitOption(options, "invalidListApplicationsOptions").emit);
  },
  async listWindows(options) {
    const {options: checked, emit} = emitOption(options, "invalidListWindowsOptions",
                                                ["bundleIdentifier", "includeAuxiliary", "emit"]);
    const args = {};
    if (checked.bundleIdentifier !== undefined) args.bundleIdentifier = checked.bundleIdentifier;
    if (checked.includeAuxiliary !== undefined) args.includeAuxiliary = checked.includeAuxiliary;
    return call("listWindows", args, emit);
  },
  getApp,
  async readImage(path, options) {
    return call("readImage", {path}, emitOption(options, "invalidReadImageOptions").emit);
  },
  async describe(images, optionsOrPrompt) {
    const options = typeof optionsOrPrompt === "string" ? {prompt: optionsOrPrompt} : optionsOrPrompt;
    const checked = checkOptions(options, ["prompt", "computerUse", "emit"], "invalidDescribeOptions");
    const args = {images: (isArray(images) ? images : [images]).map(imageArgument)};
    if (checked.prompt !== undefined) args.prompt = checked.prompt;
    if (checked.computerUse !== undefined) args.computerUse = checked.computerUse;
    return call("describeImages", args, checked.emit !== false);
  },
  help,
});

async function listApps(options) {
  const {emit} = emitOption(options, "invalidListAppsOptions");
  const value = await call("listApplications", {}, false);
  const applications = value !== null && typeof value === "object" && isArray(value.applications) ? value.applications : [];
  const apps = freeze(applications.map((entry) => freeze({id: entry.bundleIdentifier, displayName: entry.name, isRunning: true})));
  if (emit) output(apps);
  return apps;
}

async function getState(options) {
  const {emit} = emitOption(options, "invalidGetStateOptions");
  const state = {apps: [], browsers: []};
  try {
    state.apps = await listApps({emit: false});
  } catch (error) {
    state.errors = [error !== null && typeof error === "object" && typeof error.message === "string" ? error.message : errorText(error)];
  }
  if (emit) output(state);
  return state;
}

const cua = freeze({initialize: getState, getApp, listApps, getState});

function emitImage(image) {
  let request;
  try {
    request = call("emitImage", {base64: encodeBase64(imageBytesFrom(image))}, true);
  } catch (error) {
    request = Promise.reject(error);
  }
  // An unawaited failure is reported by the cell's end, not as an unhandled rejection.
  promiseThen.call(request, undefined, () => {});
  return request;
}

const nodeRepl = freeze({write: output, emitImage});

for (const [name, value] of [["computer", computer], ["cua", cua], ["nodeRepl", nodeRepl],
                             ["session", Object.create(null)], ["emit", output]]) {
  defineProperty(globalThis, name, {value, writable: false, enumerable: false, configurable: false});
}
globalThis.setTimeout = setCellTimeout;
globalThis.clearTimeout = clearCellTimeout;
globalThis.__computerExecute = executeCell;
globalThis.__computerReceive = receiveResult;
