// The owned browser runtime's tool server, started by the agent runtime on the pinned Node: it checks
// what the application handed it, registers this process with the application's process-lifecycle
// service, starts the verified provider in its MCP mode and relays the runtime's MCP lines to it. It
// ends the provider, its Stop-hook receivers and its registration in order when the service asks it to
// shut down, when the runtime's input ends, on SIGTERM, SIGINT or SIGHUP, and when the provider or the
// guard ends by itself.
import fs from 'node:fs';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { endChild, within } from './child-processes.mjs';
import { McpRelay } from './mcp-relay.mjs';
import { readOwnedEnvironment } from './owned-environment.mjs';
import { OwnedRuntimeRefusal, refusalLine } from './owned-runtime-refusal.mjs';
import { ProcessGuard } from './process-guard.mjs';
import { SessionStopReceivers } from './session-stop-receivers.mjs';
import { openVerifiedExecutable } from './verified-executable.mjs';

// Each lifecycle helper step's limit.
const kHelperTimeoutMs = 10_000;
const kProviderGraceMs = 5_000;

const kPackagedBackend = fileURLToPath(new URL('../Backend/corvane-operator-backend.mjs', import.meta.url));

// Only the backend packaged beside this script runs; the environment must name that very file.
async function loadBackend(owned) {
  let named;
  let packaged;
  try {
    named = fs.realpathSync(owned.backendModule);
    packaged = fs.realpathSync(kPackagedBackend);
  } catch (error) {
    throw new OwnedRuntimeRefusal('backendModuleUnavailable', `${owned.backendModule}: ${error.code ?? error.message}`);
  }
  if (named !== packaged) {
    throw new OwnedRuntimeRefusal('backendModuleUnexpected', `${owned.backendModule} is not the packaged ${packaged}`);
  }
  const backend = await import(pathToFileURL(packaged).href);
  if (backend.backendKind !== 'corvane-operator') {
    throw new OwnedRuntimeRefusal('backendModuleUnexpected', `${packaged} is no corvane-operator backend`);
  }
  return backend;
}

function report(error) {
  process.stderr.write(refusalLine(error));
}

async function main() {
  const owned = readOwnedEnvironment(process.env);
  const backend = await loadBackend(owned);
  const helper = openVerifiedExecutable('lifecycleHelper', owned.helperPath, owned.helperSha256);
  const provider = backend.openBackend(owned);
  const guard = await ProcessGuard.start({
    helper,
    socket: owned.processLifecycleSocket,
    generation: owned.generation,
    nonce: owned.processLifecycleNonce,
    timeoutMs: kHelperTimeoutMs,
  });
  const receivers = new SessionStopReceivers({
    helper,
    root: owned.registryRoot,
    generation: owned.generation,
    nonce: owned.lifecycleNonce,
    timeoutMs: kHelperTimeoutMs,
  });
  const providerChild = backend.startBackend(provider, process.env);
  // The child has run the file by now: its descriptor is no longer needed.
  provider.close();
  process.stdout.on('error', () => {});
  const relay = new McpRelay({
    input: process.stdin,
    output: process.stdout,
    provider: providerChild,
    beforeToolCall: (session) => receivers.ensure(session),
    report,
  });
  const providerOutput = relay.relayProviderOutput();

  let finishing;
  const finish = (status, why) => {
    if (finishing) return finishing;
    finishing = (async () => {
      if (why) report(why);
      relay.stop();
      await endChild(providerChild, { graceMs: kProviderGraceMs });
      await within(providerOutput, 1_000);
      await receivers.closeAll();
      const guardWasRunning = guard.isRunning();
      if (!(await guard.close()) && guardWasRunning) {
        report(new OwnedRuntimeRefusal('processGuardCloseUnacknowledged',
                                       `the service did not acknowledge "closed" (${guard.endDescription()})`));
        status = status === 0 ? 1 : status;
      }
      helper.close();
      process.exit(status);
    })();
    return finishing;
  };

  guard.onShutdown(() => finish(0));
  guard.exited.then(() => finish(1, new OwnedRuntimeRefusal('processGuardEnded',
                                                            `the guard ended (${guard.endDescription()})`)));
  providerChild.once('exit', (code, signal) => finish(1, new OwnedRuntimeRefusal(
      'providerEnded', `the provider ended (${signal ? `signal ${signal}` : `status ${code}`})`)));
  providerChild.once('error', (error) => finish(1, new OwnedRuntimeRefusal(
      'providerStartFailed', `cannot start the provider: ${error.message}`)));
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => finish(0));
  relay.relayRuntimeInput().then(() => finish(0), (error) => finish(1, error));
}

main().catch((error) => {
  report(error);
  process.exit(1);
});
