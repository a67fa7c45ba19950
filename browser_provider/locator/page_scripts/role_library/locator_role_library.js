// The locator's role library: the ARIA role of an element (explicit, else implicit from its HTML), its
// accessible name (hidden content left out) and the role query. The page script wraps this text in a function
// scope that declares `module`; nothing here touches the page's own globals or changes the document.
// Where it differs from chromium's accessibility tree: aria-owns adds the owned elements' text to a name but
// moves nothing in roles or hidden state; closed shadow roots are not entered; an unnamed form or section (or
// an aside inside another section) has no role; a figure is named by its figcaption (the tree leaves it
// unnamed); a role a custom element sets through ElementInternals is not seen; every white space, no-break
// spaces included, collapses to one space.

// A deprecated role taken for the one that replaced it.
const roleAliases = new Map([["directory", "list"]]);

const concreteRoles = new Set([
  "alert", "alertdialog", "application", "article", "banner", "blockquote", "button", "caption", "cell", "checkbox",
  "code", "columnheader", "combobox", "complementary", "contentinfo", "definition", "deletion", "dialog",
  "document", "emphasis", "feed", "figure", "form", "generic", "grid", "gridcell", "group", "heading", "img",
  "insertion", "link", "list", "listbox", "listitem", "log", "main", "marquee", "math", "meter", "menu", "menubar",
  "menuitem", "menuitemcheckbox", "menuitemradio", "navigation", "none", "note", "option", "paragraph", "presentation",
  "progressbar", "radio", "radiogroup", "region", "row", "rowgroup", "rowheader", "scrollbar", "search", "searchbox",
  "separator", "slider", "spinbutton", "status", "strong", "subscript", "superscript", "switch", "tab", "table",
  "tablist", "tabpanel", "term", "textbox", "time", "timer", "toolbar", "tooltip", "tree", "treegrid", "treeitem",
]);

// Attributes any element may carry; one of them makes a presentational role unfit, as focusability does.
const globalAriaAttributes = [
  "aria-atomic", "aria-busy", "aria-controls", "aria-current", "aria-describedby", "aria-details", "aria-disabled",
  "aria-dropeffect", "aria-errormessage", "aria-flowto", "aria-grabbed", "aria-haspopup", "aria-invalid",
  "aria-keyshortcuts", "aria-label", "aria-labelledby", "aria-live", "aria-owns", "aria-relevant",
  "aria-roledescription",
];

const nameFromContentRoles = new Set([
  "button", "cell", "checkbox", "columnheader", "gridcell", "heading", "link", "menuitem", "menuitemcheckbox",
  "menuitemradio", "option", "radio", "row", "rowheader", "switch", "tab", "tooltip", "treeitem",
]);

// Roles whose value, not their text, stands for them inside another element's name.
const rangeRoles = new Set(["slider", "spinbutton", "scrollbar", "progressbar", "meter"]);

// Maps, not plain objects: a page may name a tag or an input type "constructor" or "toString".
const inputRoles = new Map(Object.entries({
  button: "button", image: "button", reset: "button", submit: "button", checkbox: "checkbox", radio: "radio",
  range: "slider", number: "spinbutton", search: "searchbox", email: "textbox", tel: "textbox", text: "textbox",
  url: "textbox", password: "textbox",
}));

// Inputs the roles have no word for (pickers, file choosers).
const inputTypesWithoutRole = new Set(["color", "date", "datetime-local", "file", "month", "time", "week"]);

// Elements named by a child of theirs: a fieldset by its legend, a figure by its caption.
const captionChildren = new Map([["fieldset", "legend"], ["figure", "figcaption"], ["table", "caption"],
                                 ["details", "summary"]]);

const svgNamespace = "http://www.w3.org/2000/svg";

const sectioningContent = new Set(["article", "aside", "nav", "section"]);
const sectioningAncestors = new Set([...sectioningContent, "main"]);
const sectioningRoles = new Set(["article", "complementary", "main", "navigation", "region"]);

