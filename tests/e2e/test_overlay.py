"""The screenshot hotkey opens the full-screen overlay over the captured virtual desktop: a drag selects
an area, shown clean inside a blue frame with white handles and dimmed outside; Esc ends the session as
cancelled, the program stays and the next F1 opens the overlay again."""

from harness import TestFailure, focus_virtual_desktop, screen_pixel

WARNED = "hotkey_warned = true\n"
SHOWN = "[velmora] 覆盖层显示 1920x1080，原点 (0, 0)"
CANCELLED = "[velmora] 覆盖层结束：1"
ENDED = "[velmora] 截图会话结束"
BLUE = (26, 115, 232)
WHITE = (255, 255, 255)

# The drag goes from (400, 300) to (900, 650): the selection is (400, 300, 500, 350).
LEFT, TOP, RIGHT, BOTTOM = 400, 300, 900, 650
INSIDE = [(600, 400), (850, 600)]
OUTSIDE = [(100, 100), (650, 150), (650, 850), (200, 475), (1300, 475), (1500, 900)]


def dimmed(rgb):
    return tuple(v * 135 // 256 for v in rgb)


def overlay_windows(h):
    return [w for w in h.windows_of("velmora.hidden") if w["class"] == "velmora.overlay"]


def started_up(h, app):
    h.wait_until(lambda: "[velmora] Raw Input " in app.stderr_text(), 30, "start-up to register the hotkeys")
    focus_virtual_desktop(h)


def wait_screen(h, name, predicate, what, timeout=30):
    """Takes screenshots until one satisfies the predicate; returns its path."""
    def shot():
        path = h.screenshot(name)
        return path if predicate(path) else None
    return h.wait_until(shot, timeout, what, interval=0.2)


def test_f1_opens_the_overlay_a_drag_selects_and_esc_closes_it(h):
    h.reset_config(WARNED)
    app = h.start()
    started_up(h, app)
    desktop = h.screenshot("desktop")
    before = {p: screen_pixel(desktop, *p) for p in INSIDE + OUTSIDE}

    for session in (1, 2):
        h.xdotool("key", "F1")
        h.wait_until(lambda: app.stderr_text().count(SHOWN) >= session, 30, f"overlay {session} to show")
        shown = h.shown_windows("velmora.overlay")
        if [w["rect"] for w in shown] != ["0,0,1920,1080"]:
            raise TestFailure(f"the overlay does not cover the virtual desktop: {overlay_windows(h)}")
        # Faded in, the whole capture is dimmed while nothing is selected.
        wait_screen(h, f"open-{session}", lambda p: screen_pixel(p, 100, 100) == dimmed(before[(100, 100)]),
                    "the dimmed capture to show")

        h.xdotool("mousemove", LEFT, TOP, "mousedown", 1, "sleep", 0.1, "mousemove", 650, 450, "sleep", 0.1,
                  "mousemove", RIGHT, BOTTOM, "sleep", 0.1, "mouseup", 1)
        shot = wait_screen(h, f"selected-{session}", lambda p: screen_pixel(p, LEFT, 400) == BLUE,
                           "the selection frame")
        problems = []
        for p in INSIDE:
            if screen_pixel(shot, *p) != before[p]:
                problems.append(f"inside {p}: {screen_pixel(shot, *p)} is not the clean {before[p]}")
        for p in OUTSIDE:
            if screen_pixel(shot, *p) != dimmed(before[p]):
                problems.append(f"outside {p}: {screen_pixel(shot, *p)} is not the dimmed {dimmed(before[p])}")
        for corner in [(LEFT, TOP), (RIGHT, TOP), (LEFT, BOTTOM), (RIGHT, BOTTOM), ((LEFT + RIGHT) // 2, TOP),
                       (LEFT, (TOP + BOTTOM) // 2)]:
            if screen_pixel(shot, *corner) != WHITE:
                problems.append(f"no white handle at {corner}: {screen_pixel(shot, *corner)}")
        if problems:
            raise TestFailure("the selection is not shown as it should be (see " + str(shot) + "):\n" +
                              "\n".join(problems))

        # The X focus went with the previous overlay's window; keys reach Wine through the desktop's.
        focus_virtual_desktop(h)
        h.xdotool("key", "Escape")
        h.wait_until(lambda: app.stderr_text().count(ENDED) >= session and
                     not h.shown_windows("velmora.overlay"), 30,
                     f"Esc to end session {session}")
        if app.stderr_text().count(CANCELLED) != session:
            raise TestFailure(f"session {session} did not end as cancelled:\n{app.stderr_text()}")
        if app.exit_code() is not None:
            raise TestFailure(f"velmora exited with {app.exit_code()} after Esc")
