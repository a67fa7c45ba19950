#!/usr/bin/env python3
"""Records the seeds of the DevTools replies and page-script results fuzz targets from a real Chromium.

Chromium (headless, its DevTools protocol on a pipe) loads a small page from a loopback server, and each
answer the provider reads is written as a seed: the kind byte the target dispatches on, then the bytes.
Run it again after a Chromium upgrade: python3 fuzz/record_devtools_seeds.py
"""
import base64
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

PAGE = b"""<!doctype html><html><head><title>Orders</title></head><body>
<h1>Orders</h1><p>Three orders wait for review.</p>
<form><label>Name <input id="name" value="Ada"></label> <label>Password <input id="pw" type="password" value="x"></label>
<select id="size"><option>Small</option><option selected>Large</option></select>
<button id="go" type="button">Submit</button> <button disabled>Later</button></form>
<a href="/report.pdf">Report</a> <iframe srcdoc="<button>Inner</button><p>Inside the frame</p>"></iframe>
<div style="height: 1800px">Further down</div></body></html>"""
# Small enough for the fuzzer's input limit as a whole inspection.
SMALL_PAGE = b"""<!doctype html><html><head><title>Sign in</title></head><body><h1>Sign in</h1>
<input type="password" value="x"><button>Go</button></body></html>"""


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/report.pdf"):
            body = b"%PDF-1.4\n%%EOF\n"
            self.send_response(200)
            self.send_header("Content-Type", "application/pdf")
            self.send_header("Content-Disposition", 'attachment; filename="report.pdf"')
        elif self.path.startswith("/moved"):
            body = b""
            self.send_response(302)
            self.send_header("Location", "/report.pdf")
        elif self.path.startswith("/small"):
            body = SMALL_PAGE
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
        else:
            body = PAGE
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *arguments):
        pass


class DevTools:
    """The DevTools protocol over --remote-debugging-pipe: NUL-terminated JSON both ways."""

    def __init__(self, profile):
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()
        os.set_inheritable(commands_read, True)
        os.set_inheritable(answers_write, True)
        # Chromium reads its commands on descriptor 3 and writes on 4.
        self.process = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--remote-debugging-pipe", "--disable-gpu",
             f"--user-data-dir={profile}", "--window-size=800,600", "about:blank"],
            pass_fds=(3, 4), preexec_fn=lambda: (os.dup2(commands_read, 3), os.dup2(answers_write, 4)),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(commands_read)
        os.close(answers_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.answers, 1 << 20)
            if not chunk:
                sys.exit("chromium ended its DevTools pipe")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        os.write(self.commands, json.dumps(command).encode() + b"\0")
        while True:
            message = self.message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    sys.exit(f"{method}: {message['error']}")
                return message["result"]
            self.events.append(message)

    def event(self, method):
        for index, message in enumerate(self.events):
            if message.get("method") == method:
                return self.events.pop(index)
        while True:
            message = self.message()
            if message.get("method") == method:
                return message
            self.events.append(message)


def seed(target, name, kind, payload):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    data = payload if isinstance(payload, bytes) else json.dumps(payload, separators=(",", ":")).encode()
    with open(os.path.join(folder, name), "wb") as file:
        file.write(bytes([kind]) + data)


def visible_text_expression(reviewer_only):
    with open(os.path.join(ROOT, "browser_provider/visible_text/page_scripts/visible_text_page_script.js")) as file:
        body = file.read()
    word = lambda value: "true" if value else "false"
    return ("(() => {\n'use strict';\n  const maximumCharacters = 20000;\n  const maximumElements = 200;\n"
            "  const maximumNodeCharacters = 160;\n"
            f"  const includeFrameElements = {word(not reviewer_only)};\n  const requestedClip = null;\n"
            f"  const frameElements = [];\n  const reviewerOnly = {word(reviewer_only)};\n" + body)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f"http://127.0.0.1:{server.server_address[1]}"
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
        devtools = DevTools(profile)
        try:
            record(devtools, origin)
            devtools.send("Browser.close")
            devtools.process.wait(timeout=30)
        finally:
            if devtools.process.poll() is None:
                devtools.process.kill()
                devtools.process.wait()
    server.shutdown()


