"""The process starts as one hidden, tray-resident instance and ends cleanly."""

from harness import WM_CLOSE, TestFailure

WARNED = "hotkey_warned = true\n"


def test_starts_hidden(h):
    h.reset_config(WARNED)
    app = h.start()
    h.wait_window("velmora.hidden")
    shown = [w for w in h.windows_of("velmora.hidden") if w["visible"]]
    if shown:
        raise TestFailure(f"velmora showed windows: {shown}")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")


def test_second_start_exits_and_leaves_one_instance(h):
    h.reset_config(WARNED)
    first = h.start()
    h.wait_window("velmora.hidden")
    second = h.start()
    code = second.wait(30, "the second start to exit")
    if code != 0:
        raise TestFailure(f"second start exited with {code}")
    if first.exit_code() is not None:
        raise TestFailure("the first instance ended")
    if h.count_windows("velmora.hidden") != 1:
        raise TestFailure("expected exactly one hidden window")


def test_close_ends_process_with_zero(h):
    h.reset_config(WARNED)
    app = h.start()
    h.wait_window("velmora.hidden")
    h.post("velmora.hidden", WM_CLOSE)
    code = app.wait(30, "velmora to exit after WM_CLOSE")
    if code != 0:
        raise TestFailure(f"exit code {code}")
    h.wait_until(lambda: h.count_windows("velmora.hidden") == 0, 10, "the hidden window to go")


def test_first_start_writes_the_config_and_shows_the_notice_once(h):
    h.reset_config()
    app = h.start()
    h.wait_window("velmora.hidden")
    # The notice is a message box of the program, saved as shown before it opens.
    h.wait_until(lambda: h.shown_windows("#32770"), 30, "the hotkey notice box")
    boxes = [w for w in h.windows_of("velmora.hidden") if w["class"] == "#32770"]
    if boxes[0]["title"] != "Velmora":
        raise TestFailure(f"the box's caption is {boxes[0]['title']!r}")
    h.wait_file(h.config_dir / "config.toml")
    if "hotkey_warned = true" not in h.config_text():
        raise TestFailure("hotkey_warned was not saved before the notice")
    h.close_boxes()
    h.post("velmora.hidden", WM_CLOSE)
    if app.wait(30, "velmora to exit") != 0:
        raise TestFailure("velmora did not exit with 0 after the notice")
    again = h.start()
    h.wait_window("velmora.hidden")
    # Give the second instance the same chance to show a box; the tray icon add comes before it.
    h.wait_until(lambda: "Raw Input" in again.stderr_text(), 30, "start-up to pass the notice step")
    if any(w["visible"] for w in h.windows_of("velmora.hidden")):
        raise TestFailure("the notice was shown a second time")
