// The page snapshot benchmark's baseline: playwright-core's ariaSnapshot of a page's body, on a headless
// chromium it reaches over CDP. Prints one JSON line: {"times_us": [...], "bytes": <length of the last>}.
// Usage: node aria_snapshot_times.mjs <chromium> <profile folder> <page URL> <runs>
import { spawn } from "node:child_process";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { chromium } from "playwright-core";

const [program, profile, url, runsText] = process.argv.slice(2);
const runs = Number(runsText);
if (!program || !profile || !url || !(runs > 0)) {
  console.error("usage: node aria_snapshot_times.mjs <chromium> <profile folder> <page URL> <runs>");
  process.exit(2);
}

// The flags of the benchmark's own debugging-pipe chromium, with a port in place of the pipe.
const browserProcess = spawn(program, [
  "--headless", "--no-sandbox", "--remote-debugging-port=0", "--site-per-process", "--no-first-run",
  "--no-default-browser-check", "--disable-gpu", "--disable-extensions", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--host-resolver-rules=MAP *.test 127.0.0.1",
  `--user-data-dir=${profile}`, "about:blank",
], { stdio: "ignore", env: { HOME: profile, PATH: "/usr/bin:/bin" } });

// Chromium writes the port it took into the profile once it listens.
async function debuggingPort() {
  for (const deadline = Date.now() + 60_000; Date.now() < deadline;) {
    try {
      const port = (await readFile(join(profile, "DevToolsActivePort"), "utf8")).split("\n")[0];
      if (port) return port;
    } catch {}
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error("chromium never wrote its debugging port into " + profile);
}

try {
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${await debuggingPort()}`);
  const page = await browser.contexts()[0].newPage();
  await page.goto(url, { waitUntil: "load" });
  const times = [];
  let snapshot = "";
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    snapshot = await page.locator("body").ariaSnapshot();
    times.push(Number(process.hrtime.bigint() - start) / 1000);
  }
  console.log(JSON.stringify({ times_us: times, bytes: snapshot.length }));
  await browser.close();
} finally {
  browserProcess.kill("SIGTERM");
}
