// The browser backend the tool server runs: the application's browser program provider in its MCP mode
// (no arguments), started from the file the application prepared and verified, with its digest checked
// again here, so what runs is what the application vouched for.
import { openVerifiedExecutable } from '../Execution/verified-executable.mjs';
import { providerEnvironment } from '../Execution/owned-environment.mjs';

export const backendKind = 'corvane-operator';

// The verified provider file, open; nothing runs yet.
export function openBackend(owned) {
  return openVerifiedExecutable('provider', owned.providerPath, owned.providerSha256);
}

// The provider's MCP mode on pipes; its diagnostics go to this process's standard error.
export function startBackend(provider, environment) {
  return provider.spawn([], { environment: providerEnvironment(environment), stderr: 'inherit' });
}
