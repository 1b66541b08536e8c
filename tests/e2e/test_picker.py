"""The colour picker before a selection: its box shows beside the pointer, a lone Shift tap switches the
colour text to rgb, Shift with an arrow key does not switch it again, and C copies the text of the pixel
under the (arrow-moved) sample."""

import time

from harness import TestFailure, screen_rgb
from session_steps import DONE, LEFT, TOP, ended, pointer_over_the_overlay


def test_shift_tap_switches_the_format_and_c_copies_it(h):
    x, y = LEFT + 37, TOP + 21
    app, before = pointer_over_the_overlay(h, x, y)
    shot = h.screenshot("picker")
    # The box stands 20 px right of and below the pointer: its opaque panel differs from the screen.
    box = screen_rgb(shot, x + 24, y + 24, 60, 60)
    plain = screen_rgb(before, x + 24, y + 24, 60, 60)
    if box == plain:
        raise TestFailure("no picker box beside the pointer")
    h.xdotool("key", "shift")  # hex -> rgb
    time.sleep(0.2)
    h.xdotool("key", "shift+Right")  # moves the sample one pixel; no second switch
    time.sleep(0.3)
    h.xdotool("key", "c")
    ended(h, app, DONE)
    r, g, b = screen_rgb(before, x + 1, y, 1, 1)[0][0]
    expected = f"rgb({r}, {g}, {b})"
    got = h.wait_until(lambda: (h.clipboard("UTF8_STRING") or b"").decode() == expected and expected, 30,
                       f"{expected} on the clipboard")
    if got != expected:
        raise TestFailure(f"the clipboard holds {got!r}, not {expected!r}")
