"""The long screenshot: a scrolling page under the selection is captured while it scrolls, and Done puts
exactly the page rows scrolled through on the clipboard and in the default folder; Esc in the save-as
dialog only closes the dialog, and the session goes on stitching with every row kept."""

import shutil
import subprocess
import time

from harness import TestFailure
from session_steps import ENDED, clear_clipboard, differing, drag, open_overlay, png_rgb, start, \
    wait_clipboard_png, image_size

# The scrolling page: a window at (PX, PY) of PW x PH showing a page of ROWS rows, STEP rows a notch.
PX, PY, PW, PH, ROWS, STEP = 300, 150, 420, 480, 2400, 40
# The selection inside it, in page-window coordinates: columns [SX, SX + SW), rows [SY, SY + SH).
SX, SY, SW, SH = 40, 60, 300, 320
WM_MOUSEWHEEL = 0x020A
BAR = "velmora.longshot"


def page_rgb(x, y):
    v = ((x * 0x9E3779B1) ^ ((y + 1) * 0x85EBCA77)) & 0xFFFFFFFF
    v ^= v >> 15
    v = (v * 0x2C1B3C6D) & 0xFFFFFFFF
    v ^= v >> 12
    return bytes((v & 255, (v >> 8) & 255, (v >> 16) & 255))


def expected_rows(first, last):
    """The RGB bytes of page rows [first, last) over the selection's columns."""
    return b"".join(page_rgb(x, y) for y in range(first, last) for x in range(SX, SX + SW))


class ScrollPage:
    def __init__(self, h):
        self.h = h
        self.p = subprocess.Popen(["wine", str(h.probe_exe), "scroll", *map(str, (PX, PY, PW, PH, ROWS, STEP))],
                                  env=h.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  stdin=subprocess.DEVNULL, text=True)
        h.extra_processes.append(self.p)
        self.top = self.read_top()
        if self.top != 0:
            raise TestFailure(f"the page did not show at its top: {self.top}")

    def read_top(self):
        line = self.p.stdout.readline().strip()
        if not line.startswith("top "):
            raise TestFailure(f"the scrolling page said {line!r}")
        return int(line.split()[1])

    def scroll(self, notches):
        """Scrolls by whole notches (positive: down the page) and waits until the window shows it."""
        delta = (-120 * notches) & 0xFFFF
        self.h.post("velmora.test.scroll", WM_MOUSEWHEEL, delta << 16, ((PY + 10) << 16) | (PX + 10))
        self.top = self.read_top()
        return self.top


def longshot_log(h):
    path = h.user_dir / "Temp" / "velmora" / "velmora-longshot.log"  # Wine's TEMP
    try:
        return path.read_text(encoding="utf-8", errors="replace")
    except FileNotFoundError:
        return ""


def wait_ticks(h, before, ticks=2):
    """Waits until the engine has stepped `ticks` more times after the log text `before`."""
    h.wait_until(lambda: longshot_log(h)[len(before):].count("push: ") >= ticks, 30, "the long screenshot to step")


def start_long_shot(h):
    app = start(h)
    page = ScrollPage(h)
    clear_clipboard(h)
    open_overlay(h, app)
    drag(h, PX + SX, PY + SY, PX + SX + SW, PY + SY + SH)
    time.sleep(0.2)
    h.xdotool("key", "s")  # the long-shot key
    h.wait_until(lambda: h.shown_windows(BAR), 30, "the long-screenshot bar")
    # The first tick keeps the first frame, the second puts it into the stitched rows.
    h.wait_until(lambda: "[velmora] 长截图窗口已显示" in app.stderr_text(), 30, "the long screenshot to start")
    wait_ticks(h, longshot_log(h), 1)
    return app, page


def scroll_and_wait(h, page, notches):
    for _ in range(notches):
        before = longshot_log(h)
        page.scroll(1)
        wait_ticks(h, before)


def saved_files(h):
    return set((h.user_dir / "Pictures" / "velmora").glob("velmora-*.png"))


def check_result(h, app, page, saved_before=None):
    """The clipboard holds the page rows scrolled through; with saved_before (the default folder's files
    before Done), a new file has also been written there."""
    data = wait_clipboard_png(h)
    h.wait_until(lambda: app.stderr_text().count(ENDED) >= 1, 30, "the session to end")
    w, hgt, _ = image_size(data)
    want_first, want_last = SY, page.top + SY + SH
    if (w, hgt) != (SW, want_last - want_first):
        raise TestFailure(f"the long screenshot is {w}x{hgt}, want {SW}x{want_last - want_first}\n"
                          f"{longshot_log(h)[-3000:]}")
    bad = differing(png_rgb(data, w, hgt), expected_rows(want_first, want_last), SW)
    if bad:
        raise TestFailure(f"{len(bad)} pixels differ from the page, first at {bad[:5]}")
    if saved_before is not None:
        # Waited for, so no write of this session is still running when the next case starts.
        h.wait_until(lambda: saved_files(h) - saved_before, 30, "the file in the default folder")
    return data


