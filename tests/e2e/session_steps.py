"""Shared steps of the capture-session end-to-end cases: a window of a known pattern under the overlay,
opening the overlay, dragging a selection, waiting for the session to end, and reading images back."""

import subprocess
import time
from pathlib import Path

from harness import TestFailure, focus_virtual_desktop, screen_rgb

SHOWN = "[velmora] 覆盖层显示 1920x1080"
DONE = "[velmora] 覆盖层结束：0"
CANCELLED = "[velmora] 覆盖层结束：1"
ENDED = "[velmora] 截图会话结束"

# The pattern window and a selection inside it.
PATTERN = (300, 200, 640, 360)
LEFT, TOP, RIGHT, BOTTOM = 400, 260, 800, 500
WIDTH, HEIGHT = RIGHT - LEFT, BOTTOM - TOP


def config(h, extra=""):
    h.reset_config("hotkey_warned = true\n" + extra)


def show_pattern(h):
    """A window of a known pattern under where the overlay will be; killed with the harness."""
    p = subprocess.Popen(["wine", str(h.probe_exe), "pattern", *map(str, PATTERN)], env=h.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True)
    h.extra_processes.append(p)
    line = p.stdout.readline().strip()
    if line != "shown":
        raise TestFailure(f"the pattern window did not show: {line!r}")


def start(h, extra=""):
    config(h, extra)
    app = h.start()
    h.wait_until(lambda: "[velmora] Raw Input " in app.stderr_text(), 30, "start-up to register the hotkeys")
    show_pattern(h)
    focus_virtual_desktop(h)
    return app


def open_overlay(h, app, session=1):
    # A window that had the focus and closed leaves the X focus nowhere: give it back to the desktop.
    focus_virtual_desktop(h)
    h.xdotool("key", "F1")
    h.wait_until(lambda: app.stderr_text().count(SHOWN) >= session, 30, f"overlay {session} to show")
    focus_virtual_desktop(h)
    time.sleep(0.3)


def drag(h, x0, y0, x1, y1):
    h.xdotool("mousemove", x0, y0, "mousedown", 1, "sleep", 0.1, "mousemove", (x0 + x1) // 2, (y0 + y1) // 2,
              "sleep", 0.1, "mousemove", x1, y1, "sleep", 0.1, "mouseup", 1)


def select(h):
    drag(h, LEFT, TOP, RIGHT, BOTTOM)
    time.sleep(0.2)


def selected_with_screen(h, extra=""):
    """The program started, the screen's pixels of the selection taken, the overlay open with the selection."""
    app = start(h, extra)
    before = h.screenshot("before")
    expected = flat(screen_rgb(before, LEFT, TOP, WIDTH, HEIGHT))
    clear_clipboard(h)
    open_overlay(h, app)
    select(h)
    return app, expected


def pointer_over_the_overlay(h, x, y):
    """The program started, the screen taken, the overlay open with nothing selected and the pointer come to
    rest at (x, y); returns the app and the screenshot taken before."""
    app = start(h)
    before = h.screenshot("before")
    clear_clipboard(h)
    open_overlay(h, app)
    h.xdotool("mousemove", x - 5, y - 5, "sleep", 0.1, "mousemove", x, y)
    time.sleep(0.3)
    return app, before


def expect_arrow_drawn(got, expected):
    """The copy differs from the plain region along an arrow whose shaft lies on y = 120 from x = 50
    towards its head at x = 300, and nowhere else."""
    bad = set(differing(got, expected, WIDTH))
    on_shaft = [(x, 120) for x in range(80, 250, 10)]
    missing = [p for p in on_shaft if p not in bad]
    if missing:
        raise TestFailure(f"no arrow drawn at {missing[:5]}")
    stray = [p for p in bad if not (30 <= p[0] <= 320 and 90 <= p[1] <= 150)]
    if stray:
        raise TestFailure(f"{len(stray)} pixels away from the arrow changed, first at {sorted(stray)[:5]}")


def ended(h, app, text, session=1):
    h.wait_until(lambda: app.stderr_text().count(text) >= session and app.stderr_text().count(ENDED) >= session,
                 30, f"session {session} to end with {text!r}")


def png_rgb(data, w, hgt):
    r = subprocess.run(["convert", "png:-", "-alpha", "off", "-depth", "8", "rgb:-"], input=data, check=True,
                       capture_output=True, timeout=60)
    if len(r.stdout) != w * hgt * 3:
        raise TestFailure(f"the PNG is not {w}x{hgt}: {len(r.stdout)} bytes of pixels")
    return r.stdout


def image_size(path_or_data):
    args = ["identify", "-format", "%w %h %m", "-"]
    data = path_or_data if isinstance(path_or_data, bytes) else Path(path_or_data).read_bytes()
    r = subprocess.run(args, input=data, check=True, capture_output=True, timeout=60)
    w, hgt, kind = r.stdout.decode().split()
    return int(w), int(hgt), kind


def flat(rows):
    return b"".join(bytes(p) for row in rows for p in row)


def differing(a, b, w):
    return [(i // 3 % w, i // 3 // w) for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]


def clear_clipboard(h):
    # xclip stays behind as the selection's owner until Wine takes it back: it must not hold the test's
    # output open, or the run never ends.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=b"-", env=h.env, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_clipboard_png(h, timeout=30):
    def png():
        data = h.clipboard("image/png")
        return data if data and data.startswith(b"\x89PNG") else None
    return h.wait_until(png, timeout, "a PNG on the clipboard", interval=0.05)


# Quick saves go to C:\velmora-shots as "shot" in the given format.
QUICK = 'name_style = "datetime"\n[quick_save]\ndir = "C:\\\\velmora-shots"\nname = "shot"\nformat = "{fmt}"\n' \
        'notify = {notify}\n'


def quick_dir(h):
    return h.prefix / "drive_c" / "velmora-shots"
