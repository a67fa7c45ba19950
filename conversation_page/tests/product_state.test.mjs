import assert from 'node:assert/strict';
import {test} from 'node:test';

import {
  accountGate, catalogModelChoices, creditPromptActions, creditPromptAttributes, localization, modelServiceAnswer,
  modelServiceView, preferredChoice, screenCapturePrompts,
} from '../src/app/product_state.js';

const route = (id, extra = {}) => ({id, wireModelID: `wire-${id}`, displayName: `Route ${id}`, description: `About ${id}`,
                                    defaultReasoningLevel: 'medium', agentCompatibility: {status: 'supported', reason: null},
                                    ...extra});
const readyState = (members = {}) => ({
  type: 'productState', status: 'ready', modelServiceCredentialOwnership: 'account',
  catalog: {revision: 'r1', allowedRouteIDs: ['b', 'a', 'u'],
            providers: [{id: 'p1', displayName: 'Provider One', routes: [route('a'), route('hidden')]},
                        {id: 'p2', displayName: 'Provider Two',
                         routes: [route('b'), route('u', {agentCompatibility: {status: 'unsupported', reason: 'wireAPIUnsupported'}})]}]},
  accountAuthentication: 'authenticated', accountAccess: 'available', accountCreditAccess: 'available',
  ...members,
});

test('the picker offers the allowed routes in their order, with their provider, and lists unusable ones as such', () => {
  const choices = catalogModelChoices(readyState());
  assert.deepEqual(choices.map((choice) => [choice.id, choice.model, choice.provider, choice.usable]),
                   [['b', 'wire-b', 'Provider Two', true], ['a', 'wire-a', 'Provider One', true], ['u', 'wire-u', 'Provider Two', false]]);
  for (const state of [{status: 'idle'}, {status: 'unavailable', failure: 'corvaneBundledModelCatalogLoadFailure'},
                       {status: 'ready', catalog: {providers: 'none'}}, null]) {
    assert.deepEqual(catalogModelChoices(state), [], JSON.stringify(state));
  }
});

test('the remembered route starts the composer only while the catalog offers it and the agent can use it', () => {
  const cases = [['a', 'a'], ['u', null], ['gone', null], [undefined, null]];
  for (const [preferred, expected] of cases) {
    const state = readyState(preferred === undefined ? {} : {preferredModelRouteID: preferred});
    assert.equal(preferredChoice(state, catalogModelChoices(state))?.id ?? null, expected, String(preferred));
  }
});

test('the account state decides whether the composer is open, and what the notice over it offers', () => {
  const cases = [
    [null, 'open'],
    [{status: 'unavailable', failure: 'corvaneModelCatalogUnavailable'}, 'open'],
    [{accountAccess: 'available'}, 'open'],
    [{accountAuthentication: 'signedOut', accountAccess: 'signedOut', authenticationReason: 'kickedOut'}, 'signedOut'],
    [{accountAuthentication: 'signingIn', accountAccess: 'signingIn', accountSignInAttemptID: 'a-1'}, 'signingIn'],
    [{accountAuthentication: 'signingOut', accountAccess: 'signingOut'}, 'signingOut'],
    [{accountAuthentication: 'unavailable', accountAccess: 'refreshing'}, 'checking'],
    [{accountAuthentication: 'idle', accountAccess: 'idle'}, 'checking'],
    [{accountAuthentication: 'unavailable', accountAccess: 'unavailable', accountFailure: 'corvaneAccountEnvironmentMissing'}, 'unavailable'],
    [{accountAccess: 42}, 'unavailable'],
  ];
  for (const [members, state] of cases) {
    assert.equal(accountGate(members && {type: 'productState', ...members}).state, state, JSON.stringify(members));
  }
  const signingIn = accountGate({accountAccess: 'signingIn', accountSignInAttemptID: 'a-1'});
  assert.equal(signingIn.attemptID, 'a-1');
  assert.equal(accountGate({accountAccess: 'signedOut', authenticationReason: 'kickedOut'}).reason, 'kickedOut');
});

test('a credit prompt offers buying credits and the plan change the account allows, as the pricing attributes', () => {
  const exhausted = (canUpgrade) => accountGate({accountAccess: 'available', accountCreditAccess: 'exhausted',
                                                 accountCanUpgradePlan: canUpgrade});
  assert.equal(exhausted(true).credit, 'exhausted');
  assert.deepEqual(creditPromptActions(exhausted(true)), ['buy_credits', 'upgrade_plan']);
  assert.deepEqual(creditPromptActions(exhausted(false)), ['buy_credits', 'view_plans']);
  assert.deepEqual(creditPromptAttributes('view_plans'),
                   {prompt_kind: 'creditUpgrade', commerce_reason: 'insufficient_credits', commerce_action: 'view_plans'});
});

// The page has the words of English, Arabic and Hebrew: Arabic and Hebrew are drawn in their own words, right to
// left; a language it has no words of is drawn in English, laid out as English rather than mirrored.
test('the page is drawn in the language of its words, in that language\'s direction; an unknown code changes nothing', () => {
  const cases = [['ar', 'ar', 'rtl'], ['he', 'he', 'rtl'], ['en', 'en', 'ltr'], ['zh-Hant', 'en', 'ltr'], ['pt-BR', 'en', 'ltr']];
  for (const [language, shown, direction] of cases) {
    assert.deepEqual(localization({language}), {language: shown, direction}, language);
  }
  for (const language of ['xx', '', 7, undefined]) assert.equal(localization({language}), null, String(language));
});

test('the model-service snapshot says which service serves the conversation and whether it is fixed', () => {
  const view = modelServiceView({type: 'modelServiceState', snapshot: {
    selectedService: 'vodidud', conversationServiceLocked: true, conversationServiceIssue: 'mixed', phase: 'connected',
    routeSynchronized: false, routeFailureCode: 'relaySynchronizationFailed', relaySynchronized: true}});
  assert.deepEqual(view, {service: 'vodidud', locked: true, issue: 'mixed', phase: 'connected', routeSynchronized: false,
                          failure: 'relaySynchronizationFailed'});
  assert.equal(modelServiceView({snapshot: {selectedService: 'other'}}), null);
  assert.deepEqual(modelServiceAnswer({newConversationRequired: true, service: 'vodidud'}),
                   {newConversationRequired: true, service: 'vodidud'});
  assert.deepEqual(modelServiceAnswer({operationFailed: true, code: 'busy'}), {failure: 'busy'});
  assert.deepEqual(modelServiceAnswer({selectedService: 'corvane'}), {});
});

test('only well-formed screen-capture prompts are listed, in their order', () => {
  const prompts = screenCapturePrompts({type: 'screenCapturePermissionPromptState', prompts: [
    {id: 'A', turnId: 't1'}, {id: 5, turnId: 't2'}, {turnId: 't3'}, {id: 'B', turnId: 't4'}]});
  assert.deepEqual(prompts, [{id: 'A', turnId: 't1'}, {id: 'B', turnId: 't4'}]);
  assert.deepEqual(screenCapturePrompts({prompts: null}), []);
});