def test_scrolled_page_is_stitched_copied_and_saved(h):
    shutil.rmtree(h.user_dir / "Pictures" / "velmora", ignore_errors=True)
    app, page = start_long_shot(h)
    h.screenshot("bar")
    scroll_and_wait(h, page, 6)
    h.xdotool("key", "Return")
    check_result(h, app, page, saved_before=set())


def test_esc_in_the_save_dialog_keeps_the_session_and_its_rows(h):
    app, page = start_long_shot(h)
    scroll_and_wait(h, page, 3)
    h.xdotool("key", "ctrl+s")
    h.wait_until(lambda: h.shown_windows("#32770"), 30, "the save dialog")
    time.sleep(0.5)
    h.xdotool("key", "Escape")
    h.wait_until(lambda: not h.shown_windows("#32770"), 30, "the save dialog to close")
    if not h.shown_windows(BAR):
        raise TestFailure("Esc in the dialog ended the long screenshot")
    scroll_and_wait(h, page, 2)
    before = saved_files(h)
    h.xdotool("key", "Return")
    check_result(h, app, page, before)


def test_undo_then_more_scrolling_leaves_no_gap(h):
    app, page = start_long_shot(h)
    scroll_and_wait(h, page, 3)
    before = longshot_log(h)
    h.xdotool("key", "ctrl+z")  # the last push's rows go; the page stays where it is
    h.wait_until(lambda: longshot_log(h)[len(before):].count("push: ") >= 2, 30, "a tick after the undo")
    scroll_and_wait(h, page, 2)
    before = saved_files(h)
    h.xdotool("key", "Return")
    check_result(h, app, page, before)


def test_esc_cancels_with_nothing_copied_or_saved(h):
    shutil.rmtree(h.user_dir / "Pictures" / "velmora", ignore_errors=True)
    app, page = start_long_shot(h)
    scroll_and_wait(h, page, 2)
    before = saved_files(h)
    h.xdotool("key", "Escape")
    h.wait_until(lambda: app.stderr_text().count(ENDED) >= 1, 30, "the session to end")
    if "[velmora] 长截图已取消" not in app.stderr_text():
        raise TestFailure("the long screenshot did not end as cancelled")
    if any(w["class"] == BAR for w in h.windows_of("velmora.hidden")):
        raise TestFailure("the bar is still there")
    data = h.clipboard("image/png")
    if data and data.startswith(b"\x89PNG"):
        raise TestFailure("a cancelled long screenshot was copied")
    if saved_files(h) - before:
        raise TestFailure("a cancelled long screenshot was saved")


def test_save_as_writes_the_chosen_file_after_copying(h):
    target = h.prefix / "drive_c" / "velmora-long-save"
    shutil.rmtree(target, ignore_errors=True)
    target.mkdir(parents=True)
    app, page = start_long_shot(h)
    scroll_and_wait(h, page, 2)
    h.xdotool("key", "ctrl+s")
    h.wait_until(lambda: h.shown_windows("#32770"), 30, "the save dialog")
    time.sleep(0.5)
    h.xdotool("key", "ctrl+a")
    h.xdotool("type", "--delay", "20", "C:\\velmora-long-save\\long")
    h.xdotool("key", "Return")
    data = check_result(h, app, page)
    h.wait_file(target / "long.png")
    if (target / "long.png").read_bytes() != data:
        w, hgt, _ = image_size(target / "long.png")
        raise TestFailure(f"the saved file ({w}x{hgt}) differs from the copied image")


def test_hovering_undo_shows_its_tip(h):
    app, page = start_long_shot(h)
    bar = next(w for w in h.windows_of("velmora.hidden") if w["class"] == BAR)
    x, y, w, hgt = (int(v) for v in bar["rect"].split(","))
    # The undo button is the fourth from the right: margin 6, buttons 28 wide, 4 apart (scale 1).
    undo_x = x + w - 6 - 28 - 3 * 32 + 14
    h.xdotool("mousemove", undo_x, y + hgt // 2)
    h.xdotool("mousemove", undo_x + 1, y + hgt // 2)

    def tip():
        return next(iter(h.shown_windows("velmora.longshot.tip")), None)
    shown = h.wait_until(tip, 30, "the undo tip")
    tx, ty, tw, th = (int(v) for v in shown["rect"].split(","))
    h.screenshot("tip")
    if ty < y + hgt:
        raise TestFailure(f"the tip at {shown['rect']} is not below the bar at {bar['rect']}")
    if not (tx <= undo_x <= tx + tw):
        raise TestFailure(f"the tip at {shown['rect']} is not centred on the undo button at x={undo_x}")
    h.xdotool("key", "Escape")
    h.wait_until(lambda: app.stderr_text().count(ENDED) >= 1, 30, "the session to end")