const plainImplicitRoles = new Map(Object.entries({
  article: "article", blockquote: "blockquote", button: "button", caption: "caption",
  code: "code", datalist: "listbox", del: "deletion", details: "group", dfn: "term", dialog: "dialog",
  em: "emphasis", fieldset: "group", figure: "figure", h1: "heading", h2: "heading", h3: "heading", h4: "heading",
  h5: "heading", h6: "heading", hr: "separator", ins: "insertion", main: "main", math: "math", menu: "list",
  meter: "meter", nav: "navigation", ol: "list", optgroup: "group", option: "option", output: "status",
  p: "paragraph", progress: "progressbar", s: "deletion", search: "search", strong: "strong", sub: "subscript",
  sup: "superscript",
  table: "table", tbody: "rowgroup", tfoot: "rowgroup", thead: "rowgroup", textarea: "textbox", time: "time",
  tr: "row", ul: "list", dd: "definition", dt: "term", address: "group", hgroup: "group",
}));

// Whose presentational role passes to the elements it requires (a list's items, a table's parts).
const requiredOwnedBy = new Map(Object.entries({
  li: ["ul", "ol", "menu"], tr: ["table"], tbody: ["table"], thead: ["table"], tfoot: ["table"], td: ["table"],
  th: ["table"], caption: ["table"], dt: ["dl"], dd: ["dl"],
}));

function normalizeWhiteSpace(text) {
  return String(text ?? "").replace(/\s+/g, " ").trim();
}

function tagOf(element) {
  return element.localName;
}

// The element's parent in the rendered (flat) tree: a slotted node's slot, a shadow root's host.
function flatParent(element) {
  if (element.assignedSlot) return element.assignedSlot;
  if (element.parentElement) return element.parentElement;
  const parent = element.parentNode;
  if (parent && parent.nodeType === 11 && parent.host) return parent.host;
  return null;
}

// Per-call state: each element's role and hidden state, worked out once.
class Computation {
  constructor() {
    this.roles = new Map();
    this.hidden = new Map();
    this.ariaHiddenState = new Map();
    this.trees = new Map();
  }

  // What one tree (a document or shadow root) holds that is costly to look for element by element.
  tree(root) {
    let facts = this.trees.get(root);
    if (facts === undefined) {
      const search = typeof root.querySelector === "function";
      facts = {
        ariaHidden: search && root.querySelector('[aria-hidden="true"]') !== null,
        labels: search && root.querySelector("label") !== null,
      };
      this.trees.set(root, facts);
    }
    return facts;
  }

  // The label elements of a labelable element; only its own tree can hold them.
  labelsOf(element) {
    if (!this.tree(element.getRootNode()).labels || !element.labels) return [];
    return Array.from(element.labels);
  }

  role(element) {
    let role = this.roles.get(element);
    if (role === undefined) {
      role = this.computeRole(element);
      this.roles.set(element, role);
    }
    return role;
  }

  // Whether an element met once in a walk has the role `wanted`; the role is kept only for those, which the
  // walk goes on to name.
  hasRole(element, wanted) {
    const known = this.roles.get(element);
    if (known !== undefined) return known === wanted;
    const role = this.computeRole(element);
    if (role !== wanted) return false;
    this.roles.set(element, role);
    return true;
  }

  computeRole(element) {
    const explicit = this.explicitRole(element);
    if (explicit) return explicit;
    return this.implicitRole(element);
  }

  // The first listed concrete role; none/presentation only where nothing makes the element interactive.
  explicitRole(element) {
    const value = element.getAttribute("role");
    if (!value) return "";
    for (const written of value.trim().toLowerCase().split(/\s+/)) {
      const token = roleAliases.get(written) ?? written;
      if (!concreteRoles.has(token)) continue;
      if ((token === "none" || token === "presentation") && this.presentationConflicts(element)) continue;
      return token;
    }
    return "";
  }

