"use strict";
// The browser interface of a browser program. Nothing here decides anything about the browser: each
// operation builds a local value (a Locator, a dialog or file-chooser handle) or becomes one call of the
// worker's native function with a method name and the JSON text of an arguments object.
(function installBrowserInterface(global) {
  const nativeCall = global.__corvane_talvo_browser_call;
  // The program must not reach the native function past the checks below.
  delete global.__corvane_talvo_browser_call;

  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const ownKeys = Object.keys;
  const isArray = Array.isArray;
  const encodeJSON = JSON.stringify;
  const decodeJSON = JSON.parse;
  const functionSource = Function.prototype.toString;

  const browserFailures = new WeakSet();
  const locatorStates = new WeakMap();

  function isObject(value) {
    return value !== null && typeof value === "object" && !isArray(value);
  }

  function isNonEmptyString(value) {
    return typeof value === "string" && value.length > 0;
  }

  function deepFreeze(value) {
    if ((typeof value === "object" && value !== null) || typeof value === "function") {
      for (const key of ownKeys(value)) deepFreeze(value[key]);
      freeze(value);
    }
    return value;
  }

  // A rejection reason is a serialized failure {"code", "evidence"}; anything else means the worker and
  // the prelude disagree.
  function browserFailureFrom(reason) {
    let failure = null;
    try {
      failure = decodeJSON(String(reason));
    } catch (_) {
      failure = null;
    }
    if (!isObject(failure) || typeof failure.code !== "string") {
      failure = { code: "browserProgram.workerProtocolViolation", evidence: null };
    }
    const error = new Error(failure.code);
    defineProperty(error, "evidence", {
      value: failure.evidence === undefined ? null : failure.evidence,
      enumerable: true,
      writable: false,
      configurable: false,
    });
    browserFailures.add(error);
    return error;
  }

  async function call(method, argumentsObject) {
    const argumentsText = encodeJSON(argumentsObject);
    let answer;
    try {
      answer = await nativeCall(method, argumentsText);
    } catch (reason) {
      throw browserFailureFrom(reason);
    }
    return decodeJSON(answer);
  }

  const withoutArguments = (method) => () => call(method, {});
  const defaulted = (method) => (request) => call(method, request === undefined ? {} : request);
  const passedThrough = (method) => (request) => call(method, request);

  function namespace(prefix, rule, names) {
    const members = {};
    for (const name of names) members[name] = rule(prefix + name);
    return members;
  }

  // Options: absent, or a non-array object holding only the allowed keys.
  function checkedOptions(name, options, allowed) {
    if (options === undefined) return {};
    if (!isObject(options) || ownKeys(options).some((key) => !allowed.includes(key))) {
      throw new Error(`${name} options invalid`);
    }
    return options;
  }

  function pageRequest(name, request, allowed) {
    if (!isObject(request) || !isObject(request.target) ||
        ownKeys(request).some((key) => key !== "target" && !allowed.includes(key))) {
      throw new Error(`browser.page.${name} arguments invalid`);
    }
    return request;
  }

  function frozenTarget(target) {
    return freeze(Object.assign({}, target));
  }

  function sameTab(left, right) {
    return left.browserInstanceId === right.browserInstanceId && left.connectionId === right.connectionId &&
        left.tabId === right.tabId;
  }

  function textMatcher(value) {
    if (typeof value === "string") return { kind: "string", value };
    if (value instanceof RegExp) return { kind: "regex", source: value.source, flags: value.flags };
    throw new Error("text matcher requires a string or RegExp");
  }

  function evaluationScript(script) {
    if (isNonEmptyString(script)) return script;
    if (typeof script === "function") return functionSource.call(script);
    throw new Error("evaluate requires a string or function");
  }

  function evaluationArgument(argument) {
    if (argument === undefined) return null;
    let text;
    try {
      text = encodeJSON(argument);
    } catch (_) {
      text = undefined;
    }
    if (typeof text !== "string") throw new Error("evaluate arg must be JSON-serializable");
    return decodeJSON(text);
  }

  // Plans.
  function rolePlan(role, name, exact) {
    const plan = { kind: "role", role, exact: exact === true };
    if (name !== undefined) plan.name = typeof name === "string" ? name : textMatcher(name);
    return plan;
  }

  const textPlan = (kind, text, exact) => ({ kind, matcher: textMatcher(text), exact: exact === true });

  // Locators.
  const locatorPrototype = {};

  function makeLocator(target, plan) {
    const locator = freeze(Object.create(locatorPrototype));
    locatorStates.set(locator, freeze({ target, plan: deepFreeze(plan) }));
    return locator;
  }

  function stateOf(locator, name) {
    const state = locatorStates.get(locator);
    if (state === undefined) throw new Error(`${name} requires a Locator`);
    return state;
  }

  // Another Locator of the same tab, as an argument.
  function sameTabPlan(state, other, name) {
    const otherState = locatorStates.get(other);
    if (otherState === undefined) throw new Error(`${name} requires a Locator`);
    if (!sameTab(state.target, otherState.target)) throw new Error("Locators must belong to the same tab");
    return otherState.plan;
  }

  function filterPlan(state, base, options, optionsName) {
    const checked = checkedOptions(optionsName, options, ["hasText", "hasNotText", "has", "hasNot", "visible"]);
    const plan = { kind: "filter", base };
    if (checked.hasText !== undefined) plan.hasText = textMatcher(checked.hasText);
    if (checked.hasNotText !== undefined) plan.hasNotText = textMatcher(checked.hasNotText);
    if (checked.has !== undefined) plan.has = sameTabPlan(state, checked.has, "locator.filter has");
    if (checked.hasNot !== undefined) plan.hasNot = sameTabPlan(state, checked.hasNot, "locator.filter hasNot");
    if (checked.visible !== undefined) {
      if (typeof checked.visible !== "boolean") throw new Error("locator.filter visible must be a boolean");
      plan.visible = checked.visible;
    }
    return plan;
  }

  function execute(state, operation, fields, options) {
    return call("browser.locator.execute",
                Object.assign({ target: state.target, locator: state.plan, operation }, fields, options));
  }

  function act(state, method, fields, options) {
    return call(method, Object.assign({ target: state.target, locator: state.plan }, fields, options));
  }

  function descendant(state, child) {
    return makeLocator(state.target, { kind: "descendant", base: state.plan, child });
  }

  function selectOptionDescriptor(descriptor) {
    if (typeof descriptor === "string") return { kind: "value", value: descriptor };
    if (!isObject(descriptor)) throw new Error("locator.selectOption descriptor invalid");
    const keys = ownKeys(descriptor);
    if (keys.length !== 1) throw new Error("locator.selectOption descriptor is ambiguous");
    const [key] = keys;
    const value = descriptor[key];
    if (key === "value" && typeof value === "string") return { kind: "value", value };
    if (key === "label" && typeof value === "string") return { kind: "label", label: value };
    if (key === "index" && Number.isInteger(value) && value >= 0) return { kind: "index", index: value };
    throw new Error("locator.selectOption descriptor invalid");
  }

  const timeoutOnly = ["timeoutMs"];

  function readingMethod(operation) {
    return async function (options) {
      const state = stateOf(this, `locator.${operation}`);
      return execute(state, operation, {}, checkedOptions(`locator.${operation}`, options, timeoutOnly));
    };
  }

  function plainReadingMethod(operation) {
    return async function () {
      return execute(stateOf(this, `locator.${operation}`), operation, {}, {});
    };
  }

  function evaluatingMethod(operation) {
    return async function (script, argument, options) {
      const state = stateOf(this, `locator.${operation}`);
      const fields = { script: evaluationScript(script), arg: evaluationArgument(argument) };
      return execute(state, operation, fields, checkedOptions(`locator.${operation}`, options, timeoutOnly));
    };
  }

  function actingMethod(name, method) {
    return async function (options) {
      const state = stateOf(this, `locator.${name}`);
      return act(state, method, {}, checkedOptions(`locator.${name}`, options, timeoutOnly));
    };
  }

  function typingMethod(name, method) {
    return async function (value, options) {
      const state = stateOf(this, `locator.${name}`);
      if (typeof value !== "string") throw new Error(`locator.${name} requires a string`);
      return act(state, method, { value }, checkedOptions(`locator.${name}`, options, timeoutOnly));
    };
  }

  function setChecked(locator, name, checked, options) {
    const state = stateOf(locator, `locator.${name}`);
    if (typeof checked !== "boolean") throw new Error("locator.setChecked requires a boolean");
    return act(state, "browser.locator.setChecked", { checked },
               checkedOptions(`locator.${name}`, options, ["force", "timeoutMs"]));
  }

  function textBuilder(kind, name) {
    return function (text, options) {
      const state = stateOf(this, name);
      const checked = checkedOptions(name, options, ["exact"]);
      return descendant(state, textPlan(kind, text, checked.exact));
    };
  }

  Object.assign(locatorPrototype, {
    count: plainReadingMethod("count"),
    isVisible: plainReadingMethod("isVisible"),
    isEnabled: plainReadingMethod("isEnabled"),
    allTextContents: readingMethod("allTextContents"),
    textContent: readingMethod("textContent"),
    innerText: readingMethod("innerText"),
    async readAll(relative, options) {
      const state = stateOf(this, "locator.readAll");
      const fields = {};
      if (relative !== undefined) fields.relativeLocator = sameTabPlan(state, relative, "locator.readAll");
      return execute(state, "readAll", fields, checkedOptions("locator.readAll", options, timeoutOnly));
    },
    async getAttribute(name, options) {
      const state = stateOf(this, "locator.getAttribute");
      if (!isNonEmptyString(name)) throw new Error("locator.getAttribute requires a name");
      return execute(state, "getAttribute", { name },
                     checkedOptions("locator.getAttribute", options, timeoutOnly));
    },
    async waitFor(options) {
      const state = stateOf(this, "locator.waitFor");
      const checked = checkedOptions("locator.waitFor", options, ["state", "timeoutMs"]);
      const waitState = checked.state === undefined ? "visible" : checked.state;
      if (!["attached", "detached", "visible", "hidden"].includes(waitState)) {
        throw new Error("locator.waitFor state invalid");
      }
      return execute(state, "waitFor", {}, Object.assign({}, checked, { state: waitState }));
    },
    evaluate: evaluatingMethod("evaluate"),
    evaluateAll: evaluatingMethod("evaluateAll"),
    async all() {
      const state = stateOf(this, "locator.all");
      const count = await execute(state, "count", {}, {});
      const locators = [];
      for (let index = 0; index < count; index += 1) {
        locators.push(makeLocator(state.target, { kind: "nth", base: state.plan, index }));
      }
      return locators;
    },
    click: actingMethod("click", "browser.locator.click"),
    dblclick: actingMethod("dblclick", "browser.locator.dblclick"),
    downloadMedia: actingMethod("downloadMedia", "browser.locator.downloadMedia"),
    fill: typingMethod("fill", "browser.locator.fill"),
    type: typingMethod("type", "browser.locator.type"),
    async press(key, options) {
      const state = stateOf(this, "locator.press");
      if (!isNonEmptyString(key)) throw new Error("locator.press requires a key");
      return act(state, "browser.locator.press", { key },
                 checkedOptions("locator.press", options, ["modifiers", "timeoutMs"]));
    },
    async selectOption(values, options) {
      const state = stateOf(this, "locator.selectOption");
      const list = isArray(values) ? values : [values];
      if (list.length === 0) throw new Error("locator.selectOption requires a value");
      return act(state, "browser.locator.selectOption", { options: list.map(selectOptionDescriptor) },
                 checkedOptions("locator.selectOption", options, timeoutOnly));
    },
    async setChecked(checked, options) {
      return setChecked(this, "setChecked", checked, options);
    },
    async check(options) {
      return setChecked(this, "check", true, options);
    },
    async uncheck(options) {
      return setChecked(this, "uncheck", false, options);
    },
    first() {
      const state = stateOf(this, "locator.first");
      return makeLocator(state.target, { kind: "nth", base: state.plan, index: 0 });
    },
    last() {
      const state = stateOf(this, "locator.last");
      return makeLocator(state.target, { kind: "nth", base: state.plan, index: -1 });
    },
    nth(index) {
      const state = stateOf(this, "locator.nth");
      if (!Number.isInteger(index)) throw new Error("locator.nth requires an integer");
      return makeLocator(state.target, { kind: "nth", base: state.plan, index });
    },
    locator(selector, options) {
      const state = stateOf(this, "locator.locator");
      if (!isNonEmptyString(selector)) throw new Error("locator.locator requires a selector");
      const child = { kind: "descendant", base: state.plan, child: { kind: "css", selector } };
      if (options === undefined) return makeLocator(state.target, child);
      return makeLocator(state.target, filterPlan(state, child, options, "locator.locator"));
    },
    and(other) {
      const state = stateOf(this, "locator.and");
      return makeLocator(state.target, { kind: "and", left: state.plan, right: sameTabPlan(state, other, "locator.and") });
    },
    or(other) {
      const state = stateOf(this, "locator.or");
      return makeLocator(state.target, { kind: "or", left: state.plan, right: sameTabPlan(state, other, "locator.or") });
    },
    filter(options) {
      const state = stateOf(this, "locator.filter");
      return makeLocator(state.target, filterPlan(state, state.plan, options, "locator.filter"));
    },
    getByRole(role, options) {
      const state = stateOf(this, "getByRole");
      if (!isNonEmptyString(role)) throw new Error("getByRole requires a role");
      const checked = checkedOptions("getByRole", options, ["name", "exact"]);
      return descendant(state, rolePlan(role, checked.name, checked.exact));
    },
    getByText: textBuilder("text", "getByText"),
    getByLabel: textBuilder("label", "getByLabel"),
    getByPlaceholder: textBuilder("placeholder", "getByPlaceholder"),
    getByTestId(testId) {
      const state = stateOf(this, "getByTestId");
      if (!isNonEmptyString(testId)) throw new Error("getByTestId requires a testId");
      return descendant(state, { kind: "testId", value: testId });
    },
  });
  deepFreeze(locatorPrototype);

  // Page-level builders.
  function pageLocatorBuilder(name, keys, planOf) {
    return function (request) {
      const checked = pageRequest(name, request, keys);
      return makeLocator(frozenTarget(checked.target), planOf(checked));
    };
  }

  function pageTextBuilder(name, kind) {
    return pageLocatorBuilder(name, ["text", "exact"], (request) => textPlan(kind, request.text, request.exact));
  }

  function copiedPlan(plan) {
    if (!isObject(plan)) throw new Error("locatorPlan invalid");
    let text;
    try {
      text = encodeJSON(plan);
    } catch (_) {
      throw new Error("locatorPlan invalid");
    }
    return decodeJSON(text);
  }

  // Handles.
  function noArguments(name, given) {
    if (given.length !== 0) throw new Error(`${name} accepts no arguments`);
  }

  const dialogTypes = ["alert", "confirm", "prompt", "beforeunload"];

  function dialogHandle(target, answer) {
    if (!isObject(answer) || typeof answer.dialogId !== "string" || !dialogTypes.includes(answer.type) ||
        typeof answer.message !== "string" || typeof answer.defaultValue !== "string") {
      throw new Error("browserProgram.dialogResultInvalid");
    }
    const { dialogId, type, message, defaultValue } = answer;
    let responseStarted = false;
    function respond(request) {
      if (responseStarted) throw new Error("browserProgram.dialogResponseAlreadyStarted");
      responseStarted = true;
      return call("browser.dialog.respond", Object.assign({ target, dialogId }, request));
    }
    return freeze({
      type(...given) {
        noArguments("dialog.type", given);
        return type;
      },
      message(...given) {
        noArguments("dialog.message", given);
        return message;
      },
      defaultValue(...given) {
        noArguments("dialog.defaultValue", given);
        return defaultValue;
      },
      async accept(...given) {
        if (type === "prompt" && given.length === 1 && typeof given[0] === "string") {
          return respond({ action: "accept", promptText: given[0] });
        }
        if (type === "confirm" && given.length === 0) return respond({ action: "accept" });
        throw new Error("dialog.accept unavailable for this dialog");
      },
      async dismiss(...given) {
        noArguments("dialog.dismiss", given);
        return respond({ action: "dismiss" });
      },
    });
  }

  function fileChooserHandle(target, answer) {
    if (!isObject(answer) || typeof answer.fileChooserId !== "string" || typeof answer.isMultiple !== "boolean") {
      throw new Error("browserProgram.fileChooserResultInvalid");
    }
    const request = freeze({ target, fileChooserId: answer.fileChooserId });
    const isMultiple = answer.isMultiple;
    return freeze({
      isMultiple(...given) {
        noArguments("fileChooser.isMultiple", given);
        return isMultiple;
      },
      async setFiles(...given) {
        noArguments("fileChooser.setFiles", given);
        return call("browser.fileChooser.setFiles", request);
      },
      async retainForDevelopment() {
        return call("browser.fileChooser.retainForDevelopment", request);
      },
    });
  }

  const targetOf = (request) => frozenTarget(isObject(request) ? request.target : undefined);

  const page = Object.assign(
      namespace("browser.page.", defaulted, [
        "inspect", "axState", "domState", "domClick", "domScroll", "axSelectText", "axSecondaryAction",
        "axSetValue", "axClick", "axScroll", "visibleText", "logs", "screenshot", "exportGsuite",
        "exportYouTubeTranscript", "waitFor", "waitForURL", "waitForLoadState", "navigate", "back", "forward",
        "reload", "click", "clickPoint", "doubleClickPoint", "dragPath", "move", "scrollPoint", "scroll", "press",
        "typeText", "fill", "select",
      ]),
      namespace("browser.page.", passedThrough, [
        "axCanonicalStage", "axCanonicalCommit", "axCanonicalBind", "axCanonicalScroll", "axCanonicalClick",
        "axCanonicalSetValue", "axCanonicalSelectText", "axCanonicalSecondaryAction", "axCanonicalDiscard",
        "clipboard", "paste", "axScrollPoint",
      ]),
      {
        async getJsDialog(request) {
          const answer = await defaulted("browser.page.getJsDialog")(request);
          if (answer === null) return undefined;
          return dialogHandle(targetOf(request), answer);
        },
        async waitForFileChooser(request) {
          const answer = await defaulted("browser.page.waitForFileChooser")(request);
          return fileChooserHandle(targetOf(request), answer);
        },
        async expectNavigation(action, options) {
          if (typeof action !== "function" || !isObject(options) || !isObject(options.target) ||
              ownKeys(options).some((key) => !["target", "timeoutMs", "url", "waitUntil"].includes(key))) {
            throw new Error("browser.page.expectNavigation arguments invalid");
          }
          const request = { target: options.target };
          if (options.timeoutMs !== undefined) request.timeoutMs = options.timeoutMs;
          let waiting;
          if (options.url === undefined) {
            if (options.waitUntil !== undefined) request.state = options.waitUntil;
            waiting = call("browser.page.waitForLoadState", request);
          } else {
            request.url = options.url;
            if (options.waitUntil !== undefined) request.waitUntil = options.waitUntil;
            waiting = call("browser.page.waitForURL", request);
          }
          const [, value] = await Promise.all([waiting, action()]);
          return value;
        },
        async evaluate(request, script, argument, options) {
          const checked = pageRequest("evaluate", request, []);
          const fields = {
            target: checked.target,
            operation: "pageEvaluate",
            script: evaluationScript(script),
            arg: evaluationArgument(argument),
          };
          return call("browser.locator.execute",
                      Object.assign(fields, checkedOptions("page.evaluate", options, timeoutOnly)));
        },
        locator: pageLocatorBuilder("locator", ["selector"], (request) => {
          if (!isNonEmptyString(request.selector)) throw new Error("browser.page.locator selector invalid");
          return { kind: "css", selector: request.selector };
        }),
        locatorPlan: pageLocatorBuilder("locatorPlan", ["plan"], (request) => copiedPlan(request.plan)),
        getByRole: pageLocatorBuilder("getByRole", ["role", "name", "exact"], (request) => {
          if (!isNonEmptyString(request.role)) throw new Error("browser.page.getByRole role invalid");
          return rolePlan(request.role, request.name, request.exact);
        }),
        getByText: pageTextBuilder("getByText", "text"),
        getByLabel: pageTextBuilder("getByLabel", "label"),
        getByPlaceholder: pageTextBuilder("getByPlaceholder", "placeholder"),
        getByTestId: pageLocatorBuilder("getByTestId", ["testId"], (request) => {
          if (!isNonEmptyString(request.testId)) throw new Error("browser.page.getByTestId testId invalid");
          return { kind: "testId", value: request.testId };
        }),
      });

  const browser = {
    instances: namespace("browser.instances.", withoutArguments, ["list"]),
    targetPreference: namespace("browser.targetPreference.", withoutArguments, ["get"]),
    connection: Object.assign(namespace("browser.connection.", withoutArguments, ["inspect"]),
                              namespace("browser.connection.", defaulted, ["prepare"])),
    history: defaulted("browser.history"),
    windows: namespace("browser.windows.", defaulted, ["list"]),
    tabs: namespace("browser.tabs.", defaulted, ["list", "new", "close"]),
    downloads: {
      async waitFor(request) {
        const answer = await defaulted("browser.downloads.waitFor")(request);
        const download = Object.assign({}, answer);
        download.path = async function path() {
          return isObject(answer) && isNonEmptyString(answer.filename) ? answer.filename : null;
        };
        return freeze(download);
      },
    },
    sessionGroupStorage: passedThrough("browser.sessionGroupStorage"),
    sessionGroups: passedThrough("browser.sessionGroups"),
    fileChooser: namespace("browser.fileChooser.", passedThrough, ["setDevelopmentFiles"]),
    page,
  };

  defineProperty(global, "browser", { value: deepFreeze(browser), enumerable: true, writable: false, configurable: false });
  defineProperty(global, "__corvane_talvo_is_browser_failure", {
    value: freeze(function isBrowserFailure(error) {
      return (typeof error === "object" && error !== null) && browserFailures.has(error);
    }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
  global.__corvane_talvo_program_result = undefined;
  global.__corvane_talvo_program_failure = undefined;
})(globalThis);
(async function dursaBarBrowserProgram() {
