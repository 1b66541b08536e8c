"""Typing in place: the text tool, a click, typed text (Latin and CJK), Enter, then a copy: the clipboard
image differs from the plain region exactly around the typed text. And two lines pasted from the clipboard
with Ctrl+V (CR LF between them) make a text of two lines."""

import subprocess
import time

from harness import TestFailure, screen_rgb
from session_steps import (DONE, HEIGHT, LEFT, TOP, WIDTH, clear_clipboard, differing, ended, flat,
                           open_overlay, png_rgb, select, selected_with_screen, start, wait_clipboard_png)

# Where the text is typed, in selection pixels.
TEXT_X, TEXT_Y = 60, 80


def typed_and_copied(h, commit_keys):
    app, expected = selected_with_screen(h)
    h.xdotool("key", "3")  # the text tool
    time.sleep(0.2)
    h.xdotool("mousemove", LEFT + TEXT_X, TOP + TEXT_Y, "click", 1)
    time.sleep(0.3)
    h.xdotool("type", "--delay", "60", "Hello 世界")
    time.sleep(0.4)
    h.screenshot("typing")
    for k in commit_keys:
        h.xdotool("key", k)
        time.sleep(0.3)
    h.xdotool("key", "ctrl+c")
    got = png_rgb(wait_clipboard_png(h), WIDTH, HEIGHT)
    ended(h, app, DONE)
    return set(differing(got, expected, WIDTH))


def check_text_area(bad):
    if not bad:
        raise TestFailure("the copied image shows no text")
    # 24 px text at (60, 80): ten characters, the two CJK ones wide; nothing outside that line changed.
    stray = [p for p in bad if not (TEXT_X - 8 <= p[0] <= TEXT_X + 260 and TEXT_Y - 8 <= p[1] <= TEXT_Y + 40)]
    if stray:
        raise TestFailure(f"{len(stray)} pixels away from the text changed, first at {sorted(stray)[:5]}")
    xs = sorted(p[0] for p in bad)
    # The first glyph starts at the click; the line reaches past the Latin word to the CJK characters.
    if xs[0] > TEXT_X + 6 or xs[-1] < TEXT_X + 90:
        raise TestFailure(f"the text spans x {xs[0]}..{xs[-1]}, not from the click across ten characters")


def test_typed_text_is_in_the_copy(h):
    check_text_area(typed_and_copied(h, ["Return"]))


def test_pasted_lines_are_in_the_copy(h):
    app = start(h)
    before = h.screenshot("before")
    expected = flat(screen_rgb(before, LEFT, TOP, WIDTH, HEIGHT))
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input="Pasted\r\nline".encode(), env=h.env, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    open_overlay(h, app)
    select(h)
    h.xdotool("key", "3")
    time.sleep(0.2)
    h.xdotool("mousemove", LEFT + TEXT_X, TOP + TEXT_Y, "click", 1)
    time.sleep(0.3)
    h.xdotool("key", "ctrl+v")
    time.sleep(0.4)
    h.screenshot("pasted")
    h.xdotool("key", "Return")
    time.sleep(0.3)
    clear_clipboard(h)
    h.xdotool("key", "ctrl+c")
    got = png_rgb(wait_clipboard_png(h), WIDTH, HEIGHT)
    ended(h, app, DONE)
    bad = set(differing(got, expected, WIDTH))
    if not bad:
        raise TestFailure("the copied image shows no pasted text")
    ys = sorted(p[1] for p in bad)
    # Two lines of 24 px text: ink from the first line's top to below the second line's start.
    if ys[0] > TEXT_Y + 8 or ys[-1] < TEXT_Y + 34:
        raise TestFailure(f"the pasted text spans y {ys[0]}..{ys[-1]}, not two lines from the click")
    stray = [p for p in bad if not (TEXT_X - 8 <= p[0] <= TEXT_X + 200 and TEXT_Y - 8 <= p[1] <= TEXT_Y + 80)]
    if stray:
        raise TestFailure(f"{len(stray)} pixels away from the text changed, first at {sorted(stray)[:5]}")
