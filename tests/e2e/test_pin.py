"""Pins: the pin key turns a selection into a "velmora.pin" window at its place showing the captured pixels
(also once the window under it has gone); a PNG on the X clipboard and the pin hotkey or the tray command
make a pin of that image; the wheel zooms a pin, its context menu copies and saves it, dragging and the
arrow keys move it, Esc and a double-click close it, the border hotkey toggles and saves the border, and
Space edits it in the overlay, in a window with room for the toolbar below the image: it comes back with what
was drawn, or unchanged after Esc."""

import shutil
import subprocess
import time
import tomllib

from harness import TestFailure, focus_virtual_desktop, screen_rgb
from session_steps import (DONE, HEIGHT, LEFT, TOP, WIDTH, clear_clipboard, differing, drag, ended, flat,
                           open_overlay, png_rgb, select, start, wait_clipboard_png)

BORDER = (0x1E, 0x90, 0xFF)


def pins(h):
    return [w for w in h.windows_of("velmora.hidden") if w["class"] == "velmora.pin"]


def one_pin(h, what="a pin", visible=True):
    def found():
        ws = [w for w in pins(h) if w["visible"] == visible]
        return ws[0] if len(ws) == 1 else None
    return h.wait_until(found, 30, what)


def rect(w):
    return tuple(int(v) for v in w["rect"].split(","))


def kill_pattern(h):
    for p in h.extra_processes:
        p.kill()
        p.wait(timeout=10)
    h.extra_processes.clear()


def pinned_selection(h):
    """The program started, the selection pinned with the pin key; the pattern window under it closed.
    Returns the app, the screen's pixels of the selection before, and the pin's window."""
    app = start(h)
    before = h.screenshot("before")
    expected = flat(screen_rgb(before, LEFT, TOP, WIDTH, HEIGHT))
    open_overlay(h, app)
    select(h)
    h.xdotool("key", "F3")
    ended(h, app, DONE)
    pin = one_pin(h)
    kill_pattern(h)
    focus_virtual_desktop(h)
    return app, expected, pin


def open_context_menu(h, pin):
    """A right click inside the pin, and its context menu showing."""
    x, y, _, _ = rect(pin)
    h.xdotool("mousemove", x + 40, y + 40)
    time.sleep(0.2)
    h.xdotool("click", "3")
    h.wait_until(lambda: h.shown_windows("#32768"), 15, "the context menu")


def wait_pixels(h, x, y, w, hgt, expected, what):
    """Waits until the screen shows `expected` (flat RGB) in the rectangle; returns the differing pixels."""
    last = []

    def same():
        nonlocal last
        got = flat(screen_rgb(h.screenshot("pin"), x, y, w, hgt))
        last = differing(got, expected, w)
        return not last
    try:
        h.wait_until(same, 15, what, interval=0.3)
    except TestFailure:
        raise TestFailure(f"{what}: {len(last)} pixels differ, first at {last[:5]}")


def test_pin_key_pins_the_selection_in_place(h):
    app, expected, pin = pinned_selection(h)
    if pin["title"] != "velmora.pin":
        raise TestFailure(f"the pin's title is {pin['title']!r}")
    # The border is on by default: the window is 1 pixel larger on each side, its image where it was taken.
    if rect(pin) != (LEFT - 0, TOP - 0, WIDTH + 2, HEIGHT + 2):
        raise TestFailure(f"the pin window is at {rect(pin)}")
    wait_pixels(h, LEFT + 1, TOP + 1, WIDTH, HEIGHT, expected, "the pin to show the captured pixels")
    ring = screen_rgb(h.screenshot("ring"), LEFT, TOP, WIDTH + 2, 1)[0]
    if any(p != BORDER for p in ring):
        raise TestFailure(f"the top border row is not #1E90FF: {sorted(set(ring))[:3]}")


