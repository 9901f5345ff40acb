#!/usr/bin/env python3
"""The previewer's pages in headless Chromium, driven through its remote
debugging protocol: the dialog of the preview fixture (every control kind,
one label translated too long) and its menu, and a dialog and a menu of a
real binary when one is installed. Checks that every control's box stands
where its template puts it (within one pixel at 96 dpi), that every text is
shown and that the over-long label is outlined and listed. Screenshots go
to the artefact folder.

Usage: preview_page_test.py BIN_DIR FIXTURE_EXE ARTEFACT_DIR [REAL_BINARY]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

BIN, FIXTURE, ARTEFACTS = sys.argv[1], sys.argv[2], sys.argv[3]
REAL = sys.argv[4] if len(sys.argv) > 4 and os.path.exists(sys.argv[4]) else None
TOO_LONG = "Name of the person who fills in this form:"

# Dialog 101 of the fixture: control id -> (x, y, width, height) in dialog units
# (the resource compiler writes the icon without a size).
TEMPLATE = {
    1000: (7, 9, 40, 8), 1001: (50, 7, 100, 12), 1002: (155, 6, 58, 14), 1003: (7, 26, 100, 60),
    1004: (14, 38, 80, 10), 1005: (14, 52, 80, 10), 1006: (14, 66, 80, 10), 1007: (115, 30, 98, 50),
    1008: (115, 50, 98, 36), 1009: (7, 92, 100, 8), 1010: (115, 92, 0, 0), 1011: (7, 120, 206, 1),
    1: (109, 128, 50, 14), 2: (163, 128, 50, 14),
}
TEXTS = ["Every control", "Name of the person", "Browse", "Options", "Check me", "Radio one", "Radio two",
         "Centred", "OK", "Cancel", "red", "one", "two"]
# The items of the closed combo box, in the list that opens under the pointer.
COMBO_ITEMS = "redgreen"
MENU_TEXTS = ["File", "Open...", "Ctrl+O", "Save", "Ctrl+S", "Recent", "One", "Two", "Exit", "Help", "About"]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(*args, env):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=60)


def line_of(document, text, offset=0):
    with open(document, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            if text in line:
                return n + offset
    raise SystemExit(f"{text} is not in {document}")


def preview(document, at, out, env):
    if os.path.exists(out + ".html"):
        os.remove(out + ".html")
    result = run(os.path.join(BIN, "quorvane"), "preview", document, "--language", "0x407", "--at", str(at),
                 "-o", out, env=env)
    if result.returncode != 0:
        raise SystemExit(f"quorvane preview failed: {result.stderr}")
    page = result.stdout.strip()
    for _ in range(200):  # the previewer runs detached
        if os.path.exists(page):
            return page
        time.sleep(0.02)
    raise SystemExit(f"the previewer wrote no page {page}")


class Browser:
    def __init__(self, profile):
        exe = shutil.which("chromium") or shutil.which("chromium-browser")
        self.process = subprocess.Popen(
            [exe, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--force-device-scale-factor=1",
             "--remote-debugging-port=0", "--user-data-dir=" + profile, "--window-size=1024,768", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        for _ in range(500):
            if os.path.exists(port_file) and open(port_file).read().count("\n") >= 1:
                break
            time.sleep(0.02)
        port = open(port_file).read().split("\n")[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=20)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result["result"].get("value")

    def load(self, page):
        self.call("Page.enable")
        self.call("Page.navigate", url="file://" + page)
        for _ in range(250):
            if self.evaluate("document.body && document.body.dataset.laidOut === '1'"):
                return
            time.sleep(0.02)
        raise RuntimeError(f"{page} was not laid out")

    def screenshot(self, name):
        import base64
        data = self.call("Page.captureScreenshot", format="png")["data"]
        os.makedirs(ARTEFACTS, exist_ok=True)
        with open(os.path.join(ARTEFACTS, name), "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        self.socket.close()
        self.process.kill()
        self.process.wait()


# The boxes of the controls relative to the dialog's client area, and the
# base units of the client's font as the browser measures them (the
# system's rule: the rounded average width of the 52 letters, the height).
BOXES = """(() => {
  const client = document.getElementById("client");
  const c = client.getBoundingClientRect();
  const s = getComputedStyle(client);
  const g = document.createElement("canvas").getContext("2d");
  g.font = s.fontStyle + " " + s.fontWeight + " " + s.fontSize + " " + s.fontFamily;
  const m = g.measureText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const baseX = Math.floor((Math.floor(Math.round(m.width) / 26) + 1) / 2);
  const baseY = Math.round(m.fontBoundingBoxAscent) + Math.round(m.fontBoundingBoxDescent);
  return {baseX, baseY, client: [c.width, c.height], controls: [...document.querySelectorAll(".control")].map(e => {
    const r = e.getBoundingClientRect();
    return {id: Number(e.dataset.id), dlu: e.dataset.dlu, rect: [r.left - c.left, r.top - c.top, r.width, r.height],
            tooLong: e.classList.contains("too-long"), items: (e.querySelector(".items") || {}).textContent};
  }), text: document.body.innerText, listed: document.getElementById("too-long").innerText};
})()"""


def mul_div(value, base, divisor):
    return round(value * base / divisor)


def check_boxes(boxes, template, label):
    bx, by = boxes["baseX"], boxes["baseY"]
    check(bx > 0 and by > 0, f"{label}: base units measured")
    for control in boxes["controls"]:
        dlu = template.get(control["id"]) if template else tuple(map(int, control["dlu"].split()))
        if dlu is None:
            check(False, f"{label}: control {control['id']} is not in the template")
            continue
        x, y, w, h = dlu
        expected = [mul_div(x, bx, 4), mul_div(y, by, 8), mul_div(w, bx, 4), mul_div(h, by, 8)]
        actual = control["rect"]
        # An icon is drawn at least at the icon's size.
        if control["id"] == 1010:
            expected[2], expected[3] = max(expected[2], 32), max(expected[3], 32)
        ok = all(abs(a - e) <= 1 for a, e in zip(actual, expected))
        check(ok, f"{label}: control {control['id']} at {actual}, its template puts it at {expected}")


def main():
    work = tempfile.mkdtemp(prefix="quorvane-browser-")
    env = dict(os.environ, QUORVANE_REGISTRY=os.path.join(work, "registry"),
               QUORVANE_EVENTLOG=os.path.join(work, "events.log"))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    browser = Browser(os.path.join(work, "profile"))
    try:
        document = os.path.join(work, "cases.vqd")
        run(os.path.join(BIN, "quorvane"), "extract", FIXTURE, "-o", document, env=env).check_returncode()
        text = open(document, encoding="utf-8").read()
        # The label "&Name:" translated too long for its control.
        source = re.search(r"<segment><source>(<tag kind=\"inline\" name=\"&amp;\">&amp;</tag><text>Name:</text>)"
                           r"</source></segment>", text)
        check(source is not None, "the fixture's document holds the label &Name:")
        text = text.replace(source.group(0), source.group(0).replace(
            "</source></segment>", "</source><target><tag kind=\"inline\" name=\"&amp;\">&amp;</tag><text>" +
            TOO_LONG + "</text></target></segment>"))
        with open(document, "w", encoding="utf-8") as f:
            f.write(text)

        page = preview(document, line_of(document, "Every control"), os.path.join(work, "cases.exe"), env)
        browser.load(page)
        boxes = browser.evaluate(BOXES)
        check(sorted(c["id"] for c in boxes["controls"]) == sorted(TEMPLATE),
              f"dialog 101 shows its visible controls: {sorted(c['id'] for c in boxes['controls'])}")
        check_boxes(boxes, TEMPLATE, "dialog 101")
        for t in TEXTS:
            check(t in boxes["text"], f"dialog 101 shows '{t}'")
        check("Hidden" not in boxes["text"], "the hidden control is left out")
        combo = next(c for c in boxes["controls"] if c["id"] == 1007)
        check(combo["items"] == COMBO_ITEMS, f"the combo box holds its items: {combo['items']}")
        long_ones = [c["id"] for c in boxes["controls"] if c["tooLong"]]
        check(long_ones == [1000], f"only the over-long label is outlined, not {long_ones}")
        check(TOO_LONG in boxes["listed"], "the over-long label is listed under the picture")
        browser.screenshot("preview-dialog-101.png")

        page = preview(document, line_of(document, "<text>Recent</text>"), os.path.join(work, "menu.exe"), env)
        browser.load(page)
        menu = browser.evaluate("""(() => ({text: document.body.innerText,
          separators: document.querySelectorAll(".separator").length,
          grey: [...document.querySelectorAll(".item.grey .label")].map(e => e.textContent),
          checked: [...document.querySelectorAll(".item.checked .label")].map(e => e.textContent),
          hotkeys: [...document.querySelectorAll("u.hotkey")].map(e => e.textContent).join("")}))()""")
        for t in MENU_TEXTS:
            check(t in menu["text"], f"the menu shows '{t}'")
        check(menu["separators"] == 1, "the menu shows its separator")
        check(menu["grey"] == ["Save"] and menu["checked"] == ["One"], f"grey and checked entries: {menu}")
        check(menu["hotkeys"] == "FOSRxHA", f"the hotkeys are underlined: {menu['hotkeys']}")
        browser.screenshot("preview-menu-200.png")

        if REAL:
            real = os.path.join(work, "real.vqd")
            # The real binary holds its texts in many languages: the English ones.
            run(os.path.join(BIN, "quorvane"), "extract", REAL, "-o", real, "--source-language", "1033",
                env=env).check_returncode()
            page = preview(real, line_of(real, "dialog id="), os.path.join(work, "real-dialog.exe"), env)
            browser.load(page)
            boxes = browser.evaluate(BOXES)
            check(len(boxes["controls"]) > 0, "the real dialog shows controls")
            check_boxes(boxes, None, "the real dialog")
            browser.screenshot("preview-real-dialog.png")
            page = preview(real, line_of(real, "menu id=", 2), os.path.join(work, "real-menu.exe"), env)
            browser.load(page)
            check(browser.evaluate("document.querySelectorAll('.bar-item').length") > 0, "the real menu shows its bar")
            browser.screenshot("preview-real-menu.png")
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
