// Structured observations and the element and point arguments that refer to them. A handle's private
// record holds its window id, binding, element index table, last observation and observed points.

const kIndexSteps = "Select an original node from thisWindow.lastObservation.nodes, or use its elementIndex. Reuse saved observations before reading UI again.";
const kObserveFirstStep = "Observe this window handle, then pass a returned node or displayed elementIndex.";
const kIndexExplanation = "Element IDs, stable elementIndex values and array positions are distinct. Do not strip an ID prefix or use findIndex() as an elementIndex. This failure performed no native operation.";
const kUnboundStep = "Pass the original node from this window observation, or snapshot.ref(node.id). Copies and ID strings are not bound references.";
const kElementTextForm = /^e[0-9]+$/;

function copyBounds(bounds) {
  if (bounds === null || typeof bounds !== "object") return bounds;
  return freeze(parseJSON(stringify(bounds)));
}

function hasTruncation(value, seen) {
  if (value === null || typeof value !== "object" || seen.has(value)) return false;
  seen.add(value);
  if (value.truncated === true || value.childrenTruncated === true) return true;
  return Object.keys(value).some((key) => hasTruncation(value[key], seen));
}

function walkObservationTrees(observation, visit) {
  const walk = (node, parentId) => {
    if (node === null || typeof node !== "object") return;
    if (isArray(node)) {
      for (const member of node) walk(member, parentId);
      return;
    }
    const hasId = node.id !== undefined && node.id !== null;
    if (hasId) visit(node, parentId);
    if (isArray(node.children)) walk(node.children, hasId ? node.id : parentId);
  };
  walk(observation.elements, null);
  if (isArray(observation.queries)) {
    for (const query of observation.queries) if (query !== null && typeof query === "object") walk(query.matches, null);
  }
  walk(observation.scrollRegions, null);
}

// Numbers the observation's nodes, binds them to the handle's window, refreshes the handle's index table
// (a complete observation replaces it, a partial one refreshes what it holds) and adds `nodes` and `ref`.
function structureObservation(handle, observation) {
  if (observation === null || typeof observation !== "object") return observation;
  const numbered = new Map();
  const flatNodes = [];
  const nodesById = new Map();
  walkObservationTrees(observation, (node, parentId) => {
    const number = Number.isInteger(node.elementIndex) ? node.elementIndex : numbered.size;
    if (number < 0 || (numbered.has(number) && numbered.get(number).id !== node.id)) {
      throw fail("invalidElementNumbering", {elementIndex: number, id: node.id});
    }
    const observed = freeze({id: node.id, description: node.description, bounds: copyBounds(node.bounds)});
    numbered.set(number, observed);
    elementBindings.set(node, {windowId: handle.windowId, id: node.id});
    const flat = Object.assign({}, node);
    delete flat.children;
    flat.parentId = parentId;
    if (node.children !== undefined) defineProperty(flat, "children", {value: node.children, enumerable: false});
    freeze(flat);
    elementBindings.set(flat, {windowId: handle.windowId, id: node.id});
    flatNodes.push(flat);
    if (!nodesById.has(node.id)) nodesById.set(node.id, observed);
  });
  const complete = !hasOwn(observation, "queries") && observation.partial !== true && !hasTruncation(observation, new Set());
  if (complete) handle.elements.clear();
  for (const [number, observed] of numbered) handle.elements.set(number, observed);
  const windowId = handle.windowId;
  defineProperty(observation, "nodes", {value: freeze(flatNodes), enumerable: false, configurable: true});
  defineProperty(observation, "ref", {
    enumerable: false,
    configurable: true,
    value: function ref(target) {
      const observed = Number.isInteger(target) && numbered.has(target) ? numbered.get(target) : nodesById.get(target);
      if (observed === undefined) {
        throw fail("elementNotInObservation", {
          requestedTarget: target === undefined ? null : target,
          decisionRequired: true,
          message: "Use a displayed numeric index with click(index) or state.ref(index). An exact node.id from this state is also accepted; IDs are not constructed from indexes.",
        });
      }
      const reference = freeze({id: observed.id, description: observed.description});
      elementBindings.set(reference, {windowId, id: observed.id});
      return reference;
    },
  });
  return observation;
}