def record(devtools, origin):
    page = next(t for t in devtools.send("Target.getTargets")["targetInfos"] if t["type"] == "page")
    session = devtools.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})["sessionId"]
    send = lambda method, params=None: devtools.send(method, params, session)
    send("Page.enable")

    def inspection(name):
        tree = send("Page.getFrameTree")
        frame = tree["frameTree"]["frame"]
        main_frame = {"id": frame["id"], "loaderId": frame["loaderId"], "url": frame["url"]}
        full_tree = send("Accessibility.getFullAXTree", {"frameId": frame["id"]})
        snapshot = send("DOMSnapshot.captureSnapshot",
                        {"computedStyles": [], "includePaintOrder": False, "includeDOMRects": False})
        seed("devtools_replies", name, 0, {"frame": main_frame, "tree": full_tree, "snapshot": snapshot})
        return tree, frame, main_frame

    send("Page.navigate", {"url": origin + "/small"})
    devtools.event("Page.loadEventFired")
    inspection("page_inspection_small")
    send("Page.navigate", {"url": origin + "/"})
    devtools.event("Page.loadEventFired")
    tree, frame, main_frame = inspection("page_inspection")
    seed("devtools_replies", "frame_tree", 3, tree)

    for selector, name in (("#name", "input"), ("#go", "button"), ("button[disabled]", "disabled_button")):
        found = send("Runtime.evaluate", {"expression": f"document.querySelector('{selector}')"})
        node = send("DOM.describeNode", {"objectId": found["result"]["objectId"]})["node"]
        partial = send("Accessibility.getPartialAXTree", {"backendNodeId": node["backendNodeId"], "fetchRelatives": False})
        seed("devtools_replies", f"partial_ax_tree_{name}", 1, partial)
        if name == "button":
            seed("devtools_replies", "content_quads", 2,
                 send("DOM.getContentQuads", {"backendNodeId": node["backendNodeId"]}))

    png = base64.b64decode(send("Page.captureScreenshot", {"format": "png", "clip": {
        "x": 0, "y": 0, "width": 64, "height": 48, "scale": 1}})["data"])
    seed("devtools_replies", "screenshot_png", 4, png)

    # A paused download response, as the download waiter reads its headers, and the same event as the
    # extension relays it to a debugger subscription.
    send("Fetch.enable", {"patterns": [{"urlPattern": "*", "requestStage": "Response"}]})
    for path, name in (("/report.pdf", "download"), ("/moved", "redirect")):
        send("Runtime.evaluate", {"expression": f"fetch('{path}', {{redirect: 'manual'}}).catch(() => 0)"})
        paused = devtools.event("Fetch.requestPaused")
        seed("devtools_replies", f"response_headers_{name}", 5, paused["params"].get("responseHeaders", []))
        seed("devtools_replies", f"debugger_event_{name}", 6, {
            "namespace": "debugger", "event": "onEvent", "subscriptionId": "subscription-1",
            "args": [{"tabId": 7}, paused["method"], paused["params"]]})
        send("Fetch.failRequest", {"requestId": paused["params"]["requestId"], "errorReason": "Aborted"})
    send("Fetch.disable")

    # Page scripts' answers as the provider evaluates them.
    evaluate = lambda expression: send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
    seed("page_script_results", "locator_value", 0, evaluate("({matches: 2, visible: true, text: 'Submit'})"))
    seed("page_script_results", "locator_exception", 0, evaluate("(() => { throw new Error('no such element'); })()"))
    seed("page_script_results", "runtime_object_value", 3, evaluate("({ready: document.readyState, found: 1})"))
    for reviewer_only, name in ((True, "visible_text"), (False, "element_state")):
        world = send("Page.createIsolatedWorld", {"frameId": frame["id"], "worldName": "seed-" + name})
        answer = send("Runtime.evaluate", {"expression": visible_text_expression(reviewer_only),
                                           "contextId": world["executionContextId"], "returnByValue": True,
                                           "awaitPromise": False, "silent": True})
        seed("page_script_results", name, 4, {"frame": main_frame, "reviewerOnly": reviewer_only, "answer": answer})


if __name__ == "__main__":
    main()
