"""The tray icon of a running velmora: it appears in the virtual desktop's taskbar, its right-button menu
is drawn whole in each language, a click elsewhere or Escape dismisses it, Screenshot starts a capture
session, Exit ends the process with code 0 and takes the icon away, and the left button opens the settings
window."""

import subprocess

from harness import TestFailure, focus_virtual_desktop, screen_rgb, taskbar_rect

WARNED = "hotkey_warned = true\n"
STARTED = "[velmora] 截图会话开始"
COMMAND = "[velmora] 托盘命令 "
CMD_SCREENSHOT, CMD_EXIT = 40001, 40004
LANGUAGES = ["zh-Hans", "zh-Hant", "en", "ja"]

# The notification area is the right end of the taskbar; velmora's is the only icon that comes and goes.
STRIP = 160
# The menu at 96 DPI: rows 34 px, the gap above Settings... 9 px, texts from x = 18.
ROW, GAP, PAD = 34, 9, 18
TOPS = [0, ROW, 2 * ROW + GAP, 3 * ROW + GAP]
AWAY = (700, 400)  # a point of the desktop that no window of the test covers


def tray_icons(h, name):
    """The box (x, y, w, h) of what is drawn at the right end of the taskbar, in screen pixels, or None
    when the taskbar is hidden (no program has an icon) or its right end is empty."""
    bar = taskbar_rect(h)
    if not bar:
        return None
    x0, y0 = bar[0] + bar[2] - STRIP, bar[1]
    strip = screen_rgb(h.screenshot(name), x0, y0, STRIP, bar[3])
    counts = {}
    for row in strip:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    background = max(counts, key=counts.get)
    xs = [x for row in strip for x, p in enumerate(row) if p != background]
    ys = [y for y, row in enumerate(strip) for p in row if p != background]
    if not xs:
        return None
    return x0 + min(xs), y0 + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def start_with_icon(h, config=WARNED):
    """Starts velmora and returns the process and the box of its tray icon."""
    h.reset_config(config)
    if tray_icons(h, "tray-before"):
        raise TestFailure(f"another program's icon is in the notification area: {tray_icons(h, 'tray-before')}")
    app = h.start()
    h.wait_until(lambda: "Raw Input" in app.stderr_text(), 30, "start-up to pass the tray icon")
    focus_virtual_desktop(h)
    h.xdotool("mousemove", *AWAY)  # no tooltip over the tray in the pictures
    box = h.wait_until(lambda: tray_icons(h, "tray-icon"), 30, "the tray icon", interval=0.3)
    if box[2] > 24 or box[3] > 24:
        raise TestFailure(f"more than one icon in the notification area: {box}")
    return app, box


def menu_rect(h):
    for w in h.windows_of("velmora.hidden"):
        if w["class"] == "velmora.popmenu" and w["visible"]:
            return tuple(int(v) for v in w["rect"].split(","))
    return None


def open_menu(h, box, tries=3):
    """Right-clicks the icon until the menu is up. A click right after another window has come and gone
    is sometimes not turned into input by the virtual desktop; the program is not to blame for that."""
    cx, cy = box[0] + box[2] // 2, box[1] + box[3] // 2
    for _ in range(tries):
        h.xdotool("mousemove", cx, cy)
        h.xdotool("click", 3)
        try:
            return h.wait_until(lambda: menu_rect(h), 5, "the tray menu")
        except TestFailure:
            continue
    raise TestFailure(f"{tries} right clicks on the icon at {cx},{cy} opened no menu")


def wait_menu_closed(h, what, timeout=10):
    h.wait_until(lambda: menu_rect(h) is None, timeout, what)


def keys_until_closed(h, keys, what, tries=3):
    """Types the keys until the menu is gone. When an earlier menu that had the X keyboard focus has gone,
    the focus is nowhere until it is given back to the virtual desktop; a lost sequence is given again."""
    for _ in range(tries):
        focus_virtual_desktop(h)
        h.xdotool("key", *keys)
        try:
            wait_menu_closed(h, f"the menu to close on {what}", timeout=3)
            return
        except TestFailure:
            continue
    raise TestFailure(f"{tries} times {keys} left the menu open")


