#include "browser_provider/mcp/browser_program_run_browser_tool.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kCodeDescription =
    "Async function body. Use top-level await and a top-level return to produce the final JSON value; do not wrap "
    "the body in an async IIFE or another function.";

// One paragraph, its points in the order a model reader needs them: connection preparation, the API,
// target choice, per-call rules, program shape, what is absent.
constexpr std::string_view kDescription =
    "Browser webpage JavaScript. "
    "Connection preparation never installs, reinstalls, uninstalls or enables extensions, never edits protected "
    "Chrome preferences and never widens permissions. A plain `await browser.connection.prepare()` prepares or "
    "updates the application-owned native-messaging registration and observes the exact target connection; "
    "`browser.connection.prepare({ userInteraction: true })` also gives the user guidance, and only the user's own "
    "install or update choice opens the Chrome Web Store; installing or enabling the extension needs the user's "
    "confirmation in Chrome. The worker's connection calls are `browser.connection.inspect()`, "
    "`browser.connection.prepare()` and `browser.connection.prepare({ userInteraction: true })`. "
    "Discovery and inspection results are evidence, not connection controllers. "
    "The native desktop calls (computer and cua) are unavailable here; use `corvane_talvo_desktop.js` for them. "
    "Runs JavaScript against the closed Corvane Talvo Browser Client API. "
    "Signatures: `browser.connection.inspect()`; `browser.connection.prepare({ userInteraction? })`; "
    "`browser.instances.list()`; `browser.targetPreference.get()`; `browser.history({ browserInstanceId, "
    "connectionId, queries?, limit?, from?, to? })`; `browser.windows.list({ browserInstanceId, connectionId })`; "
    "`browser.tabs.list({ browserInstanceId, connectionId, windowId? })`; `browser.tabs.new({ browserInstanceId, "
    "connectionId, windowId })`; `browser.tabs.close({ browserInstanceId, connectionId, tabId })`; "
    "`browser.page.waitForFileChooser({ target, timeoutMs? })`; `browser.page.getJsDialog({ target })`; "
    "`browser.downloads.waitFor({ target, timeoutMs? })`; `browser.page.inspect({ target, disableDiffing? })`; "
    "`browser.page.visibleText({ target })`; `browser.page.logs({ target, filter?, levels?, limit? })`; "
    "`browser.page.screenshot({ target })`; `browser.page.waitFor({ target, condition, timeoutMs? })`; "
    "`browser.page.waitForURL({ target, url, waitUntil?, timeoutMs? })`; "
    "`browser.page.waitForLoadState({ target, state?, timeoutMs? })`; "
    "`browser.page.expectNavigation(action, { target, url?, waitUntil?, timeoutMs? })`; "
    "`browser.page.navigate({ target, url })`; `browser.page.back({ target })`; `browser.page.forward({ target })`; "
    "`browser.page.reload({ target })`; `browser.page.click({ target, snapshotId, elementRef })`; "
    "`browser.page.scroll({ target, scrollTarget, direction, pages? })`; "
    "`browser.page.clickPoint({ target, x, y, button?, modifiers? })`; "
    "`browser.page.doubleClickPoint({ target, x, y, modifiers? })`; "
    "`browser.page.dragPath({ target, path, modifiers? })`; `browser.page.move({ target, x, y })`; "
    "`browser.page.scrollPoint({ target, x, y, scrollX, scrollY })`; "
    "`browser.page.press({ target, pressTarget, key, modifiers? })`; `browser.page.typeText({ target, text })`; "
    "`browser.page.fill({ target, snapshotId, elementRef, value })`; "
    "`browser.page.select({ target, snapshotId, elementRef, options })`; the locator builders "
    "`browser.page.locator({ target, selector })`, `browser.page.getByRole({ target, role, name?, exact? })`, "
    "`browser.page.getByText({ target, text, exact? })`, `browser.page.getByLabel({ target, text, exact? })`, "
    "`browser.page.getByPlaceholder({ target, text, exact? })` and `browser.page.getByTestId({ target, testId })`, "
    "whose locators compose with `locator`, `getByRole`, `getByText`, `first`, `last` and `nth`, read with "
    "`count`, `textContent`, `innerText`, `getAttribute`, `isVisible` and `isEnabled`, and act with `click`, "
    "`fill`, `type`, `press`, `selectOption` and `setChecked`; and `browser.page.evaluate({ target }, "
    "functionOrString, argument?, { timeoutMs? })`. Page calls take one request object whose `target` is the "
    "target object `{ browserInstanceId, connectionId, tabId }`, exactly these three keys. "
    "The point calls (clickPoint, doubleClickPoint, dragPath, move, scrollPoint) act in the background without "
    "activating Chrome. "
    "Target choice: `browser.targetPreference.get()` is read-only, takes no arguments and yields a preference only "
    "when the turn came from a live companion attached to a uniquely mapped Chrome window. "
    "The preference is evidence, not a target capability or default enforced by the Provider. "
    "An explicit user target overrides it. For a request about the current page use all four identifiers of a "
    "successful preference together (browserInstanceId, connectionId, windowId, tabId); when the preference is "
    "unavailable or ambiguous, end the program and return that evidence for a model decision. A request that names "
    "another site inventories the tabs with `browser.tabs.list` and picks a matching tab, or opens a new tab with "
    "`browser.tabs.new` and navigates it, instead of asking the user. "
    "Per-call rules: `browser.tabs.new` opens exactly one active, unpinned about:blank tab and never navigates; "
    "`browser.tabs.close` sends one close and verifies that the tab is gone. `browser.downloads.waitFor` is armed "
    "before the action that triggers the download, defaults to 3000 ms, and accepts at most 120000 ms. "
    "Only one waiter may be pending per browser connection. JavaScript dialogs are read through a persistent "
    "observer with `browser.page.getJsDialog` and answered once with the dialog object's respond method. "
    "Dialog IDs never survive a Tool Call. `browser.page.logs` retains the newest 500 entries, defaults to the "
    "newest 100 matching entries. The file chooser is armed with `browser.page.waitForFileChooser` before the "
    "action that opens it and waits at most 3000 ms; its file pick goes through the native file picker, where the "
    "user chooses the files. Decline and cancel end the whole run_browser Tool Call and cannot be caught by "
    "JavaScript. click, scroll (pages from 0.1 to 10, default 1), press (fourteen named keys: Enter, Tab, Escape, "
    "Backspace, Delete, ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Home, End, PageUp, PageDown and Space; "
    "modifiers only ['Shift']), typeText, fill (password values are redacted from the result), locator typing, "
    "select and setChecked each bind and revalidate the exact document and dispatch once without retrying the "
    "input; setChecked re-resolves its locator every 100 ms within a time-out of 0 to 3000 ms (default 3000). "
    "Visible text uses budgets of 20,000 characters, 200 elements and 160 characters per node. A screenshot returns "
    "a tool-call-scoped imageRef; the image reaches the model only when the program's final value contains that "
    "exact imageRef. waitFor conditions use the discriminator `kind`, with time-outs up to 3000 ms. navigate takes "
    "one absolute HTTP or HTTPS URL without embedded credentials (never Markdown link syntax) and waits up to the "
    "10-second main-frame load boundary; back, forward and reload follow fixed history and reload algorithms and "
    "never substitute for one another. "
    "Program shape: The code argument is an async function body: use top-level await and a top-level return. "
    "An inner async wrapper would let the outer program finish before its promise settles. "
    "Multiple browser instances may legitimately be present. Filter `browser.instances.list()` by the chosen "
    "browserInstanceId. Always take the current connectionId from that same-call inventory evidence. Keep the "
    "condition of a wait nested: `{ condition: { kind: 'text', text: 'Done' } }`. Example: "
    "`const [i] = (await browser.instances.list()).filter(x => x.browserInstanceId === id); const t = { "
    "browserInstanceId: i.browserInstanceId, connectionId: i.connectionId, tabId }; await browser.page.waitFor({ "
    "target: t, condition: { kind: 'text', text: 'Ready' }, timeoutMs: 3000 }); return await "
    "browser.page.visibleText({ target: t });` "
    "Example: `const t = { browserInstanceId, connectionId, tabId }; return await browser.page.inspect({ target: t "
    "});` "
    "Node, files, Shell, arbitrary network access, raw CDP, and raw Native Messaging are absent.";

BrowserProgramJSONValue makeDefinition() {
  using foundation::JsonArray;
  using foundation::JsonObject;
  JsonObject code{{"description", kCodeDescription}, {"maxLength", 65'536}, {"type", "string"}};
  JsonObject inputSchema{{"additionalProperties", false},
                         {"properties", JsonObject{{"code", std::move(code)}}},
                         {"required", JsonArray{"code"}},
                         {"type", "object"}};
  JsonObject annotations{
      {"destructiveHint", false}, {"idempotentHint", false}, {"openWorldHint", true}, {"readOnlyHint", false}};
  return foundation::Json(JsonObject{{"annotations", std::move(annotations)},
                                     {"description", kDescription},
                                     {"inputSchema", std::move(inputSchema)},
                                     {"name", kRunBrowserToolName},
                                     {"title", "Run an Corvane Talvo browser program"}});
}

}  // namespace

std::string_view runBrowserToolDescription() { return kDescription; }

const BrowserProgramJSONValue& runBrowserToolDefinition() {
  static const BrowserProgramJSONValue definition = makeDefinition();
  return definition;
}

}  // namespace browser_provider