  presentationConflicts(element) {
    return isFocusable(element) || globalAriaAttributes.some((attribute) => element.hasAttribute(attribute));
  }

  implicitRole(element) {
    const tag = tagOf(element);
    const owners = requiredOwnedBy.get(tag);
    if (owners && this.ownerIsPresentational(element, owners)) return "none";
    const rule = implicitRoleRules.get(tag);
    if (rule === undefined) return "";
    return rule.pick === null ? rule.roles[0] : rule.pick(this, element);
  }

  imageRole(element) {
    if (element.getAttribute("alt") === "" && !element.hasAttribute("title") && !hasOwnName(element) &&
        !isFocusable(element)) {
      return "presentation";
    }
    return "img";
  }

  inputRole(element) {
    const type = (element.getAttribute("type") || "text").toLowerCase();
    const listed = element.hasAttribute("list");
    if (listed && ["text", "search", "email", "tel", "url"].includes(type)) return "combobox";
    if (type === "hidden") return "";
    return inputRoles.get(type) ?? (inputTypesWithoutRole.has(type) ? "" : "textbox");
  }

  // Inside another section an aside is a landmark only when it is named.
  asideRole(element) {
    for (let parent = flatParent(element); parent; parent = flatParent(parent)) {
      if (sectioningContent.has(tagOf(parent))) return hasOwnName(element) ? "complementary" : "";
    }
    return "complementary";
  }

  insideSectioning(element) {
    for (let parent = flatParent(element); parent; parent = flatParent(parent)) {
      if (sectioningAncestors.has(tagOf(parent)) || sectioningRoles.has(this.explicitRole(parent))) return true;
    }
    return false;
  }

  ownerIsPresentational(element, owners) {
    for (let parent = element.parentElement; parent; parent = parent.parentElement) {
      if (owners.includes(tagOf(parent))) {
        const role = this.role(parent);
        return role === "none" || role === "presentation";
      }
    }
    return false;
  }

  tableRole(element) {
    const table = element.closest("table");
    return table ? this.role(table) : "";
  }

  cellRole(element) {
    const tableRole = this.tableRole(element);
    if (tableRole === "grid" || tableRole === "treegrid") return "gridcell";
    return tableRole === "table" ? "cell" : "";
  }

  headerCellRole(element) {
    const tableRole = this.tableRole(element);
    if (tableRole !== "table" && tableRole !== "grid" && tableRole !== "treegrid") return "";
    const scope = (element.getAttribute("scope") || "").toLowerCase();
    if (scope === "row" || scope === "rowgroup") return "rowheader";
    if (scope === "col" || scope === "colgroup") return "columnheader";
    // A header among data cells of its row heads that row; a row of headers heads the columns.
    const row = element.parentElement;
    const dataCellsInRow = row ? Array.from(row.children).some((cell) => tagOf(cell) === "td") : false;
    return dataCellsInRow ? "rowheader" : "columnheader";
  }

  // Left out of the accessibility tree: aria-hidden on it or an ancestor, no box (display none on it or an
  // ancestor, a closed details' content, light children no slot shows), or invisible itself.
  isHidden(element) {
    let hidden = this.hidden.get(element);
    if (hidden === undefined) {
      hidden = this.ariaHidden(element) || !isShown(element);
      this.hidden.set(element, hidden);
    }
    return hidden;
  }

  // Walks up the flat tree without recursion (a page may nest deeper than the stack goes), keeping every
  // answer on the way.
  ariaHidden(element) {
    const unknown = [];
    let hidden = false;
    for (let current = element; current; ) {
      const known = this.ariaHiddenState.get(current);
      if (known !== undefined) {
        hidden = known;
        break;
      }
      unknown.push(current);
      if (current.getAttribute("aria-hidden") === "true") {
        hidden = true;
        break;
      }
      const root = current.getRootNode();
      // Nothing of its tree is aria-hidden: only the host of a shadow tree can hide it.
      current = !current.assignedSlot && !this.tree(root).ariaHidden ? root.host ?? null : flatParent(current);
    }
    // Every element the walk passed shares the answer of where it stopped.
    for (const visited of unknown) this.ariaHiddenState.set(visited, hidden);
    return hidden;
  }
}

