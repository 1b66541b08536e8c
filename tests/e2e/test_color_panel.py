"""The colour panel: a double-click on the first swatch of the toolbar opens it, a click on its green
preset makes that the swatch colour, and a rectangle drawn next has that colour in the copy."""

import time

from harness import TestFailure, screen_rgb
from session_steps import (BOTTOM, DONE, HEIGHT, LEFT, TOP, WIDTH, clear_clipboard, drag, ended, open_overlay,
                           png_rgb, select, start, wait_clipboard_png)

SWATCH = (229, 57, 53)  # the first swatch's default colour
GREEN = (0x43, 0xA0, 0x47)  # preset 6


def find_colour(shot, colour, x, y, w, hgt):
    """The centre of the pixels of exactly this colour in the rectangle of the screenshot, or None."""
    rows = screen_rgb(shot, x, y, w, hgt)
    hits = [(x + c, y + r) for r, row in enumerate(rows) for c, p in enumerate(row) if p == colour]
    if not hits:
        return None
    xs = sorted(p[0] for p in hits)
    ys = sorted(p[1] for p in hits)
    return xs[len(xs) // 2], ys[len(ys) // 2]


def test_a_preset_colours_the_next_rectangle(h):
    app = start(h)
    clear_clipboard(h)
    open_overlay(h, app)
    select(h)
    shot = h.screenshot("toolbar")
    # The colour buttons follow the twelve tool buttons of the bar under the selection.
    swatch = find_colour(shot, SWATCH, LEFT + 360, BOTTOM + 8, 120, 40)
    if not swatch:
        raise TestFailure("no swatch button on the toolbar")
    h.xdotool("mousemove", *swatch, "sleep", 0.1, "click", "--repeat", 2, "--delay", 80, 1)
    time.sleep(0.5)
    shot = h.screenshot("panel")
    preset = find_colour(shot, GREEN, LEFT, TOP - 40, WIDTH + 200, HEIGHT + 80)
    if not preset:
        raise TestFailure("the colour panel with its presets did not open")
    h.xdotool("mousemove", *preset, "sleep", 0.1, "click", 1)
    time.sleep(0.3)
    h.xdotool("key", "1")  # the rectangle tool; the panel closes
    time.sleep(0.2)
    drag(h, LEFT + 40, TOP + 30, LEFT + 200, TOP + 120)
    time.sleep(0.3)
    h.xdotool("key", "ctrl+c")
    got = png_rgb(wait_clipboard_png(h), WIDTH, HEIGHT)
    ended(h, app, DONE)

    def px(x, y):
        i = (y * WIDTH + x) * 3
        return tuple(got[i:i + 3])

    # The rectangle's 4-px outline along its top edge and its left edge, away from the corners.
    edge = [px(x, 30) for x in range(80, 160, 8)] + [px(40, y) for y in range(50, 100, 8)]
    wrong = [p for p in edge if p != GREEN]
    if wrong:
        raise TestFailure(f"{len(wrong)} outline pixels are not the preset's colour: {wrong[:4]}")
