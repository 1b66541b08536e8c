"""Copy ends a session with exactly the selected pixels (and what was drawn on them) on the clipboard as
PNG; before anything is selected, C copies the colour under the pointer as text; Esc with annotations
asks first, and a second Esc discards without writing anything."""

import shutil
import time

from harness import TestFailure, screen_rgb
from session_steps import (CANCELLED, DONE, ENDED, HEIGHT, LEFT, QUICK, TOP, WIDTH, clear_clipboard,
                           differing, drag, ended, expect_arrow_drawn, image_size, open_overlay, png_rgb,
                           pointer_over_the_overlay, quick_dir, select, selected_with_screen, start,
                           wait_clipboard_png)


def test_copy_puts_the_selected_pixels_on_the_clipboard(h):
    app, expected = selected_with_screen(h)
    h.xdotool("key", "ctrl+c")
    data = wait_clipboard_png(h)
    ended(h, app, DONE)
    got = png_rgb(data, WIDTH, HEIGHT)
    bad = differing(got, expected, WIDTH)
    if bad:
        raise TestFailure(f"{len(bad)} pixels differ from the screen, first at {bad[:5]}")


def test_copy_with_an_arrow_drawn(h):
    app, expected = selected_with_screen(h)
    h.xdotool("key", "2")  # the arrow tool
    drag(h, LEFT + 50, TOP + 120, LEFT + 300, TOP + 120)
    time.sleep(0.2)
    h.xdotool("key", "ctrl+c")
    got = png_rgb(wait_clipboard_png(h), WIDTH, HEIGHT)
    ended(h, app, DONE)
    expect_arrow_drawn(got, expected)


def test_copy_of_the_whole_screen_timed(h):
    app = start(h)
    clear_clipboard(h)
    open_overlay(h, app)
    h.xdotool("mousemove", 960, 540)
    h.xdotool("key", "f")  # the whole monitor
    time.sleep(0.3)
    t0 = time.monotonic()
    h.xdotool("key", "ctrl+c")
    data = wait_clipboard_png(h)
    elapsed = time.monotonic() - t0
    ended(h, app, DONE)
    w, hgt, kind = image_size(data)
    if (w, hgt, kind) != (1920, 1080, "PNG"):
        raise TestFailure(f"the clipboard holds a {w}x{hgt} {kind}")
    print(f"copy key to PNG on the clipboard, 1920x1080: {elapsed * 1000:.0f} ms", flush=True)


def test_esc_with_annotations_asks_then_discards(h):
    shutil.rmtree(quick_dir(h), ignore_errors=True)
    app = start(h, QUICK.format(fmt="png", notify="false"))
    clear_clipboard(h)
    open_overlay(h, app)
    select(h)
    h.xdotool("key", "1")  # the rectangle tool
    drag(h, LEFT + 20, TOP + 20, LEFT + 120, TOP + 90)
    time.sleep(0.2)
    h.xdotool("key", "Escape")
    time.sleep(0.5)
    if app.stderr_text().count(ENDED):
        raise TestFailure("the first Esc ended the session with annotations")
    h.xdotool("key", "Escape")
    ended(h, app, CANCELLED)
    if quick_dir(h).exists() and any(quick_dir(h).iterdir()):
        raise TestFailure("a file was written")
    data = h.clipboard("image/png")
    if data and data.startswith(b"\x89PNG"):
        raise TestFailure("an image reached the clipboard")


def test_c_copies_the_colour_under_the_pointer_as_text(h):
    x, y = LEFT + 37, TOP + 21
    app, before = pointer_over_the_overlay(h, x, y)
    h.xdotool("key", "c")
    ended(h, app, DONE)
    r, g, b = screen_rgb(before, x, y, 1, 1)[0][0]
    expected = f"#{r:02X}{g:02X}{b:02X}"
    got = h.wait_until(lambda: (h.clipboard("UTF8_STRING") or b"").decode() == expected and expected, 30,
                       f"{expected} on the clipboard")
    if got != expected:
        raise TestFailure(f"the clipboard holds {got!r}, not {expected!r}")

