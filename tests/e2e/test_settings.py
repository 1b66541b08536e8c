"""The settings window opened from the tray: its texts switch language at once and config.toml keeps the
choice; a shortcut recorded in it is saved and works; a pasted line break never reaches the quick-save
file name; a second Settings command brings the open window forward instead of opening another; a value
changed elsewhere while the window is open (a pin's border) is not undone by it; Exit from the tray still
ends the program while the window is open; on "follow" the window follows the system theme; the tray
icon restores a minimised window; a new UI scale resizes it, kept inside the screen."""

import re
import subprocess

from harness import TestFailure, focus_virtual_desktop, screen_rgb
from test_tray import WARNED, click_row, open_menu, start_with_icon, wait_menu_closed

SETTINGS = "velmora.settings"
STARTED = "[velmora] 截图会话开始"
# Client pixels at 100 %: sidebar tabs 44 high and 124 wide, rows from y 40, 46 high, the value column
# ends 24 px before the right edge of the 720-pixel panel.
TAB, ROW, TOP, RIGHT = 44, 46, 40, 720 - 24


def settings_windows(h):
    return [w for w in h.windows_of("velmora.hidden") if w["class"] == SETTINGS]


def open_settings(h, config):
    app, box = start_with_icon(h, config)
    rect = open_menu(h, box)
    click_row(h, rect, 2)
    wait_menu_closed(h, "the menu to close after Settings")
    h.wait_until(lambda: [w for w in settings_windows(h) if w["visible"]], 30, "the settings window")
    return app, box


def client(h):
    rc, out = h.probe("client", SETTINGS)
    if rc != 0:
        raise TestFailure("no settings window to measure")
    x, y, w, ht = (int(v) for v in out.strip().split(","))
    if w != 720 or ht < 552:
        raise TestFailure(f"a settings client area of {w}x{ht} at 100 %")
    return x, y


def click_at(h, origin, x, y):
    h.xdotool("mousemove", origin[0] + x, origin[1] + y)
    h.xdotool("click", 1)


