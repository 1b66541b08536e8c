"""Window snapping in the overlay: hovering a plain window shows exactly its rectangle (outlined, brighter
than the dimmed rest, with its size label); a click selects exactly that rectangle, so copying gives that
window's pixels; moving to another window takes the highlight and its label away from the first. Under
Wine UI Automation is not registered: control snapping falls back to windows alone, silently."""

import subprocess
import time

from harness import TestFailure, screen_rgb
from session_steps import (DONE, PATTERN, clear_clipboard, ended, flat, image_size, open_overlay, png_rgb, start,
                           wait_clipboard_png)

BLUE = (26, 115, 232)
# A second window of the pattern, apart from the first.
OTHER = (1200, 640, 300, 200)


def near(a, b, tolerance=12):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def outlined(shot, rect):
    """The blue outline lies on the rectangle's edges (the middle of each side is sampled)."""
    x, y, w, hgt = rect
    samples = [(x, y + hgt // 2), (x + w - 1, y + hgt // 2), (x + w // 2, y), (x + w // 2, y + hgt - 1)]
    return all(near(screen_rgb(shot, sx, sy, 1, 1)[0][0], BLUE) for sx, sy in samples)


def label_pixels(shot, rect):
    """White pixels of a size label just above or below the rectangle: nothing else there is that bright
    (the dimmed capture stays below 135, the highlighted window below 225)."""
    x, y, w, hgt = rect
    count = 0
    for top in (max(0, y - 40), y + hgt + 2):
        rows = screen_rgb(shot, x, top, min(w, 220), 38)
        count += sum(1 for row in rows for p in row if min(p) >= 250)
    return count


def show_other_pattern(h):
    p = subprocess.Popen(["wine", str(h.probe_exe), "pattern", *map(str, OTHER)], env=h.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True)
    h.extra_processes.append(p)
    if p.stdout.readline().strip() != "shown":
        raise TestFailure("the second pattern window did not show")


# The colour picker's box beside the pointer would cover the outline's samples: these sessions go without it.
NO_PICKER = "color_picker = false\n"


def hover_until_outlined(h, point, rect, name):
    h.xdotool("mousemove", *point)
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        shot = h.screenshot(name)
        if outlined(shot, rect):
            return shot
        # A move of one pixel more, in case the first arrived before the overlay took the pointer.
        h.xdotool("mousemove_relative", "--", 1, 0)
        time.sleep(0.2)
    raise TestFailure(f"no outline on {rect} after hovering {point}")


def test_hover_shows_the_window_and_a_click_selects_exactly_it(h):
    app = start(h, NO_PICKER)
    before = h.screenshot("before")
    x, y, w, hgt = PATTERN
    expected = flat(screen_rgb(before, x, y, w, hgt))
    clear_clipboard(h)
    open_overlay(h, app)
    shot = hover_until_outlined(h, (x + 200, y + 150), PATTERN, "hovered")

    # Inside, the window shows its own pixels at 225/256; outside, the capture is dimmed to 135/256.
    inside = screen_rgb(shot, x + 100, y + 100, 1, 1)[0][0]
    clean = screen_rgb(before, x + 100, y + 100, 1, 1)[0][0]
    if not near(inside, tuple(c * 225 // 256 for c in clean), 3):
        raise TestFailure(f"the snapped window shows {inside}, not 225/256 of {clean}")
    outside = screen_rgb(shot, x - 60, y + 100, 1, 1)[0][0]
    clean_outside = screen_rgb(before, x - 60, y + 100, 1, 1)[0][0]
    if not near(outside, tuple(c * 135 // 256 for c in clean_outside), 3):
        raise TestFailure(f"outside the window {outside}, not dimmed from {clean_outside}")
    if label_pixels(shot, PATTERN) < 20:
        raise TestFailure("no size label next to the snapped window")

    # A click without movement takes the window's rectangle as the selection.
    h.xdotool("click", 1)
    time.sleep(0.3)
    h.xdotool("key", "ctrl+c")
    data = wait_clipboard_png(h)
    ended(h, app, DONE)
    if image_size(data)[:2] != (w, hgt):
        raise TestFailure(f"the copied image is {image_size(data)[:2]}, not the window's {(w, hgt)}")
    got = png_rgb(data, w, hgt)
    if got != expected:
        raise TestFailure("the copied pixels are not the window's")
    text = app.stderr_text()
    if "uia:" not in text:
        raise TestFailure("the UI Automation worker left no trace in the debug log")


def test_moving_to_another_window_takes_the_highlight_and_label_along(h):
    app = start(h, NO_PICKER)
    show_other_pattern(h)
    open_overlay(h, app)
    x, y, w, hgt = PATTERN
    first = hover_until_outlined(h, (x + 200, y + 150), PATTERN, "first")
    if label_pixels(first, PATTERN) < 20:
        raise TestFailure("no size label next to the first window")
    ox, oy, ow, oh = OTHER
    second = hover_until_outlined(h, (ox + 100, oy + 100), OTHER, "second")
    if outlined(second, PATTERN):
        raise TestFailure("the first window is still outlined")
    if label_pixels(second, PATTERN):
        raise TestFailure("the first window's size label was left behind")
    if label_pixels(second, OTHER) < 20:
        raise TestFailure("no size label next to the second window")
    h.xdotool("key", "Escape")
    time.sleep(0.2)
