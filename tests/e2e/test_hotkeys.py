"""Global hotkeys and raw mouse buttons reach the hidden main window and start capture sessions (the
screen grab, then the overlay, which the test closes); a hotkey that another program holds is reported in
a box."""

from harness import WM_CLOSE, TestFailure, focus_virtual_desktop, hold_hotkey

WARNED = "hotkey_warned = true\n"
STARTED = "[velmora] 截图会话开始"
GRABBED = "[velmora] 截图会话抓屏 "
ENDED = "[velmora] 截图会话结束"
MIDDLE = "[velmora] WM_INPUT 鼠标键 vk=0x4"
VK_F1 = 0x70


def started_up(h, app):
    # Raw input comes right after the hotkeys in start-up, in every configuration.
    h.wait_until(lambda: "[velmora] Raw Input " in app.stderr_text(), 30, "start-up to register the hotkeys")
    focus_virtual_desktop(h)


def boxes(h):
    return h.shown_windows("#32770")


def click_until_seen(h, app, button, marker, count, tries=3):
    """Clicks until the program has logged `marker` `count` times. Under Wine's virtual desktop the first
    X click after another program's message box has come and gone is sometimes not turned into input at
    all; the program is not to blame for that, so a lost click is given again."""
    for _ in range(tries):
        h.xdotool("click", button)
        try:
            h.wait_until(lambda: app.stderr_text().count(marker) >= count, 5, f"{marker!r} #{count}")
            return
        except TestFailure:
            continue
    raise TestFailure(f"{tries} clicks of button {button} did not give {marker!r} #{count}:\n{app.stderr_text()}")


def close_overlay(h, app, n):
    """Waits for session n's overlay and closes it as the program closes its own windows."""
    h.wait_until(lambda: app.stderr_text().count(GRABBED) >= n or boxes(h), 60, f"the grab of session {n}")
    if boxes(h):
        return
    h.wait_until(lambda: h.shown_windows("velmora.overlay"), 30, f"the overlay of session {n}")
    h.post("velmora.overlay", WM_CLOSE)


def wait_sessions(h, app, n, what):
    close_overlay(h, app, n)
    h.wait_until(lambda: app.stderr_text().count(ENDED) >= n or boxes(h), 60, what)
    log = app.stderr_text()
    if boxes(h):
        raise TestFailure(f"a box came up instead of the end of session {n}: {boxes(h)}\n{log}")
    return log


def test_f1_starts_a_session_that_grabs_the_screen_and_ends(h):
    h.reset_config(WARNED)
    app = h.start()
    started_up(h, app)
    if "Raw Input 未注册" not in app.stderr_text():
        raise TestFailure("raw mouse input was registered without a mouse-button shortcut")
    h.xdotool("key", "F1")
    log = wait_sessions(h, app, 1, "the first capture session to end")
    if log.count(STARTED) != 1 or GRABBED not in log:
        raise TestFailure(f"expected one session with a grab:\n{log}")
    if log.index(STARTED) > log.index(GRABBED) or log.index(GRABBED) > log.index(ENDED):
        raise TestFailure(f"session lines out of order:\n{log}")
    # The session cleared the busy flag and the main window took its end: the next press starts anew.
    h.xdotool("key", "F1")
    log = wait_sessions(h, app, 2, "the second capture session to end")
    if log.count(STARTED) != 2:
        raise TestFailure(f"the second F1 did not start a session:\n{log}")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")


def test_middle_button_shortcut_starts_a_session_through_raw_input(h):
    # The middle button with Ctrl configured: modifiers are not looked at for mouse buttons.
    h.reset_config(WARNED + "\n[hotkey]\nscreenshot_key = 4\nscreenshot_modifiers = 2\n")
    app = h.start()
    started_up(h, app)
    if "Raw Input 注册ok" not in app.stderr_text():
        raise TestFailure(f"raw mouse input not registered:\n{app.stderr_text()}")
    h.xdotool("mousemove", 400, 300)
    click_until_seen(h, app, 2, MIDDLE, 1)
    log = wait_sessions(h, app, 1, "the session of the middle button to end")
    if STARTED not in log:
        raise TestFailure(f"the middle button did not start a session:\n{log}")
    # F1 is no longer the screenshot shortcut, and a left click is raw input too: neither starts one.
    h.xdotool("key", "F1")
    h.xdotool("click", 1)
    click_until_seen(h, app, 2, MIDDLE, 2)
    log = wait_sessions(h, app, 2, "the second middle-button session to end")
    lines = log.splitlines()
    for i, line in enumerate(lines):
        if line == STARTED and (i == 0 or lines[i - 1] != MIDDLE):
            raise TestFailure(f"a session started without the middle button:\n{log}")


def test_a_hotkey_held_by_another_program_is_reported(h):
    h.reset_config(WARNED)
    holder = hold_hotkey(h, VK_F1)
    try:
        app = h.start()
        h.wait_until(lambda: boxes(h), 30, "the hotkey warning box")
        if [b["title"] for b in boxes(h)] != ["Velmora"]:
            raise TestFailure(f"unexpected boxes: {boxes(h)}")
        h.screenshot("hotkey-warning")
        h.close_boxes()
        # One box: the pin hotkey F3 was free. Start-up goes on after the warning.
        started_up(h, app)
        if boxes(h):
            raise TestFailure(f"more warnings than the one for F1: {boxes(h)}")
    finally:
        holder.kill()
        holder.wait(10)
