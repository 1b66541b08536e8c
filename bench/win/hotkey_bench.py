#!/usr/bin/env python3
"""Hotkey to overlay under Wine: starts velmora.exe with its timing lines on, opens the overlay with F1 a
number of times (Esc closes it each time) and prints the medians of two figures from the same sessions:
the time from the screenshot hotkey to the overlay being shown with its first frame, and the screen grab
inside it."""

import argparse
import re
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from harness import Harness, focus_virtual_desktop  # noqa: E402

SHOWN = "[velmora] 覆盖层显示 "
ENDED = "[velmora] 截图会话结束"


def ms(pattern, text):
    out = []
    for m in re.finditer(pattern + r"\s*([0-9.]+)ms", text):
        out.append(float(m.group(1)))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--runs", type=int, default=8)
    args = ap.parse_args()
    root = Path(__file__).resolve().parents[2]
    build = Path(args.build)
    h = Harness(build, build / "velmora.exe", str(root / "scripts" / "wine-env"), "hotkey-bench")
    try:
        h.reset_config("hotkey_warned = true\n")
        app = h.start(env={"VELMORA_TIMING": "1"})
        h.wait_until(lambda: "[velmora] Raw Input " in app.stderr_text(), 60, "start-up")
        for n in range(1, args.runs + 1):
            focus_virtual_desktop(h)
            h.xdotool("key", "F1")
            h.wait_until(lambda: app.stderr_text().count(SHOWN) >= n, 30, f"overlay {n}")
            focus_virtual_desktop(h)
            h.xdotool("key", "Escape")
            h.wait_until(lambda: app.stderr_text().count(ENDED) >= n, 30, f"session {n} to end")
        text = app.stderr_text()
    finally:
        h.cleanup()
    shown = ms("热键到覆盖层显示", text)
    grab = ms("抓屏耗时", text)
    if not shown or not grab:
        print("no timing lines found", file=sys.stderr)
        return 1
    print(f"hotkey to overlay shown (first frame included), median of {len(shown)}: "
          f"{statistics.median(shown):.1f} ms")
    print(f"screen grab in the same sessions, median of {len(grab)}: {statistics.median(grab):.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