def click_row(h, rect, row):
    h.xdotool("mousemove", rect[0] + PAD + 12, rect[1] + TOPS[row] + ROW // 2)
    h.xdotool("click", 1)


def luma(p):
    return (p[0] * 299 + p[1] * 587 + p[2] * 114) // 1000


def check_menu_drawn(h, rect, name):
    """The four rows each carry a text that starts at the padding and ends well inside the right edge,
    and the separator is drawn in the gap above Settings...; the picture is kept as an artifact."""
    shot = h.screenshot(name)
    x, y, w, ht = rect
    subprocess.run(["convert", str(shot), "-crop", f"{w + 20}x{ht + 20}+{x - 10}+{y - 10}", "+repage",
                    str(h.artifacts / f"{name}-menu.png")], check=False, timeout=60)
    if ht != 4 * ROW + GAP or w < 150:
        raise TestFailure(f"menu of {w}x{ht}, expected at least 150 wide and {4 * ROW + GAP} high")
    px = screen_rgb(shot, x, y, w, ht)
    background = px[ROW // 2][w - PAD // 2]
    # The icon's tooltip (the desktop's window, not ours) may stand over a corner of the menu.
    tips = [tuple(map(int, t["rect"].split(","))) for t in h.windows_of("tooltips_class32")
            if t["class"] == "tooltips_class32" and t["visible"]]

    def covered(cx, r):
        return any(tx <= x + cx < tx + tw and ty <= y + r < ty + th for tx, ty, tw, th in tips)

    # The texts are near white on the dark fill; the desktop seen through the rounded corners is not.
    for i, top in enumerate(TOPS):
        cols = [cx for r in range(top + 2, top + ROW - 2) for cx in range(2, w - 2)
                if luma(px[r][cx]) > 150 and not covered(cx, r)]
        if len(cols) < 30:
            raise TestFailure(f"{name}: row {i} carries no text ({len(cols)} light pixels); see {shot}")
        if min(cols) < PAD - 4 or max(cols) > w - PAD // 2:
            raise TestFailure(f"{name}: row {i} text spans x {min(cols)}..{max(cols)} in a menu {w} wide")
    separator = 2 * ROW + GAP - GAP // 2
    if px[separator][w // 2] == background or px[separator + 2][w // 2] != background:
        raise TestFailure(f"{name}: no one-pixel separator at y {separator}: {px[separator][w // 2]}")


def test_menu_is_drawn_whole_in_every_language_and_exit_ends_the_process(h):
    for lang in LANGUAGES:
        app, box = start_with_icon(h, WARNED + f'language = "{lang}"\n')
        rect = open_menu(h, box)
        check_menu_drawn(h, rect, f"menu-{lang}")
        click_row(h, rect, 3)
        code = app.wait(30, f"velmora to exit after Exit ({lang})")
        if code != 0:
            raise TestFailure(f"Exit ended velmora with code {code} ({lang})")
        if f"{COMMAND}{CMD_EXIT}" not in app.stderr_text():
            raise TestFailure(f"Exit did not reach the tray command:\n{app.stderr_text()}")
        h.xdotool("mousemove", *AWAY)
        h.wait_until(lambda: tray_icons(h, "tray-end") is None, 20, f"the tray icon to go ({lang})", interval=0.3)


def test_screenshot_starts_a_capture_session(h):
    app, box = start_with_icon(h)
    rect = open_menu(h, box)
    click_row(h, rect, 0)
    wait_menu_closed(h, "the menu to close after Screenshot")
    h.wait_until(lambda: STARTED in app.stderr_text(), 30, "the capture session to start")
    log = app.stderr_text()
    if f"{COMMAND}{CMD_SCREENSHOT}" not in log or log.index(f"{COMMAND}{CMD_SCREENSHOT}") > log.index(STARTED):
        raise TestFailure(f"the session did not come from the tray command:\n{log}")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")


def test_a_click_elsewhere_or_escape_dismisses_the_menu(h):
    app, box = start_with_icon(h)
    open_menu(h, box)
    h.xdotool("mousemove", *AWAY)
    h.xdotool("click", 1)
    wait_menu_closed(h, "the menu to close on a click on the desktop")

    # Under the virtual desktop a key reaches the window under the pointer, not the active one, so the
    # pointer rests on the gap above Settings..., where it highlights nothing.
    rect = open_menu(h, box)
    h.xdotool("mousemove", rect[0] + rect[2] // 2, rect[1] + 2 * ROW + GAP // 2)
    keys_until_closed(h, ["Escape"], "Escape")

    # Up from wherever the highlight is ends on the first row, so the sequence may safely be given again.
    rect = open_menu(h, box)
    h.xdotool("mousemove", rect[0] + rect[2] // 2, rect[1] + 2 * ROW + GAP // 2)
    keys_until_closed(h, ["Up", "Up", "Up", "Up", "Return"], "Return on the first row")
    h.wait_until(lambda: STARTED in app.stderr_text(), 30, "the keyboard's Screenshot to start a session")
    log = app.stderr_text()
    if log.count(COMMAND) != 1:
        raise TestFailure(f"a dismissed menu ran a command:\n{log}")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")


def test_left_click_opens_the_settings_window(h):
    app, box = start_with_icon(h)
    h.xdotool("mousemove", box[0] + box[2] // 2, box[1] + box[3] // 2)
    h.xdotool("click", 1)
    h.wait_until(lambda: h.shown_windows("velmora.settings"), 30, "the settings window after a left click")
    shown = [w for w in h.windows_of("velmora.hidden") if w["visible"] and w["class"] not in ("velmora.settings",)]
    if shown:
        raise TestFailure(f"a left click showed more than the settings window: {shown}")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")
