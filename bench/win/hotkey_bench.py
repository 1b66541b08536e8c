#!/usr/bin/env python3
"""Hotkey to overlay under Wine: starts velmora.exe with its timing lines on, opens the overlay with F1 a
number of times (Esc closes it each time, then half a second passes, as between a user's captures) and
prints the medians of the figures from the same sessions:
the time from the screenshot hotkey to the overlay being shown with its first frame, and the steps
inside it (the screen grab, the window made beside it, the record's set-up, SetWindowPos, the first
frame). With --floor (the floor program, floor_bench_win.exe) it runs the floor in the same Wine
environment right before and right after the sessions and prints the ratio to the median of both, since
other work on the machine moves both figures."""

import argparse
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from harness import Harness, focus_virtual_desktop  # noqa: E402

SHOWN = "[velmora] 覆盖层显示 "
ENDED = "[velmora] 截图会话结束"
MS = r"\s*([0-9.]+)(ms|µs|s)"

# (label, pattern before a duration): the steps of one session, in the order they happen.
STEPS = [
    ("screen grab (on its own thread)", "抓屏耗时"),
    ("  of it BitBlt", r"\] BitBlt"),
    ("  of it alpha bytes set", "拷贝\\+交换"),
    ("window made beside the grab", "CreateWindowEx"),
    ("dimmed canvas and first frame, one pass", "暗化"),
    ("set-up after the grab, to SetWindowPos", "建窗\\+初始化"),
    ("SetWindowPos", "SetWindowPos"),
    ("first frame (WM_PAINT)", "首帧"),
]


def durations(pattern, text):
    out = []
    scale = {"ms": 1.0, "µs": 0.001, "s": 1000.0}
    for m in re.finditer(pattern + MS, text):
        out.append(float(m.group(1)) * scale[m.group(2)])
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--runs", type=int, default=8)
    ap.add_argument("--wine-dir", help="the Wine environment to run in (default: the build's)")
    ap.add_argument("--floor", help="the floor program to run before and after the sessions")
    ap.add_argument("--pause", type=float, default=0.5, help="seconds between one session's end and the next hotkey")
    args = ap.parse_args()
    root = Path(__file__).resolve().parents[2]
    build = Path(args.build)
    h = Harness(build, build / "velmora.exe", str(root / "scripts" / "wine-env"), "hotkey-bench",
                wine_dir=args.wine_dir)
    floor_runs = []

    def run_floor():
        if not args.floor:
            return
        out = subprocess.run(["wine", args.floor, str(args.runs)], env=h.env, capture_output=True, text=True,
                             timeout=300).stdout.replace("\r", "")
        for line in out.splitlines():
            if line.startswith("floor runs:"):
                floor_runs.extend(float(v) for v in line.split(":", 1)[1].split())
            else:
                print(line)

    try:
        run_floor()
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
            # A user's next hotkey finds the program idle: the next session's threads are ready again
            # (they warm up right after a session ends). --pause 0 measures hotkeys back to back.
            time.sleep(args.pause)
        text = app.stderr_text()
    finally:
        h.cleanup()
    run_floor()
    shown = durations("热键到覆盖层显示", text)
    if not shown:
        print("no timing lines found", file=sys.stderr)
        return 1
    size = re.search(r"截图会话抓屏 (\d+x\d+)", text)
    median = statistics.median(shown)
    print(f"hotkey to overlay shown (first frame included) at {size.group(1) if size else '?'}, "
          f"median of {len(shown)}: {median:.1f} ms (min {min(shown):.1f}, max {max(shown):.1f})")
    for label, pattern in STEPS:
        values = durations(pattern, text)
        if values:
            print(f"  {label}: {statistics.median(values):.1f} ms")
    if floor_runs:
        floor = statistics.median(floor_runs)
        print(f"floor, median of {len(floor_runs)} runs before and after the sessions: {floor:.1f} ms")
        print(f"ratio hotkey-to-overlay / floor: {median / floor:.2f} (target 1.10)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
