// What the application hands the browser tool server through its environment (the agent runtime's
// configuration of the server and the variables it passes through), read once and checked.
import path from 'node:path';

import { OwnedRuntimeRefusal } from './owned-runtime-refusal.mjs';

const kGenerationPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const kNoncePattern = /^[0-9a-f]{64}$/;

// Variables whose value must be exactly this.
const kFixedValues = {
  CORVANE_TALVO_BROWSER_API_KIND: 'owned',
  CORVANE_TALVO_BROWSER_BACKEND_KIND: 'corvane-operator',
  CORVANE_TALVO_BROWSER_LIFECYCLE_DELIVERY: 'command-hook',
  CORVANE_TALVO_LIFECYCLE_TRUST: 'signed',
};

// Variables the tool server itself reads; the provider does not get them.
export const kLifecycleVariables = [
  'CORVANE_TALVO_LIFECYCLE_NONCE',
  'CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET',
  'CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE',
];

function required(environment, name) {
  const value = environment[name];
  if (typeof value !== 'string' || value === '') {
    throw new OwnedRuntimeRefusal('environmentInvalid', `${name} is not set`);
  }
  return value;
}

function matching(environment, name, pattern, rule) {
  const value = required(environment, name);
  if (!pattern.test(value)) throw new OwnedRuntimeRefusal('environmentInvalid', `${name} is not ${rule}`);
  return value;
}

function absolute(environment, name) {
  const value = required(environment, name);
  if (!path.isAbsolute(value) || path.normalize(value) !== value) {
    throw new OwnedRuntimeRefusal('environmentInvalid', `${name} is not a plain absolute path`);
  }
  return value;
}

export function readOwnedEnvironment(environment) {
  for (const [name, value] of Object.entries(kFixedValues)) {
    if (required(environment, name) !== value) {
      throw new OwnedRuntimeRefusal('environmentInvalid', `${name} is "${environment[name]}", not "${value}"`);
    }
  }
  return {
    backendModule: absolute(environment, 'CORVANE_TALVO_BROWSER_BACKEND_MODULE'),
    registryRoot: absolute(environment, 'CORVANE_TALVO_LIFECYCLE_REGISTRY_ROOT'),
    generation: matching(environment, 'CORVANE_TALVO_LIFECYCLE_GENERATION', kGenerationPattern,
                         'a lowercase UUID'),
    lifecycleNonce: matching(environment, 'CORVANE_TALVO_LIFECYCLE_NONCE', kNoncePattern, '64 hexadecimal digits'),
    helperPath: absolute(environment, 'CORVANE_TALVO_LIFECYCLE_HELPER_PATH'),
    helperSha256: required(environment, 'CORVANE_TALVO_LIFECYCLE_HELPER_SHA256'),
    processLifecycleSocket: absolute(environment, 'CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET'),
    processLifecycleNonce: matching(environment, 'CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE', kNoncePattern,
                                    '64 hexadecimal digits'),
    providerPath: absolute(environment, 'CORVANE_TALVO_BROWSER_PROVIDER_PATH'),
    providerSha256: required(environment, 'CORVANE_TALVO_BROWSER_PROVIDER_SHA256'),
  };
}

// The provider's environment: this process's, less the lifecycle secrets only the tool server uses.
export function providerEnvironment(environment) {
  const passed = { ...environment };
  for (const name of kLifecycleVariables) delete passed[name];
  return passed;
}
