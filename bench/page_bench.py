#!/usr/bin/env python3
"""The contest pages' figures for a fixture run (bench/page_fixture.sh): the size of the front
page, of every map page and of the whole set, and the time headless Chromium takes to render
the front page and a sample of the map pages (the largest ones and a spread of the others):
from the navigation to the second animation frame after the load event, by which the player
has drawn its cave and flights. Every page timed is also checked for console errors, requests
(tests/replay/check_page.py's checks) and a width above 1,280 px.

usage: page_bench.py RUN_DIR [CHROMIUM] [SAMPLE]
  RUN_DIR holds page.html and page-maps/; SAMPLE map pages are timed (default 20)."""
import os, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "replay"))
import check_page  # noqa: E402

RENDERED = """new Promise(function (done) {
  requestAnimationFrame(function () { requestAnimationFrame(function () {
    done(document.body.getAttribute("data-player") || "static"); }); }); })"""


def render(browser, session, page):
    """Seconds from navigating to the page to its second frame after the load event."""
    browser.events.clear()
    url = "file://" + os.path.abspath(page)
    start = time.monotonic()
    browser.call("Page.navigate", {"url": url}, session)
    browser.wait_for("Page.loadEventFired")
    state = check_page.evaluate(browser, session, RENDERED)
    seconds = time.monotonic() - start
    problems = check_page.page_failures(browser.events, url)
    width = browser.call("Page.getLayoutMetrics", {}, session)["cssContentSize"]["width"]
    if width > 1280:
        problems.append("%s is %d px wide" % (page, width))
    return seconds, state, problems


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    run = sys.argv[1]
    chromium = sys.argv[2] if len(sys.argv) > 2 else "chromium"
    sample = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    front = os.path.join(run, "page.html")
    folder = os.path.join(run, "page-maps")
    maps = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".html"))
    sizes = {m: os.path.getsize(m) for m in maps}
    largest = sorted(maps, key=lambda m: -sizes[m])
    chosen = largest[:sample // 2]
    step = max(1, len(maps) // max(1, sample - len(chosen)))
    chosen += [m for m in maps[::step] if m not in chosen][:sample - len(chosen)]

    def total(path):
        return sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(path) for f in fs)

    mb = 1024.0 * 1024.0
    print("front page: %.2f MB" % (os.path.getsize(front) / mb))
    print("map pages: %d, largest %.3f MB, mean %.3f MB, together %.1f MB" %
          (len(maps), max(sizes.values()) / mb, sum(sizes.values()) / len(maps) / mb,
           sum(sizes.values()) / mb))
    print("the page set (front page and map pages): %.1f MB" %
          ((os.path.getsize(front) + sum(sizes.values())) / mb))
    for extra in ("replays", "pilot-logs"):
        if os.path.isdir(os.path.join(run, extra)):
            print("%s (linked, not part of the pages): %.1f MB" %
                  (extra, total(os.path.join(run, extra)) / mb))

    browser = check_page.Browser(chromium, 1280, 900)
    failures = []
    try:
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget",
                               {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            browser.call(domain + ".enable", {}, session)
        cold, _, problems = render(browser, session, front)  # the browser's first page
        failures += problems
        print("front page, first load of a fresh browser: %.2f s" % cold)
        times = []
        for _ in range(3):
            seconds, _, problems = render(browser, session, front)
            times.append(seconds)
            failures += problems
        print("front page rendered in %.2f s (best of 3; %s)" %
              (min(times), ", ".join("%.2f" % t for t in times)))
        map_times = []
        for m in chosen:
            seconds, state, problems = render(browser, session, m)
            if state != "ready":
                problems.append("%s: the player did not start" % m)
            map_times.append((seconds, m))
            failures += problems
        map_times.sort()
        print("map pages rendered (%d of them): slowest %.2f s (%s, %.3f MB), median %.2f s" %
              (len(map_times), map_times[-1][0], os.path.basename(map_times[-1][1]),
               sizes[map_times[-1][1]] / mb, map_times[len(map_times) // 2][0]))
    finally:
        browser.close()
    for f in failures:
        print("problem: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
