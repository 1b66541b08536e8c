"""Keyboard and wheel adjustments: the arrow keys move the rectangle just drawn (it stays selected) by a
pixel per press, and two wheel notches up over it widen its outline by 2 px."""

import time

from harness import TestFailure
from session_steps import (DONE, HEIGHT, LEFT, TOP, WIDTH, drag, ended, png_rgb, selected_with_screen,
                           wait_clipboard_png)

RED = (229, 57, 53)  # the first swatch


def test_arrows_move_and_the_wheel_widens_the_selected_rectangle(h):
    app, plain = selected_with_screen(h)
    h.xdotool("key", "1")  # the rectangle tool
    drag(h, LEFT + 40, TOP + 30, LEFT + 200, TOP + 120)
    time.sleep(0.3)
    h.xdotool("key", "--delay", "40", *(["Right"] * 10))
    time.sleep(0.3)
    # Over the rectangle's right edge (now at x = 210): two notches up, the outline 4 -> 6 px.
    h.xdotool("mousemove", LEFT + 210, TOP + 75, "sleep", 0.1, "click", "--repeat", 2, "--delay", 100, 4)
    time.sleep(0.3)
    h.xdotool("key", "ctrl+c")
    got = png_rgb(wait_clipboard_png(h), WIDTH, HEIGHT)
    ended(h, app, DONE)

    def px(data, x, y):
        i = (y * WIDTH + x) * 3
        return tuple(data[i:i + 3])

    if px(got, 40, 75) != px(plain, 40, 75):
        raise TestFailure("the rectangle's left edge is still where it was drawn")
    if px(got, 50, 75) != RED:
        raise TestFailure(f"no outline at the moved left edge: {px(got, 50, 75)}")
    # A 6-px outline centred on x = 210 fills 207..212; a 4-px one only 208..211.
    row = [px(got, x, 75) == RED for x in range(202, 219)]
    if sum(row) != 6:
        raise TestFailure(f"the right edge's outline is {sum(row)} px wide, not widened to 6")
