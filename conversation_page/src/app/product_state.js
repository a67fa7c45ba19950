// What the native side's complete snapshots mean for the page: the catalog's models for the picker, the
// account's gate on the composer and its credit prompt, the interface language, the model service of the
// conversation and the screen-capture prompts waiting for an answer. Every snapshot replaces the last one
// whole; anything malformed in it reads as absent.

import {pageLocalization} from './strings.js';

const localeCodes = new Set(['en', 'zh-Hans', 'zh-Hant', 'ja', 'ko', 'es', 'fr', 'de', 'pt-BR', 'it', 'nl', 'ru', 'tr',
                             'id', 'vi', 'th', 'hi', 'ar', 'he']);

const text = (value) => (typeof value === 'string' ? value : null);

// The routes a person may pick, in the catalog's allowed order, grouped by provider; a route the agent
// cannot work with is listed but not offered. `model` is the name the runtime knows the route by.
export function catalogModelChoices(productState) {
  const catalog = productState?.status === 'ready' ? productState.catalog : null;
  if (!catalog || !Array.isArray(catalog.providers)) return [];
  const routes = new Map();
  for (const provider of catalog.providers) {
    for (const route of Array.isArray(provider?.routes) ? provider.routes : []) {
      if (!text(route?.id) || !text(route.wireModelID)) continue;
      routes.set(route.id, {
        id: route.id,
        model: route.wireModelID,
        label: text(route.displayName) || route.id,
        description: text(route.description) ?? '',
        provider: text(provider.displayName) ?? '',
        usable: route.agentCompatibility?.status === 'supported',
        defaultEffort: text(route.defaultReasoningLevel) ?? '',
      });
    }
  }
  const allowed = Array.isArray(catalog.allowedRouteIDs) ? catalog.allowedRouteIDs : [];
  return allowed.filter((id) => routes.has(id)).map((id) => routes.get(id));
}

// The route the composer starts with: the one the person last chose, while the catalog still offers it.
export function preferredChoice(productState, choices) {
  const preferred = text(productState?.preferredModelRouteID);
  return choices.find((choice) => choice.id === preferred && choice.usable) ?? null;
}

// The account's hold on the composer. Only a snapshot says the account is missing: before the first one the
// composer stays open and the native side's own gate answers a turn.
//   open: an authenticated account; signedOut, signingIn, signingOut, checking (idle or refreshing) and
//   unavailable close it.
export function accountGate(productState) {
  // A snapshot without the account's members (a native side composed without the account) leaves the
  // composer to the native side's own refusal of turns.
  if (productState?.accountAccess === undefined) {
    return {state: 'open', credit: 'unknown', canUpgrade: false, attemptID: null, failure: null};
  }
  const access = text(productState.accountAccess);
  const failure = text(productState.accountFailure);
  const credit = text(productState.accountCreditAccess) ?? 'unknown';
  const canUpgrade = productState.accountCanUpgradePlan === true;
  const attemptID = text(productState.accountSignInAttemptID);
  const states = {available: 'open', signedOut: 'signedOut', signingIn: 'signingIn', signingOut: 'signingOut',
                  idle: 'checking', refreshing: 'checking', unavailable: 'unavailable'};
  return {state: states[access] ?? 'unavailable', credit, canUpgrade, attemptID, failure,
          reason: text(productState.authenticationReason), planName: text(productState.planName)};
}

// The attributes of a credit prompt's choice, as the native side maps them to a pricing entry point.
export function creditPromptAttributes(action) {
  return {prompt_kind: 'creditUpgrade', commerce_reason: 'insufficient_credits', commerce_action: action};
}

// The choices a credit prompt offers: buying credits always, upgrading where the plan allows it, else the plans.
export function creditPromptActions(gate) {
  return gate.canUpgrade ? ['buy_credits', 'upgrade_plan'] : ['buy_credits', 'view_plans'];
}

// The page's language and writing direction for the interface language of a "localizationState"; an unknown
// code changes nothing.
export function localization(message) {
  const language = text(message?.language);
  if (!language || !localeCodes.has(language)) return null;
  return pageLocalization(language);
}

// A "modelServiceState" snapshot: which service serves the conversation and whether it may still change.
export function modelServiceView(message) {
  const snapshot = message?.snapshot;
  const selected = text(snapshot?.selectedService);
  if (selected !== 'corvane' && selected !== 'vodidud') return null;
  return {
    service: selected,
    locked: snapshot.conversationServiceLocked === true,
    issue: text(snapshot.conversationServiceIssue),
    phase: text(snapshot.phase) ?? 'notConnected',
    routeSynchronized: snapshot.routeSynchronized === true,
    failure: text(snapshot.failureCode) ?? text(snapshot.routeFailureCode),
  };
}

// What a "modelService" answer asks of the page: a new conversation, a failure, or nothing more.
export function modelServiceAnswer(result) {
  if (result?.newConversationRequired === true) return {newConversationRequired: true, service: text(result.service)};
  if (result?.operationFailed === true) return {failure: text(result.code) ?? 'unexpectedFailure'};
  return {};
}

// The pending screen-capture prompts of this page's thread, in the order the native side listed them.
export function screenCapturePrompts(message) {
  const prompts = Array.isArray(message?.prompts) ? message.prompts : [];
  return prompts.filter((prompt) => text(prompt?.id) && text(prompt.turnId)).map((prompt) => ({id: prompt.id, turnId: prompt.turnId}));
}
