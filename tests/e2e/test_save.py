"""Quick save writes PNG, JPEG and WebP files named by the template and numbers a second save of the same
second; with its notice on, the overlay stays for the toast; save as writes the name typed in the dialog
and remembers its folder and extension for the next one."""

import shutil
import time
import tomllib

from harness import TestFailure
from session_steps import DONE, HEIGHT, QUICK, WIDTH, ended, image_size, open_overlay, quick_dir, select, start


def test_quick_save_writes_each_format_and_numbers_a_second_save(h):
    for fmt, ext, kind in [("png", "png", "PNG"), ("jpg", "jpg", "JPEG"), ("webp", "webp", "WEBP")]:
        # The configuration is read at start-up: one run of the program for each format.
        h.cleanup()
        shutil.rmtree(quick_dir(h), ignore_errors=True)
        app = start(h, QUICK.format(fmt=fmt, notify="false"))
        for session in (1, 2):
            open_overlay(h, app, session)
            select(h)
            h.xdotool("key", "alt+s")
            ended(h, app, DONE, session)
        files = sorted(p.name for p in quick_dir(h).iterdir())
        # Both saves fall in one second unless the clock turned between them; the second is numbered.
        if len(files) != 2 or f"shot.{ext}" not in files or f"shot-1.{ext}" not in files:
            raise TestFailure(f"{fmt}: the folder holds {files}")
        for f in files:
            w, hgt, got = image_size(quick_dir(h) / f)
            if (w, hgt, got) != (WIDTH, HEIGHT, kind):
                raise TestFailure(f"{f} is a {w}x{hgt} {got}")


def test_quick_save_toast_then_close(h):
    shutil.rmtree(quick_dir(h), ignore_errors=True)
    app = start(h, QUICK.format(fmt="png", notify="true"))
    open_overlay(h, app)
    select(h)
    h.xdotool("key", "alt+s")
    h.wait_file(quick_dir(h) / "shot.png")
    # The toast keeps the overlay open for two seconds, then it closes as done.
    if app.stderr_text().count(DONE):
        raise TestFailure("the overlay closed before its toast was shown")
    ended(h, app, DONE)


def save_as(h, app, session, typed):
    """A session that selects, opens the save dialog with its hotkey, types a name there and ends."""
    open_overlay(h, app, session)
    select(h)
    h.xdotool("key", "ctrl+s")
    h.wait_until(lambda: h.shown_windows("#32770"), 30, "the save dialog")
    time.sleep(0.5)
    h.xdotool("key", "ctrl+a")
    h.xdotool("type", "--delay", "20", typed)
    h.xdotool("key", "Return")
    ended(h, app, DONE, session)


def test_save_as_writes_the_typed_name_and_remembers_folder_and_extension(h):
    target = h.prefix / "drive_c" / "velmora-save-as"
    shutil.rmtree(target, ignore_errors=True)
    target.mkdir(parents=True)
    app = start(h)
    save_as(h, app, 1, "C:\\velmora-save-as\\typed")
    h.wait_file(target / "typed.png")
    w, hgt, kind = image_size(target / "typed.png")
    if (w, hgt, kind) != (WIDTH, HEIGHT, "PNG"):
        raise TestFailure(f"typed.png is a {w}x{hgt} {kind}")
    h.wait_until(lambda: 'last_save_ext = "png"' in h.config_text(), 30, "the extension to be remembered")
    remembered = tomllib.loads(h.config_text()).get("last_save_dir")
    if remembered != "C:\\velmora-save-as":
        raise TestFailure(f"the folder was not remembered: {remembered!r}")

    # The next dialog opens in that folder: a bare name lands there.
    save_as(h, app, 2, "second")
    h.wait_file(target / "second.png")
