// The locator page script: finds the elements of a plan in this frame's document and performs one
// operation on them. Runs in the locator's isolated world; the program fills in the request's values
// as JSON before it is sent, so nothing here is page-controlled code.
(async () => {
  const roleServices = __ROLE_REQUIRED__ ? (() => { const module = {};
__ROLE_LIBRARY__
; module.exports.setBrowserWorkarounds("chromium"); const s = module.exports; return { role: s.role, name: s.name, queryAll: s.queryAll }; })() : null;
  const plan = __PLAN__;
  const relativePlan = __RELATIVE_PLAN__;
  const state = __STATE__;
  const argument = __ARGUMENT__;
  const attributeName = __NAME__;
  const userScript = __SCRIPT__;
  const operation = __OPERATION__;

  const fail = (message) => { throw new Error(message); };
  const normalize = (value) => String(value ?? "").replace(/\s+/g, " ").trim();

  const isVisible = (element) => {
    if (!element.isConnected) return false;
    const style = getComputedStyle(element);
    if (style.display === "none" || style.visibility === "hidden" || style.visibility === "collapse") return false;
    return Array.from(element.getClientRects()).some((rect) => rect.width > 0 && rect.height > 0);
  };

  const labelable = (element) => {
    const name = element.localName;
    if (["button", "meter", "output", "progress", "select", "textarea"].includes(name)) return true;
    return name === "input" && (element.getAttribute("type") ?? "text").toLowerCase() !== "hidden";
  };

  const labelTexts = (element) => {
    const ids = normalize(element.getAttribute("aria-labelledby")).split(" ");
    const referenced = ids.map((id) => (id ? document.getElementById(id) : null)).filter((found) => found);
    if (referenced.length > 0) return referenced.map((found) => normalize(found.textContent));
    const ariaLabel = element.getAttribute("aria-label");
    if (normalize(ariaLabel) !== "") return [ariaLabel];
    if (labelable(element)) return Array.from(element.labels ?? []).map((label) => normalize(label.textContent));
    return [];
  };

  const matches = (value, matcher, exact) => {
    const candidate = normalize(value);
    const form = typeof matcher === "string" ? { kind: "string", value: matcher } : matcher;
    if (form.kind === "regex") {
      const expression = new RegExp(form.source, form.flags);
      expression.lastIndex = 0;
      return expression.test(candidate);
    }
    const wanted = normalize(form.value);
    if (exact) return candidate === wanted;
    return candidate.toLocaleLowerCase().includes(wanted.toLocaleLowerCase());
  };

  const descendants = (scope) => {
    const searchable = scope instanceof Document || scope instanceof Element || scope instanceof DocumentFragment;
    return searchable ? Array.from(scope.querySelectorAll("*")) : [];
  };

  const unique = (elements) => Array.from(new Set(elements));

  const encodedName = (name, exact) => {
    if (typeof name === "string") return JSON.stringify(name) + (exact ? "s" : "i");
    if (name.kind === "regex") return "/" + name.source + "/" + name.flags;
    return JSON.stringify(name.value) + (exact ? "s" : "i");
  };

  const roleSelector = (node) => {
    if (!("name" in node)) return node.role;
    return node.role + "[name=" + encodedName(node.name, node.exact === true) + "]";
  };

  const query = (node, scope) => {
    const exact = node.exact === true;
    switch (node.kind) {
      case "css":
        return Array.from(scope.querySelectorAll(node.selector));
      case "role":
        if (roleServices === null) fail("locator kind unavailable");
        return Array.from(roleServices.queryAll(scope, roleSelector(node)));
      case "text": {
        const found = (element) => matches(element.textContent, node.matcher, exact);
        return descendants(scope).filter((element) => found(element) && !Array.from(element.children).some(found));
      }
      case "label":
        return descendants(scope).filter((element) => labelTexts(element).some((text) => matches(text, node.matcher, exact)));
      case "placeholder":
        return descendants(scope).filter((element) => matches(element.getAttribute("placeholder") ?? "", node.matcher, exact));
      case "testId":
        return descendants(scope).filter((element) => element.getAttribute("data-testid") === node.value);
      case "descendant":
        return unique(query(node.base, scope).flatMap((element) => query(node.child, element)));
      case "filter":
        return query(node.base, scope).filter((element) =>
          (node.hasText === undefined || matches(element.textContent, node.hasText, false)) &&
          (node.hasNotText === undefined || !matches(element.textContent, node.hasNotText, false)) &&
          (node.has === undefined || query(node.has, element).length > 0) &&
          (node.hasNot === undefined || query(node.hasNot, element).length === 0) &&
          (node.visible === undefined || isVisible(element) === node.visible));
      case "and": {
        // The right side always looks at the whole document; only the left side is held to the scope.
        const right = new Set(query(node.right, document));
        return query(node.left, scope).filter((element) => right.has(element));
      }
      case "or":
        return unique([...query(node.left, scope), ...query(node.right, scope)]);
      case "nth": {
        const all = query(node.base, scope);
        const index = node.index < 0 ? all.length + node.index : node.index;
        return index >= 0 && index < all.length ? [all[index]] : [];
      }
      default:
        return fail("locator kind unavailable");
    }
  };

  const credentialPattern =
    /user[-_ ]?name|e[-_ ]?mail|one[-_ ]?time[-_ ]?code|password|passcode|passwd|\botp\b|\b(?:2fa|mfa)\b|phone|mobile|\btel\b/i;
  const credentialAttributes = ["type", "autocomplete", "id", "name", "placeholder", "aria-label", "title"];
  const isProtectedCredential = (element) => {
    if (element.localName !== "input") return false;
    if ((element.getAttribute("type") ?? "").toLowerCase() === "hidden") return true;
    return credentialPattern.test(credentialAttributes.map((name) => element.getAttribute(name) ?? "").join(" "));
  };

  const record = (element) => {
    const hidesValue = isProtectedCredential(element);
    const attributes = {};
    for (const attribute of Array.from(element.attributes)) {
      if (hidesValue && attribute.name.toLowerCase() === "value") continue;
      attributes[attribute.name] = attribute.value;
    }
    const innerText = typeof element.innerText === "string" ? element.innerText : "";
    return { attributes, inner_text: innerText, text_content: element.textContent };
  };

  const pathOf = (element) => {
    const steps = [];
    for (let node = element; node; node = node.parentElement) {
      let position = 1;
      for (let sibling = node.previousElementSibling; sibling; sibling = sibling.previousElementSibling) {
        if (sibling.tagName === node.tagName) position += 1;
      }
      steps.unshift(node.tagName.toLowerCase() + ":nth-of-type(" + position + ")");
    }
    return steps.join(" > ");
  };

  const userFunction = () => (0, eval)("(" + userScript + ")");

  const strict = (elements) => {
    if (elements.length > 1) fail("strict locator resolved to " + elements.length + " elements");
    return elements[0];
  };

  const operations = {
    count: (elements) => elements.length,
    readAll: (elements) =>
      relativePlan === null
        ? elements.map(record)
        : elements.map((element) => query(relativePlan, element).map(record)),
    allTextContents: (elements) => elements.map((element) => element.textContent ?? ""),
    textContent: (elements) => strict(elements)?.textContent ?? null,
    innerText: (elements) => strict(elements)?.innerText ?? null,
    getAttribute: (elements) => strict(elements)?.getAttribute(attributeName) ?? null,
    isVisible: (elements) => {
      const element = strict(elements);
      return element === undefined ? false : isVisible(element);
    },
    isEnabled: (elements) => {
      const element = strict(elements);
      if (element === undefined) return false;
      return !element.disabled && element.getAttribute("aria-disabled") !== "true";
    },
    waitFor: (elements) => {
      const element = strict(elements);
      switch (state) {
        case "attached": return element !== undefined;
        case "detached": return element === undefined;
        case "visible": return element !== undefined && isVisible(element);
        case "hidden": return element === undefined || !isVisible(element);
        default: return fail("locator wait state unavailable");
      }
    },
    resolve: (elements) => {
      const element = strict(elements);
      if (element === undefined) return null;
      const role = roleServices.role(element) ?? "";
      const found = { selector: pathOf(element), role, name: roleServices.name(element) };
      // The engine takes the element itself from the answer as a remote object, so it names exactly this
      // element, shadow trees included; not enumerable, it stays out of an answer by value.
      Object.defineProperty(found, "element", { value: element });
      return found;
    },
    evaluate: async (elements) => {
      if (elements.length !== 1) fail("strict locator resolved to " + elements.length + " elements");
      return await userFunction()(elements[0], argument);
    },
    evaluateAll: async (elements) => await userFunction()(elements, argument),
  };

  if (operation === "pageEvaluate") return await userFunction()(argument);
  if (!Object.hasOwn(operations, operation)) fail("locator operation unavailable");
  return await operations[operation](query(plan, document));
})()