// Each tag's implicit role: the roles it may take and, where that depends on more than the tag, how it picks
// one. The role query reads the same table to let the browser select the candidates of a role.
const implicitRoleRules = new Map([
  ...Array.from(plainImplicitRoles, ([tag, role]) => [tag, { roles: [role], pick: null }]),
  ["a", { roles: ["link"], pick: (computation, element) => (element.hasAttribute("href") ? "link" : "") }],
  ["area", { roles: ["link"], pick: (computation, element) => (element.hasAttribute("href") ? "link" : "") }],
  ["img", { roles: ["img", "presentation"], pick: (computation, element) => computation.imageRole(element) }],
  ["input", { roles: [...new Set([...inputRoles.values(), "combobox"])],
              pick: (computation, element) => computation.inputRole(element) }],
  ["select", { roles: ["combobox", "listbox"],
               pick: (computation, element) => (element.multiple || element.size > 1 ? "listbox" : "combobox") }],
  ["aside", { roles: ["complementary"], pick: (computation, element) => computation.asideRole(element) }],
  ["header", { roles: ["banner"],
               pick: (computation, element) => (computation.insideSectioning(element) ? "" : "banner") }],
  ["footer", { roles: ["contentinfo"],
               pick: (computation, element) => (computation.insideSectioning(element) ? "" : "contentinfo") }],
  ["section", { roles: ["region"], pick: (computation, element) => (hasOwnName(element) ? "region" : "") }],
  ["form", { roles: ["form"], pick: (computation, element) => (hasOwnName(element) ? "form" : "") }],
  ["li", { roles: ["listitem"], pick: null }],
  ["td", { roles: ["cell", "gridcell"], pick: (computation, element) => computation.cellRole(element) }],
  ["th", { roles: ["rowheader", "columnheader"], pick: (computation, element) => computation.headerCellRole(element) }],
  ["svg", { roles: ["img"], pick: (computation, element) => (element.namespaceURI === svgNamespace ? "img" : "") }],
]);

// The elements that may have `role`: any with a role attribute, and those whose tag can give it.
function candidateSelector(role) {
  if (role === "") return "*";
  const tags = ["[role]"];
  for (const [tag, rule] of implicitRoleRules) {
    if (rule.roles.includes(role)) tags.push(tag);
  }
  if (role === "none") tags.push(...requiredOwnedBy.keys());
  return tags.join(",");
}

// Visible itself and rendered.
function isShown(element) {
  const style = getComputedStyle(element);
  const visibility = style.visibility;
  return visibility !== "hidden" && visibility !== "collapse" && hasBox(element, style.display);
}

// Whether the element is rendered. Elements without a box of their own still show: display:contents ones
// through their content, a closed select's options through the select.
function hasBox(element, display) {
  const tag = tagOf(element);
  if (tag === "option" || tag === "optgroup") {
    const select = element.closest("select");
    if (select) return hasBox(select, getComputedStyle(select).display);
  }
  if (display === "contents") {
    const parent = flatParent(element);
    return parent === null || hasBox(parent, getComputedStyle(parent).display);
  }
  return element.checkVisibility();
}

function isFocusable(element) {
  if (element.hasAttribute("tabindex")) return true;
  if (element.isContentEditable) return true;
  const tag = tagOf(element);
  if ((tag === "a" || tag === "area") && element.hasAttribute("href")) return true;
  if (["button", "input", "select", "textarea"].includes(tag)) return !element.disabled;
  return false;
}