def page(h, origin, n):
    click_at(h, origin, 60, n * TAB + TAB // 2)


def test_language_switches_the_window_at_once_and_is_saved(h):
    app, _ = open_settings(h, WARNED + 'ui_scale = "100"\nlanguage = "zh-Hans"\n')
    titles = [w["title"] for w in settings_windows(h)]
    if titles != ["Velmora 设置"] and not any("设置" in t for t in titles):
        raise TestFailure(f"the window is titled {titles} in Simplified Chinese")
    origin = client(h)
    h.screenshot("settings-zh-Hans")
    # The language drop-down is the third row; its list opens below it, English is the fourth option.
    click_at(h, origin, RIGHT - 20, TOP + 2 * ROW + ROW // 2)
    box_bottom = TOP + 2 * ROW + (ROW - 30) // 2 + 30
    click_at(h, origin, RIGHT - 30, box_bottom + 2 + 5 + 3 * 30 + 15)
    h.wait_until(lambda: 'language = "en"' in h.config_text(), 20, 'config.toml to hold language = "en"')
    h.wait_until(lambda: [w for w in settings_windows(h) if w["title"] == "Velmora Settings"], 20,
                 "the window title in English")
    h.screenshot("settings-en")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")


def test_a_recorded_screenshot_key_is_saved_and_opens_the_overlay(h):
    app, _ = open_settings(h, WARNED + 'ui_scale = "100"\nlanguage = "en"\n')
    origin = client(h)
    page(h, origin, 2)
    # Capture section, first row, left column: its key box ends 38 px before the cell's right edge.
    cell_x, cell_w = 148 - 16, (720 - 24 - 8 - 148 + 32) // 2
    box_x = cell_x + cell_w - 30 - 8 - 100
    click_at(h, origin, box_x + 50, TOP + 32 + ROW // 2)
    h.screenshot("settings-capturing")
    h.xdotool("key", "F7")
    h.wait_until(lambda: re.search(r"^screenshot_key = 118$", h.config_text(), re.M), 20,
                 "config.toml to hold screenshot_key = 118")
    h.screenshot("settings-recorded")
    focus_virtual_desktop(h)
    h.xdotool("mousemove", 700, 900)
    h.xdotool("key", "F7")
    h.wait_until(lambda: STARTED in app.stderr_text(), 30, "F7 to start a capture session")


def test_a_pasted_line_break_never_reaches_the_file_name(h):
    app, _ = open_settings(h, WARNED + 'ui_scale = "100"\nlanguage = "en"\n\n[quick_save]\nname = "shot"\n')
    origin = client(h)
    page(h, origin, 3)
    # xclip serves the selection until the test ends (-quiet keeps it in the foreground, where cleanup
    # finds it).
    feeder = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=h.env, stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    h.extra_processes.append(feeder)
    feeder.stdin.write(b"one\ntwo\tthree")
    feeder.stdin.close()
    click_at(h, origin, RIGHT - 40, TOP + 3 * ROW + ROW // 2)  # the file-name box
    h.xdotool("key", "End", "ctrl+v", "Return")
    h.wait_until(lambda: 'name = "shotonetwothree"' in h.config_text(), 20,
                 "the pasted name without its line break and tab in config.toml")
    h.screenshot("settings-save-page")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")


def test_a_second_settings_command_reuses_the_window(h):
    app, box = open_settings(h, WARNED + 'ui_scale = "100"\n')
    h.xdotool("mousemove", box[0] + box[2] // 2, box[1] + box[3] // 2)
    h.xdotool("click", 1)  # the left button opens settings too: the open one comes forward
    rect = open_menu(h, box)
    click_row(h, rect, 2)
    wait_menu_closed(h, "the menu to close after the second Settings")
    count = len(settings_windows(h))
    if count != 1:
        raise TestFailure(f"{count} settings windows after a second Settings command")
    # Closing the window leaves the program running with its tray icon.
    h.post(SETTINGS, 0x0010)
    h.wait_until(lambda: not settings_windows(h), 20, "the settings window to close")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()} after the settings window closed")


def test_values_changed_elsewhere_survive_the_window(h):
    """A pin's border switched off while the window is open stays off once the window has applied its own
    (older) copy, on a change and again when it closes."""
    app, _ = open_settings(h, WARNED + 'ui_scale = "100"\nlanguage = "en"\n')
    origin = client(h)
    png = subprocess.run(["convert", "-size", "60x40", "xc:#3366aa", "png:-"], check=True, capture_output=True,
                         timeout=60).stdout
    holder = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i"],
                              stdin=subprocess.PIPE, env=h.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    h.extra_processes.append(holder)
    holder.stdin.write(png)
    holder.stdin.close()
    h.wait_until(lambda: (h.clipboard("image/png") or b"") == png, 15, "the PNG on the X clipboard")
    h.post("velmora.hidden", 0x0111, 40002)  # WM_COMMAND "Pin from clipboard"
    pin = h.wait_until(lambda: [w for w in h.windows_of("velmora.hidden") if w["class"] == "velmora.pin"], 30,
                       "a pin from the clipboard")[0]
    px, py, pw, ph = (int(v) for v in pin["rect"].split(","))
    h.xdotool("mousemove", px + 10, py + 10)
    h.xdotool("click", 1)
    h.xdotool("key", "ctrl+F3")
    h.wait_until(lambda: "pin_border = false" in h.config_text(), 20, "pin_border = false in config.toml")
    # A change in the window (Window snap off) applies the window's copy, then closing applies it again.
    click_at(h, origin, RIGHT - 18, TOP + 5 * ROW + ROW // 2)
    h.wait_until(lambda: "window_snap = false" in h.config_text(), 20, "window_snap = false in config.toml")
    h.post(SETTINGS, 0x0010)
    h.wait_until(lambda: not settings_windows(h), 20, "the settings window to close")
    text = h.config_text()
    if "pin_border = false" not in text or "window_snap = false" not in text:
        raise TestFailure(f"the window's copy undid a change made elsewhere:\n{text}")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")


def test_exit_from_the_tray_while_the_window_is_open_ends_the_program(h):
    """Exit ends the main window while the settings window's own loop runs: that loop ends, the window
    applies once more and goes, and the program still ends with code 0."""
    app, _ = open_settings(h, WARNED + 'ui_scale = "100"\n')
    h.post("velmora.hidden", 0x0111, 40004)  # WM_COMMAND Exit
    code = app.wait(30, "velmora to exit with the settings window open")
    if code != 0:
        raise TestFailure(f"Exit with the settings window open ended velmora with code {code}")


PERSONALIZE = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"


def panel_pixel(h, origin, name):
    # A point of the panel's background near its bottom-right corner, where no control is drawn.
    return screen_rgb(h.screenshot(name), origin[0] + 710, origin[1] + 545, 1, 1)[0][0]


def test_the_window_follows_the_system_theme(h):
    """With the theme option on "follow", switching the system's app theme repaints the window at once;
    the registry value is taken away again afterwards, since the environment is shared."""
    app, _ = open_settings(h, WARNED + 'ui_scale = "100"\n')
    origin = client(h)
    h.xdotool("mousemove", 5, 5)
    dark = h.wait_until(lambda: (lambda p: p if max(p) < 0x40 else None)(panel_pixel(h, origin, "theme-dark")), 20,
                        "the dark panel (the environment has no light-theme value)")
    try:
        h.x("wine", "reg", "add", PERSONALIZE, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "1", "/f")
        h.wait_until(lambda: min(panel_pixel(h, origin, "theme-light")) > 0xE0, 20, "the panel to turn light")
        h.x("wine", "reg", "add", PERSONALIZE, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "0", "/f")
        h.wait_until(lambda: panel_pixel(h, origin, "theme-dark-again") == dark, 20, "the panel to turn dark again")
    finally:
        h.x("wine", "reg", "delete", PERSONALIZE, "/v", "AppsUseLightTheme", "/f", check=False)
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")


def test_the_tray_icon_restores_a_minimised_window(h):
    app, box = open_settings(h, WARNED + 'ui_scale = "100"\n')
    shown = settings_windows(h)[0]["rect"]
    h.post(SETTINGS, 0x0112, 0xF020)  # WM_SYSCOMMAND SC_MINIMIZE
    h.wait_until(lambda: settings_windows(h) and settings_windows(h)[0]["rect"] != shown, 20, "the window to minimise")
    h.xdotool("mousemove", box[0] + box[2] // 2, box[1] + box[3] // 2)
    h.xdotool("click", 1)
    h.wait_until(lambda: [w for w in settings_windows(h) if w["rect"] == shown], 20, "the window to come back")
    if len(settings_windows(h)) != 1:
        raise TestFailure(f"{len(settings_windows(h))} settings windows after the click")


def test_a_new_ui_scale_resizes_the_window_inside_the_screen(h):
    app, _ = open_settings(h, WARNED + 'ui_scale = "100"\nlanguage = "en"\n')
    origin = client(h)
    page(h, origin, 4)
    click_at(h, origin, RIGHT - 7, TOP + 8 * ROW + ROW // 2)  # "UI scale · 200%"

    def measured():
        rc, out = h.probe("client", SETTINGS)
        return tuple(int(v) for v in out.strip().split(",")) if rc == 0 else None

    x, y, w, ht = h.wait_until(lambda: (lambda c: c if c and c[2] == 1440 else None)(measured()), 20,
                               "the window to be 1440 pixels wide")
    # 1104 pixels are asked for; the system keeps a window no taller than its 1080-pixel screen.
    if ht < 1000:
        raise TestFailure(f"a client area of {w}x{ht} at 200 %")
    frame = settings_windows(h)[0]["rect"].split(",")
    fx, fy = int(frame[0]), int(frame[1])
    if fx < 0 or fy < 0 or fx + int(frame[2]) > 1920:
        raise TestFailure(f"the window at 200 % lies outside the screen: {frame}")
    h.wait_until(lambda: 'ui_scale = "200"' in h.config_text(), 20, 'ui_scale = "200" in config.toml')
    h.screenshot("settings-200")


def test_feedback_copies_the_system_information(h):
    app, _ = open_settings(h, WARNED + 'ui_scale = "100"\nlanguage = "en"\n')
    origin = client(h)
    page(h, origin, 5)
    h.screenshot("settings-about")
    click_at(h, origin, RIGHT - 30, TOP + ROW // 2)  # the header's feedback button
    # The toast stands above the footer for four seconds: some pixels of its accent border show there.
    h.wait_until(lambda: any(p[2] > 0xC0 and p[0] < 0x40 for p in screen_rgb(h.screenshot("settings-about-toast"),
                                                                              origin[0] + 148, origin[1] + 468,
                                                                              424, 40)[20]),
                 3, "the toast above the footer")

    def info():
        text = (h.clipboard("UTF8_STRING") or b"").decode("utf-8", errors="replace")
        return text if text.startswith("Velmora v") else None

    text = h.wait_until(info, 20, "the system information on the clipboard")
    lines = text.rstrip("\n").split("\n")
    if len(lines) != 3 or not lines[1].startswith("显示器：1 块，1920×1080 @100%") or not lines[2].startswith("开关："):
        raise TestFailure(f"unexpected system information:\n{text}")
