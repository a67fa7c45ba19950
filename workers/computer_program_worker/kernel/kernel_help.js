// The help texts, written for the model.

const kHelpGuide = `Computer programs run in a persistent JavaScript session: top-level let, const, var, function and class
declarations persist between cells, and the global object \`session\` keeps your own values. A reset discards the
whole session. There is no Node.js, shell, general file or network access; only the objects below reach the desktop.

Start: const w = await computer.getApp("Application name or bundle identifier"); it observes the window once.
For an already observed window id use computer.getWindow(windowId). computer.listApplications() and
computer.listWindows({ bundleIdentifier }) list what is running. Await every operation: one runs at a time.
Output with emit(value) or nodeRepl.write(value); images with nodeRepl.emitImage(bytes).
Topics: computer.help("workflow"), "observe", "actions", "read", "readRegion".`;

const kHelpTopics = {
  workflow: `Workflow: get a handle (computer.getApp(identity) or computer.getWindow(windowId)), observe it
(await w.inspect() for structured nodes, await w.getAXState() for text), act on a displayed elementIndex or on a node
taken from w.lastObservation.nodes, then observe again only what changed. Reuse saved observations before reading UI
again. Every call is awaited; a second call before the first resolved fails with concurrentOperationUnsupported.`,
  observe: `Observing: w.inspect(input) returns a structured observation (its nodes, ref(target)) and stores it as
w.lastObservation. w.getAXState(input) returns accessibility text; w.getAXStateAndScreenshot(input) returns
{ state, screenshot } and w.getScreenshot() the image bytes; w.screenshot() captures and w.ocr() recognises text.
An input is a query text, an array of query texts, or { queries, emit, disableDiffing }. By default the model's output of
an accessibility state is a difference against the last complete state shown; pass disableDiffing: true for the full
state. A complete observation replaces the element indexes; search results and partial coverage refresh only the
indexes they contain.`,
  actions: `Actions: w.click(target, { button, count, delivery }) on an elementIndex, a node or a window-local point
[x, y]; w.move, w.holdPointer, w.drag(from, to, { durationMs, destinationWindowId }); w.scroll(target, "down", pages)
with pages above 0 and at most 32, or w.scroll(point, deltaY, { deltaX }); w.pressKey("super+c Return"),
w.repeatKey(key, count), w.typeText(text), w.paste(text, { format }); w.setValue(element, value),
w.setAttribute(element, attribute, value) (dates and text ranges too), w.selectText(element, text, { prefix, suffix }),
w.performAction(element, action). Elements are displayed elementIndex numbers or original nodes of this window; copies
and id texts are refused. Input is delivered in the background by default; delivery: "foreground" activates the
target window and may move the pointer. To replace a field: click it, select all (pressKey("super+a")), paste the new
text, then read it back. Timers: setTimeout with 0 through 60000 ms, at most 64 pending, all cleared when the cell ends.
w.waitFor(condition, { timeoutMs }) waits 0 through 3000 ms.`,
  read: `Reading: w.read(element) reads the element's value in pages of 12000 characters; w.read({ elementIds,
fieldReads: [{ elementId, field, offset, maxCharacters }], subtreeRootElementId }) reads several fields or a subtree.
A result with nextOffset has more: read again from that offset, and compare contentRevision to see whether the
content changed between pages.`,
  readRegion: `Region collection: w.readRegion(element, { direction, maxScrolls, maxScreens, timeoutMs, source, startAt })
scrolls through a region and collects what it shows; or one request object w.readRegion({ region: { kind, ... },
direction, maxScrolls, maxScreens, timeoutMs, source }). A result with a continuation resumes with
w.readRegion({ continuation }). The budgets of screens, scrolls and time are the host's; the result reports the
coverage it reached.`,
};

function help(topic) {
  if (topic === undefined) {
    output(kHelpGuide);
    return;
  }
  if (typeof topic !== "string" || !hasOwn(kHelpTopics, topic)) {
    throw fail("unknownHelpTopic", {topics: Object.keys(kHelpTopics)});
  }
  output(kHelpTopics[topic]);
}