// A name given by attributes alone, as landmarks that count only when named need.
function hasOwnName(element) {
  const label = element.getAttribute("aria-label");
  if (label && label.trim()) return true;
  const labelledBy = element.getAttribute("aria-labelledby");
  if (labelledBy) {
    const root = element.getRootNode();
    const lookup = root.getElementById ? root : element.ownerDocument;
    if (labelledBy.trim().split(/\s+/).some((id) => lookup.getElementById(id))) return true;
  }
  const title = element.getAttribute("title");
  return Boolean(title && title.trim());
}

function elementsReferencedBy(element, attribute) {
  const value = element.getAttribute(attribute);
  if (!value || !value.trim()) return [];
  const root = element.getRootNode();
  const lookup = root.getElementById ? root : element.ownerDocument;
  return value.trim().split(/\s+/).map((id) => lookup.getElementById(id)).filter((found) => found);
}

// The text a CSS `content` value puts before or after an element; images and counters bring nothing.
function generatedText(element, pseudo) {
  const style = getComputedStyle(element, pseudo);
  const content = style.content;
  if (!content || content === "none" || content === "normal" || style.display === "none") return "";
  const tokens = [];
  const pattern = /"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|attr\(\s*([^\s)]+)\s*\)|(\/)/g;
  let alternative = null;
  for (let match = pattern.exec(content); match; match = pattern.exec(content)) {
    if (match[4]) {
      alternative = [];
      continue;
    }
    const text = match[3] !== undefined ? element.getAttribute(match[3]) || "" : unescapeCss(match[1] ?? match[2]);
    (alternative ?? tokens).push(text);
  }
  // An alternative text stands apart from the element's words, as an image's would.
  const text = (alternative ?? tokens).join("");
  return style.display === "inline" && !alternative ? text : ` ${text} `;
}

function unescapeCss(text) {
  return text.replace(/\\([0-9a-fA-F]{1,6}\s?|.)/g, (all, escaped) => {
    const hex = escaped.trim();
    return /^[0-9a-fA-F]+$/.test(hex) ? String.fromCodePoint(parseInt(hex, 16)) : escaped;
  });
}

// Calls `visit` with each node rendered as an element's content: its shadow tree's, a slot's assigned nodes
// or its fallback, else its children.
function forEachRenderedChild(element, visit) {
  if (tagOf(element) === "slot") {
    const assigned = element.assignedNodes();
    if (assigned.length) {
      assigned.forEach(visit);
      return;
    }
  }
  const parent = element.shadowRoot ?? element;
  for (let child = parent.firstChild; child; child = child.nextSibling) visit(child);
}

function isInline(element) {
  const display = getComputedStyle(element).display;
  return display === "inline" || display === "contents";
}

class NameComputation {
  constructor(computation) {
    this.computation = computation;
  }

  // The name of `root`, whitespace-normalised. A hidden root still has the names of its own content.
  nameOf(root) {
    const includeHidden = this.computation.isHidden(root);
    return normalizeWhiteSpace(this.alternative(root, { visited: new Set(), includeHidden, root,
                                                        labelledBy: false, recursion: false }));
  }

  alternative(element, context) {
    if (context.visited.has(element)) return "";
    context.visited.add(element);
    if (!context.includeHidden && this.computation.isHidden(element)) return "";
    if (!context.labelledBy) {
      const referenced = elementsReferencedBy(element, "aria-labelledby");
      if (referenced.length) {
        return referenced.map((target) => this.alternative(target, {
          visited: new Set(), root: target, labelledBy: true, recursion: true,
          includeHidden: context.includeHidden || this.computation.isHidden(target),
        })).join(" ");
      }
    }
    const role = this.computation.role(element);
    const embedded = context.recursion && element !== context.root && this.embeddedControlValue(element, role);
    if (embedded !== false && embedded !== null && embedded !== undefined) return embedded;
    const label = element.getAttribute("aria-label");
    if (label && label.trim()) return label;
    if (role !== "none" && role !== "presentation") {
      const native = this.hostLanguageName(element, role, context);
      if (native.trim()) return native;
    }
    if (context.recursion || nameFromContentRoles.has(role)) {
      const content = this.contentText(element, context);
      if (content.trim()) return content;
    }
    return this.tooltip(element, role);
  }