def test_wheel_zooms_the_pin_and_esc_closes_it(h):
    app, expected, pin = pinned_selection(h)
    x, y, w, hgt = rect(pin)
    h.xdotool("mousemove", x + w // 2, y + hgt // 2)
    time.sleep(0.2)
    h.xdotool("click", "4")  # one notch up: x 1.1
    grown = h.wait_until(lambda: (lambda p: p if p and rect(p)[2] > w else None)(next(iter(pins(h)), None)), 15,
                         "the pin to grow")
    gx, gy, gw, gh = rect(grown)
    if (gw, gh) != (round(w * 1.1), round(hgt * 1.1)):
        raise TestFailure(f"one notch made {gw}x{gh} of {w}x{hgt}")
    if abs((gx + gw // 2) - (x + w // 2)) > 1 or abs((gy + gh // 2) - (y + hgt // 2)) > 1:
        raise TestFailure(f"the zoom moved the centre: {rect(grown)} from {rect(pin)}")
    h.xdotool("click", "1")  # focus the pin
    h.xdotool("key", "Escape")
    h.wait_until(lambda: not pins(h), 15, "Esc to close the pin")
    if app.exit_code() is not None:
        raise TestFailure("the program ended with the pin")


def test_context_menu_copy_puts_the_pin_on_the_clipboard(h):
    app, expected, pin = pinned_selection(h)
    clear_clipboard(h)
    open_context_menu(h, pin)
    h.xdotool("key", "Down", "Down", "Return")  # Edit, Copy
    got = png_rgb(wait_clipboard_png(h), WIDTH, HEIGHT)
    bad = differing(got, expected, WIDTH)
    if bad:
        raise TestFailure(f"{len(bad)} copied pixels differ from the selection, first at {bad[:5]}")
    if len(pins(h)) != 1:
        raise TestFailure("the copy closed the pin")


def png_of(h, w, hgt, pixel):
    """A w x hgt PNG whose pixel (x, y) is pixel(x, y) = (r, g, b)."""
    raw = bytes(c for yy in range(hgt) for xx in range(w) for c in pixel(xx, yy))
    return subprocess.run(["convert", "-size", f"{w}x{hgt}", "-depth", "8", "rgb:-", "png:-"], input=raw,
                          check=True, capture_output=True, timeout=60).stdout


def clipboard_png_pinned(h, how):
    """A PNG on the X clipboard, pinned by `how`; checks the pin's size, centred place and pixels."""
    app = start(h, 'pin_position = "center"\n')
    kill_pattern(h)
    w, hgt = 120, 80
    pixel = lambda x, y: (x * 2 % 256, y * 3 % 256, 200)  # noqa: E731
    png = png_of(h, w, hgt, pixel)
    holder = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i"], stdin=subprocess.PIPE,
                              env=h.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    holder.stdin.write(png)
    holder.stdin.close()
    h.extra_processes.append(holder)
    h.wait_until(lambda: (h.clipboard("image/png") or b"") == png, 15, "the PNG on the X clipboard")
    focus_virtual_desktop(h)
    h.xdotool("mousemove", 960, 540)
    how()
    pin = one_pin(h, "a pin from the clipboard")
    x, y, pw, ph = rect(pin)
    if (pw, ph) != (w + 2, hgt + 2):
        raise TestFailure(f"the pin is {pw}x{ph}, not the image's {w}x{hgt} with its border")
    # Centred on the monitor under the pointer (1920 x 1080), the first pin without a cascade step.
    if (x, y) != (960 - w // 2, 540 - hgt // 2):
        raise TestFailure(f"the pin is at {(x, y)}")
    expected = bytes(c for yy in range(hgt) for xx in range(w) for c in pixel(xx, yy))
    wait_pixels(h, x + 1, y + 1, w, hgt, expected, "the pin to show the clipboard image")


def test_pin_hotkey_pins_the_png_on_the_clipboard(h):
    clipboard_png_pinned(h, lambda: h.xdotool("key", "F3"))


def test_tray_command_pins_the_png_on_the_clipboard(h):
    clipboard_png_pinned(h, lambda: h.post("velmora.hidden", 0x0111, 40002))  # WM_COMMAND "Pin from clipboard"


def test_space_edits_the_pin_and_it_comes_back_with_the_annotation(h):
    app, expected, pin = pinned_selection(h)
    x, y, w, hgt = rect(pin)
    h.xdotool("mousemove", x + 10, y + 10)
    h.xdotool("click", "1")
    time.sleep(0.2)
    h.xdotool("key", "space")
    h.wait_until(lambda: app.stderr_text().count("[velmora] 覆盖层显示") >= 2, 30, "the edit overlay")
    focus_virtual_desktop(h)
    time.sleep(0.3)
    # The rectangle tool is armed in an edit: a frame inside the image.
    drag(h, LEFT + 50, TOP + 50, LEFT + 200, TOP + 150)
    time.sleep(0.3)
    h.xdotool("key", "Return")
    h.wait_until(lambda: app.stderr_text().count(DONE) >= 2, 30, "the edit to be confirmed")
    back = one_pin(h, "the edited pin shown again")
    if rect(back) != rect(pin):
        raise TestFailure(f"the edited pin came back at {rect(back)}, not {rect(pin)}")
    time.sleep(0.5)
    got = flat(screen_rgb(h.screenshot("edited"), LEFT + 1, TOP + 1, WIDTH, HEIGHT))
    bad = set(differing(got, expected, WIDTH))
    # The rectangle's outline runs along x = 50 and x = 200 (pin image coordinates, 1 pixel off by the border).
    edge = [(49, yy) for yy in range(70, 130, 10)] + [(199, yy) for yy in range(70, 130, 10)]
    if not any(p in bad for p in edge) or not any((xx, 49) in bad for xx in range(70, 180)):
        raise TestFailure(f"no rectangle drawn on the edited pin ({len(bad)} pixels changed)")
    stray = [p for p in bad if not (40 <= p[0] <= 210 and 40 <= p[1] <= 160)]
    if stray:
        raise TestFailure(f"{len(stray)} pixels away from the rectangle changed, first at {sorted(stray)[:5]}")


def test_esc_in_the_edit_overlay_shows_the_pin_again_unchanged(h):
    app, expected, pin = pinned_selection(h)
    x, y, w, hgt = rect(pin)
    h.xdotool("mousemove", x + 10, y + 10)
    h.xdotool("click", "1")
    time.sleep(0.2)
    h.xdotool("key", "space")
    h.wait_until(lambda: app.stderr_text().count("[velmora] 覆盖层显示") >= 2, 30, "the edit overlay")
    one_pin(h, "the pin hidden while it is edited", visible=False)
    focus_virtual_desktop(h)
    time.sleep(0.3)
    h.xdotool("key", "Escape")
    back = one_pin(h, "the pin shown again after Esc")
    if rect(back) != rect(pin):
        raise TestFailure(f"the pin came back at {rect(back)}, not {rect(pin)}")
    wait_pixels(h, LEFT + 1, TOP + 1, WIDTH, HEIGHT, expected, "the pin to show its old pixels")


# At scale 1 the pin-edit toolbar is 665 wide (no move, pin or long-shot buttons) and, counting the text
# row under the main row, 34 + 3 + 30 = 67 high. The edit area around the 400 x 240 image at (401, 261) is
# then 665 + 2 x 4 wide and 240 + 4 + 8 + 67 + 4 high, the image centred: (401 - 4 - 132, 261 - 4).
EDIT_AREA = (265, 257, 673, 323)
BAR_X, BAR_W = 265 + 4, 665
BAR_Y = 261 + HEIGHT + 8  # the bar's top, 8 px under the image


def toolbar_pixels(h, shot, before, y, hgt):
    """The share of the band (BAR_X, y, BAR_W, hgt) that the overlay changed from the screen before."""
    got = flat(screen_rgb(shot, BAR_X, y, BAR_W, hgt))
    return len(differing(got, flat(screen_rgb(before, BAR_X, y, BAR_W, hgt)), BAR_W)) / (BAR_W * hgt)


def test_the_edit_window_holds_the_toolbar_below_the_image(h):
    app, expected, pin = pinned_selection(h)
    x, y, w, hgt = rect(pin)
    before = h.screenshot("before-edit")
    h.xdotool("mousemove", x + 10, y + 10)
    h.xdotool("click", "1")
    time.sleep(0.2)
    h.xdotool("key", "space")
    ax, ay, aw, ah = EDIT_AREA
    shown = f"[velmora] 覆盖层显示 {aw}x{ah}，原点 ({ax}, {ay})"
    h.wait_until(lambda: shown in app.stderr_text(), 30, f"the edit overlay over {EDIT_AREA}")
    overlay = h.wait_until(lambda: next((o for o in h.windows_of("velmora.hidden")
                                         if o["class"] == "velmora.overlay" and o["visible"]), None), 15,
                           "the edit overlay window")
    if rect(overlay) != EDIT_AREA:
        raise TestFailure(f"the edit window is at {rect(overlay)}, not {EDIT_AREA}")
    focus_virtual_desktop(h)
    time.sleep(0.5)
    # Inside the image (away from the selection frame and its handles) the pin's pixels, unchanged.
    inner = (LEFT + 1 + 8, TOP + 1 + 8, WIDTH - 16, HEIGHT - 16)
    image = [row[8:WIDTH - 8] for row in screen_rgb(before, LEFT + 1, TOP + 1, WIDTH, HEIGHT)[8:HEIGHT - 8]]
    for tool, bar_h in (("rect", 34), ("text", 67)):
        if tool == "text":
            h.xdotool("key", "3")  # the text tool: the bar gets its text row
            time.sleep(0.5)
        shot = h.screenshot(f"edit-{tool}")
        bad = differing(flat(screen_rgb(shot, *inner)), flat(image), inner[2])
        if bad:
            raise TestFailure(f"with the {tool} tool {len(bad)} pixels of the image changed, first at {bad[:5]}")
        # The bar's rows (the main row, and the text row under it) are the toolbar's, inside the window.
        for what, top, rows in (("main row", BAR_Y + 4, 26), ("text row", BAR_Y + 37 + 4, 22)):
            if what == "text row" and bar_h < 67:
                continue
            share = toolbar_pixels(h, shot, before, top, rows)
            if share < 0.5:
                raise TestFailure(f"with the {tool} tool only {share:.0%} of the {what} shows the toolbar")
        if BAR_Y + bar_h > ay + ah - 4:
            raise TestFailure(f"the {bar_h} px bar would end below the edit window")
    h.xdotool("key", "Escape")
    back = one_pin(h, "the pin shown again after Esc")
    if rect(back) != rect(pin):
        raise TestFailure(f"the pin came back at {rect(back)}, not {rect(pin)}")


def test_border_hotkey_toggles_the_border_and_saves_it(h):
    app, expected, pin = pinned_selection(h)
    x, y, w, hgt = rect(pin)
    h.xdotool("mousemove", x + 10, y + 10)
    h.xdotool("click", "1")
    time.sleep(0.2)
    h.xdotool("key", "ctrl+F3")  # the default border hotkey
    thin = h.wait_until(lambda: (lambda p: p if p and rect(p)[2] == w - 2 else None)(next(iter(pins(h)), None)),
                        15, "the border to go")
    if rect(thin) != (x + 1, y + 1, w - 2, hgt - 2):
        raise TestFailure(f"without its border the pin is at {rect(thin)}, from {rect(pin)}")
    wait_pixels(h, LEFT + 1, TOP + 1, WIDTH, HEIGHT, expected, "the image to stay in place")
    h.wait_until(lambda: "pin_border = false" in h.config_text(), 15, "pin_border = false in config.toml")


def test_context_menu_save_writes_the_pin_and_remembers_the_folder(h):
    target = h.prefix / "drive_c" / "velmora-pin-save"
    shutil.rmtree(target, ignore_errors=True)
    target.mkdir(parents=True)
    app, expected, pin = pinned_selection(h)
    open_context_menu(h, pin)
    h.xdotool("key", "Down", "Down", "Down", "Return")  # Edit, Copy, Save
    h.wait_until(lambda: h.shown_windows("#32770"), 30, "the save dialog")
    time.sleep(0.5)
    h.xdotool("key", "ctrl+a")
    h.xdotool("type", "--delay", "20", "C:\\velmora-pin-save\\pinned")
    h.xdotool("key", "Return")
    h.wait_file(target / "pinned.png")
    got = png_rgb((target / "pinned.png").read_bytes(), WIDTH, HEIGHT)
    bad = differing(got, expected, WIDTH)
    if bad:
        raise TestFailure(f"{len(bad)} saved pixels differ from the selection, first at {bad[:5]}")
    h.wait_until(lambda: 'last_save_ext = "png"' in h.config_text(), 15, "the extension remembered")
    if tomllib.loads(h.config_text()).get("last_save_dir") != "C:\\velmora-pin-save":
        raise TestFailure(f"the folder was not remembered: {h.config_text()}")


def test_dragging_moves_the_pin_and_a_double_click_closes_it(h):
    app, expected, pin = pinned_selection(h)
    x, y, w, hgt = rect(pin)
    h.xdotool("mousemove", x + 20, y + 20, "mousedown", 1, "sleep", 0.1, "mousemove", x + 70, y + 50, "sleep", 0.1,
              "mousemove", x + 120, y + 80, "sleep", 0.1, "mouseup", 1)
    moved = h.wait_until(lambda: (lambda p: p if p and rect(p)[:2] != (x, y) else None)(next(iter(pins(h)), None)),
                         15, "the pin to move")
    if rect(moved) != (x + 100, y + 60, w, hgt):
        raise TestFailure(f"the drag left the pin at {rect(moved)}, from {rect(pin)}")
    h.xdotool("key", "Right", "shift+Down")  # nudges: 1 right, 5 down
    h.wait_until(lambda: pins(h) and rect(pins(h)[0])[:2] == (x + 101, y + 65), 15, "the nudges")
    h.xdotool("mousemove", x + 150, y + 100, "click", "--repeat", "2", "--delay", "80", "1")
    h.wait_until(lambda: not pins(h), 15, "the double-click to close the pin")
