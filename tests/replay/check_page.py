#!/usr/bin/env python3
"""Opens a local web page in headless Chromium, driven over its DevTools pipe, and checks it:
no console error or uncaught exception, no request but the page itself, no wider than 1280
px, and the pilot names of its leaderboard ("table.leaderboard td.pilot") in the order
expected. Saves a screenshot.

usage: check_page.py CHROMIUM PAGE EXPECTED_ORDER_FILE SCREENSHOT_PNG
       check_page.py --player CHROMIUM MAP_PAGE EXPECTED_POSITIONS_JSON SCREENSHOT_PNG
The second form checks a map page (no wider either) and its player: for each {"time": T, "landers": [[x, y], ...]}
of the JSON list it drags the time bar to T and checks that every drawn lander
("#lander-I circle") stands within 0.08 world units of its expected place; then it plays
for a moment and checks that the clock moved.
Exits 0 when every check holds, 1 with the failures on stdout otherwise."""
import base64, json, os, subprocess, sys, tempfile

FLAGS = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--remote-debugging-pipe"]


class Browser:
    def __init__(self, chromium, width, height):
        self.profile = tempfile.TemporaryDirectory(prefix="quarn_chromium_")
        flags = FLAGS + ["--user-data-dir=" + self.profile.name,
                         "--window-size=%d,%d" % (width, height)]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to start as root
        to_child, self.to_browser = os.pipe()
        self.from_browser, from_child = os.pipe()

        def pipes_on_3_and_4():  # the DevTools pipe: commands on fd 3, answers on fd 4
            os.dup2(to_child, 3)
            os.dup2(from_child, 4)
        self.process = subprocess.Popen([chromium] + flags + ["about:blank"], pass_fds=(3, 4),
                                        preexec_fn=pipes_on_3_and_4, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        os.close(to_child)
        os.close(from_child)
        self.out = os.fdopen(self.to_browser, "wb")
        self.inp = os.fdopen(self.from_browser, "rb")
        self.buffer, self.last_id, self.events = b"", 0, []

    def receive(self):
        while b"\0" not in self.buffer:
            chunk = self.inp.read1(1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed its DevTools pipe: " +
                                   self.process.stderr.read().decode(errors="replace")[-2000:])
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.out.write(json.dumps(message).encode() + b"\0")
        self.out.flush()
        while True:
            answer = self.receive()
            if answer.get("id") == self.last_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_for(self, method):
        while not any(e.get("method") == method for e in self.events):
            self.events.append(self.receive())

    def close(self):
        try:
            self.call("Browser.close")
        finally:
            self.process.wait(timeout=30)
            self.profile.cleanup()


def open_page(browser, page):
    """Opens the page in a new tab; its session and URL once the load event fired."""
    target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = browser.call("Target.attachToTarget",
                           {"targetId": target, "flatten": True})["sessionId"]
    for domain in ("Page", "Runtime", "Log", "Network"):
        browser.call(domain + ".enable", {}, session)
    url = "file://" + os.path.abspath(page)
    browser.call("Page.navigate", {"url": url}, session)
    browser.wait_for("Page.loadEventFired")
    return session, url


def evaluate(browser, session, expression):
    answer = browser.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                               "awaitPromise": True}, session)
    if "exceptionDetails" in answer:
        raise RuntimeError("%s: %s" % (expression, answer["exceptionDetails"]))
    return answer["result"].get("value")


def screenshot_to(browser, session, screenshot, width):
    size = browser.call("Page.getLayoutMetrics", {}, session)["cssContentSize"]
    shot = browser.call("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": width, "height": min(size["height"], 12000),
                 "scale": 1}}, session)
    with open(screenshot, "wb") as f:
        f.write(base64.b64decode(shot["data"]))
    return size


def check(chromium, page, expected, screenshot, width=1280, height=900):
    browser = Browser(chromium, width, height)
    try:
        session, url = open_page(browser, page)
        names = evaluate(browser, session,
                         "JSON.stringify(Array.from(document.querySelectorAll("
                         "'table.leaderboard td.pilot')).map(e => { const c = "
                         "e.querySelector('[title]'); return c ? c.title : e.textContent; }))")
        size = screenshot_to(browser, session, screenshot, width)
    finally:
        browser.close()

    failures = page_failures(browser.events, url)
    if size["width"] > width:
        failures.append("the page is %d px wide" % size["width"])
    if json.loads(names) != expected:
        failures.append("leaderboard %s, expected %s" % (json.loads(names), expected))
    return failures


SEEK = """(function (t) {
  var bar = document.getElementById("time");
  bar.value = t;
  bar.dispatchEvent(new Event("input"));
  return JSON.stringify(Array.from(document.querySelectorAll("g.lander circle")).map(
      function (c) { return [Number(c.getAttribute("cx")), Number(c.getAttribute("cy"))]; }));
})(%r)"""


def check_player(chromium, page, expected, screenshot, width=1280, height=900):
    """The player's landers where `expected` says at each time, and playing moves the clock."""
    browser = Browser(chromium, width, height)
    failures = []
    try:
        session, url = open_page(browser, page)
        if evaluate(browser, session, "document.body.getAttribute('data-player')") != "ready":
            failures.append("the player did not start")
        for moment in expected:
            drawn = json.loads(evaluate(browser, session, SEEK % str(moment["time"])))
            if len(drawn) != len(moment["landers"]):
                failures.append("%d landers drawn, %d expected" %
                                (len(drawn), len(moment["landers"])))
                continue
            for i, (got, want) in enumerate(zip(drawn, moment["landers"])):
                if abs(got[0] - want[0]) > 0.08 or abs(got[1] - want[1]) > 0.08:
                    failures.append("at %s s lander %d drawn at %s, the replay has %s" %
                                    (moment["time"], i, got, want))
        size = screenshot_to(browser, session, screenshot, width)
        if size["width"] > width:
            failures.append("the page is %d px wide" % size["width"])
        evaluate(browser, session, SEEK % "0")
        evaluate(browser, session, "document.getElementById('play').click()")
        clock = evaluate(browser, session, "new Promise(function (done) { setTimeout(function "
                                           "() { done(document.getElementById('clock')"
                                           ".textContent); }, 400); })")
        if clock == "0.00 s":
            failures.append("playing did not move the clock")
    finally:
        browser.close()
    return failures + page_failures(browser.events, url)


def page_failures(events, url):
    failures = []
    for e in events:
        method, params = e.get("method"), e.get("params", {})
        if method == "Runtime.exceptionThrown":
            failures.append("uncaught exception: %s" % params["exceptionDetails"].get("text"))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            failures.append("console %s: %s" % (params["type"], params.get("args")))
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            failures.append("console error: %s" % params["entry"].get("text"))
        elif method == "Network.requestWillBeSent" and params["request"]["url"] != url:
            failures.append("request: %s" % params["request"]["url"])
    return failures


if __name__ == "__main__":
    arguments = sys.argv[1:]
    player = arguments[:1] == ["--player"]
    if player:
        arguments = arguments[1:]
    if len(arguments) != 4:
        sys.exit(__doc__)
    chromium, page, expected_file, screenshot = arguments
    with open(expected_file, encoding="utf-8") as f:
        if player:
            problems = check_player(chromium, page, json.load(f), screenshot)
        else:
            expected = [line.rstrip("\n") for line in f if line.strip()]
            problems = check(chromium, page, expected, screenshot)
    for p in problems:
        print("check_page: " + p)
    sys.exit(1 if problems else 0)