  // Inside another element's name a control stands for its value; `false` when `element` is no control.
  embeddedControlValue(element, role) {
    const tag = tagOf(element);
    if (role === "textbox" || role === "searchbox") {
      if (tag === "input" || tag === "textarea") return element.value;
      return element.textContent;
    }
    if (role === "combobox" || role === "listbox") {
      if (tag === "select") {
        return Array.from(element.selectedOptions).map((option) => normalizeWhiteSpace(option.text)).join(" ");
      }
      if (tag === "input") return element.value;
      const selected = Array.from(element.querySelectorAll('[role="option"][aria-selected="true"]'));
      return selected.map((option) => this.nameOf(option)).join(" ");
    }
    if (rangeRoles.has(role)) {
      const text = element.getAttribute("aria-valuetext");
      if (text && text.trim()) return text;
      const now = element.getAttribute("aria-valuenow");
      if (now && now.trim()) return now;
      if (tag === "input" || tag === "progress" || tag === "meter") return String(element.value);
      return "";
    }
    return false;
  }

  hostLanguageName(element, role, context) {
    const tag = tagOf(element);
    if (tag === "input") return this.inputName(element, context);
    if (["button", "meter", "output", "progress", "select", "textarea"].includes(tag)) {
      return this.labelsText(element, context);
    }
    if (tag === "img" || tag === "area") return element.getAttribute("alt") ?? "";
    if (tag === "optgroup" || (tag === "option" && element.hasAttribute("label"))) {
      return element.getAttribute("label") ?? "";
    }
    const child = captionChildren.get(tag);
    if (child) {
      const found = Array.from(element.children).find((candidate) => tagOf(candidate) === child);
      return found ? this.contentOf(found, context) : "";
    }
    if (element.namespaceURI === svgNamespace) {
      const title = Array.from(element.children).find((candidate) => tagOf(candidate) === "title");
      return title ? title.textContent : "";
    }
    return "";
  }

  inputName(element, context) {
    const type = (element.getAttribute("type") || "text").toLowerCase();
    if (type === "hidden") return "";
    const labels = this.labelsText(element, context);
    if (labels.trim()) return labels;
    if (type === "submit" || type === "reset" || type === "button") {
      if (element.hasAttribute("value")) return element.getAttribute("value");
      return type === "submit" ? "Submit" : type === "reset" ? "Reset" : "";
    }
    if (type === "image") {
      const alt = element.getAttribute("alt");
      if (alt && alt.trim()) return alt;
      const value = element.getAttribute("value");
      if (value && value.trim()) return value;
      const title = element.getAttribute("title");
      return title && title.trim() ? title : "Submit";
    }
    return "";
  }

  labelsText(element, context) {
    return this.computation.labelsOf(element).map((label) => this.contentOf(label, context)).join(" ");
  }

  // A labelling element's text: its content, as part of another's name.
  contentOf(element, context) {
    if (!context.includeHidden && this.computation.isHidden(element)) return "";
    return this.contentText(element, { ...context, recursion: true });
  }

  contentText(element, context) {
    let text = generatedText(element, "::before");
    const childContext = context.recursion ? context : { ...context, recursion: true };
    forEachRenderedChild(element, (child) => {
      if (child.nodeType === 3) {
        text += child.data;
      } else if (child.nodeType === 1) {
        const childText = this.alternative(child, childContext);
        text += tagOf(child) === "br" ? " " : isInline(child) ? childText : ` ${childText} `;
      }
    });
    // Owned elements count as children, after the element's own.
    for (const owned of elementsReferencedBy(element, "aria-owns")) {
      text += ` ${this.alternative(owned, childContext)} `;
    }
    return text + generatedText(element, "::after");
  }