function invalidElementIndex(handle, elementIndex) {
  const hasIndexes = handle.elements.size > 0;
  const evidence = {
    elementIndex,
    elementCount: handle.elements.size,
    windowId: handle.windowId,
    actionSubmitted: false,
    observationAvailable: handle.lastObservation !== undefined,
    availableNextSteps: [hasIndexes ? kIndexSteps : kObserveFirstStep],
    explanation: kIndexExplanation,
  };
  for (const [number, observed] of handle.elements) {
    if (observed.id === "e" + elementIndex) {
      evidence.possibleIDConfusion = {id: observed.id, elementIndex: number};
      evidence.recovery = "The node with id " + observed.id + " has elementIndex " + number +
                          "; pass that node or its elementIndex. No target was substituted.";
      break;
    }
  }
  return fail("invalidElementIndex", evidence);
}

function invalidElementReference(handle, reason, ownerWindowId) {
  const evidence = {windowId: handle.windowId, actionSubmitted: false, reason};
  if (ownerWindowId !== undefined) {
    evidence.ownerWindowId = ownerWindowId;
    evidence.availableNextSteps = ["This element belongs to window " + ownerWindowId +
                                   "; use that window's handle. No action was redirected."];
  } else {
    evidence.availableNextSteps = [kUnboundStep];
  }
  return fail("invalidElementReference", evidence);
}

function isElementArgument(value) {
  if (Number.isInteger(value)) return true;
  if (typeof value === "string") return kElementTextForm.test(value);
  if (value === null || typeof value !== "object" || isArray(value)) return false;
  return elementBindings.has(value) || hasOwn(value, "id") || hasOwn(value, "elementIndex");
}

// The element's id, for an index of the handle's table or an object bound to its window.
function resolveElement(handle, element) {
  if (Number.isInteger(element)) {
    const observed = handle.elements.get(element);
    if (observed === undefined) throw invalidElementIndex(handle, element);
    return observed.id;
  }
  if (element !== null && typeof element === "object") {
    const binding = elementBindings.get(element);
    if (binding !== undefined) {
      if (binding.windowId === handle.windowId) return binding.id;
      throw invalidElementReference(handle, "differentWindow", binding.windowId);
    }
  }
  throw invalidElementReference(handle, "unboundElementObject");
}

// A window-local point: [x, y], {x, y}, or the centre of an indexed node's bounds.
function resolvePoint(handle, point) {
  if (isArray(point) && point.length === 2 && typeof point[0] === "number" && typeof point[1] === "number") {
    return {x: point[0], y: point[1]};
  }
  if (Number.isInteger(point)) {
    const observed = handle.elements.get(point);
    if (observed === undefined) throw invalidElementIndex(handle, point);
    const bounds = observed.bounds;
    if (bounds === null || typeof bounds !== "object" || ![bounds.x, bounds.y, bounds.width, bounds.height].every(Number.isFinite)) {
      throw fail("elementBoundsUnavailable", {elementIndex: point});
    }
    const centre = {x: bounds.x + bounds.width / 2, y: bounds.y + bounds.height / 2};
    handle.observedPoints.add(centre);
    return centre;
  }
  if (point !== null && typeof point === "object" && typeof point.x === "number" && typeof point.y === "number") return point;
  throw fail("invalidPoint", {receivedType: typeName(point), expected: "[x, y], {x, y} or an observed elementIndex"});
}

const kObservationKeys = ["elementId", "elementIds", "subtreeRootElementId", "region", "continuation"];

// Whether the arguments refer to earlier observations (observed points or element ids anywhere), and
// that they do not try to name another window.
function inspectArguments(handle, args) {
  let refersToObservations = false;
  const seen = new Set();
  const walk = (value) => {
    if (value === null || typeof value !== "object" || seen.has(value)) return;
    seen.add(value);
    if (handle.observedPoints.has(value)) refersToObservations = true;
    if (!isArray(value)) {
      if (hasOwn(value, "windowId")) {
        throw fail("windowHandleTargetOverride", {windowId: handle.windowId, actionSubmitted: false},
                   "windowHandleTargetOverride: a window handle always targets its own window; remove windowId from the arguments.");
      }
      if (kObservationKeys.some((key) => hasOwn(value, key))) refersToObservations = true;
    }
    for (const key of Object.keys(value)) walk(value[key]);
  };
  walk(args);
  return refersToObservations;
}

// One request of a handle: its window id in the arguments, the handle as the target.
function handleCall(handle, method, args = {}, emit = true, disableDiffing = false) {
  const requiresObservedWindow = inspectArguments(handle, args);
  const withWindow = Object.assign({}, args, {windowId: handle.windowId});
  return call(method, withWindow, emit, disableDiffing, {handle, requiresObservedWindow});
}