  tooltip(element, role) {
    const title = element.getAttribute("title");
    if (title && title.trim()) return title;
    if (role === "textbox" || role === "searchbox" || role === "combobox") {
      const placeholder = element.getAttribute("placeholder") ?? element.getAttribute("aria-placeholder");
      if (placeholder && placeholder.trim()) return placeholder;
    }
    return "";
  }
}

// "role" or "role[name=<condition>]": a JSON string literal followed by "s" (exact) or "i" (contained,
// any case), or /source/flags. A regular expression may hold "/" and "]", so the condition is read from the end.
function parseSelector(selector) {
  const text = String(selector);
  const open = text.indexOf("[");
  if (open < 0) return { role: text.trim(), matches: null };
  const role = text.slice(0, open).trim();
  const prefix = "[name=";
  if (!text.startsWith(prefix, open) || !text.endsWith("]")) {
    throw new Error(`role selector unavailable: ${text}`);
  }
  const condition = text.slice(open + prefix.length, -1);
  if (condition.startsWith("/")) {
    const flags = /[dgimsuvy]*$/.exec(condition)[0];
    const body = condition.slice(0, condition.length - flags.length);
    if (body.length < 2 || !body.endsWith("/")) throw new Error(`role selector unavailable: ${text}`);
    const expression = new RegExp(body.slice(1, -1), flags);
    return { role, matches: (name) => { expression.lastIndex = 0; return expression.test(name); } };
  }
  const mode = condition.slice(-1);
  let value;
  try {
    value = JSON.parse(condition.slice(0, -1));
  } catch (error) {
    throw new Error(`role selector unavailable: ${text}`);
  }
  if (typeof value !== "string" || (mode !== "s" && mode !== "i")) {
    throw new Error(`role selector unavailable: ${text}`);
  }
  const wanted = normalizeWhiteSpace(value);
  if (mode === "s") return { role, matches: (name) => name === wanted };
  const lowered = wanted.toLowerCase();
  return { role, matches: (name) => name.toLowerCase().includes(lowered) };
}

function role(element) {
  if (!element || element.nodeType !== 1) return "";
  return new Computation().role(element);
}

function name(element) {
  if (!element || element.nodeType !== 1) return "";
  return new NameComputation(new Computation()).nameOf(element);
}

// The matches of one tree in document order, then those of each open shadow root met in it, each searched
// the same way. The browser selects the candidates of the role; each candidate's role is worked out once, and
// hidden state and names only for those of the role.
function queryAll(scope, selector) {
  const { role: wanted, matches } = parseSelector(selector);
  const computation = new Computation();
  const names = new NameComputation(computation);
  const found = [];
  const candidates = candidateSelector(wanted);
  const searchTree = (root) => {
    const shadowRoots = [];
    if (root.nodeType === 1 && root.shadowRoot) shadowRoots.push(root.shadowRoot);
    const elements = root.querySelectorAll("*");
    for (let index = 0; index < elements.length; index += 1) {
      const shadowRoot = elements[index].shadowRoot;
      if (shadowRoot) shadowRoots.push(shadowRoot);
    }
    const candidateElements = root.querySelectorAll(candidates);
    for (let index = 0; index < candidateElements.length; index += 1) {
      const element = candidateElements[index];
      if (!computation.hasRole(element, wanted) || computation.isHidden(element)) continue;
      if (matches && !matches(names.nameOf(element))) continue;
      found.push(element);
    }
    for (const shadowRoot of shadowRoots) searchTree(shadowRoot);
  };
  if (scope && typeof scope.querySelectorAll === "function") searchTree(scope);
  return found;
}

// The rendering checks above (checkVisibility, a closed select's options) are Chromium's; a page script that
// names another browser fails at once instead of getting answers written for another engine.
function setBrowserWorkarounds(browserName) {
  if (browserName !== "chromium") throw new Error(`role library has no workarounds for ${browserName}`);
}

module.exports = { role, name, queryAll, setBrowserWorkarounds };
