"""The overlay's toolbar driven with the mouse: the arrow tool chosen on the bar, an arrow drawn, the copy
button clicked (the clipboard holds the region with the arrow); the font list of the text row lists the
prefix's families, each row drawn; and the watermark row's labels fit their chips in each language."""

import time

from harness import TestFailure, focus_virtual_desktop, screen_rgb
from session_steps import (BOTTOM, CANCELLED, DONE, HEIGHT, LEFT, TOP, WIDTH, differing, drag, ended,
                           expect_arrow_drawn, open_overlay, png_rgb, select, selected_with_screen, start,
                           wait_clipboard_png)

# The bar at scale 1 (96 DPI): S(8) under the selection's bottom edge, at its left edge. Main-row
# buttons are 26 px with 4 px gaps after a 5 px padding; the groups add 5 px each.
BAR_X, BAR_Y = LEFT, BOTTOM + 8


def tool_center(index):
    """Centre of the button of tool `index` (0 rect, 1 arrow, 2 text, ... 10 watermark); the move button is first."""
    return BAR_X + 5 + 30 * (index + 1) + 13, BAR_Y + 4 + 13


COPY_CENTER = (BAR_X + 669 + 13, BAR_Y + 4 + 13)
# The text and watermark rows sit 37 px under the bar's top; their buttons 2 px inside the row.
ROW_Y = BAR_Y + 37 + 2


def click(h, x, y):
    h.xdotool("mousemove", x, y, "sleep", 0.1, "click", 1)
    time.sleep(0.3)


def test_toolbar_arrow_then_copy_button(h):
    app, expected = selected_with_screen(h)
    click(h, *tool_center(1))
    h.screenshot("arrow-tool-chosen")
    drag(h, LEFT + 50, TOP + 120, LEFT + 300, TOP + 120)
    time.sleep(0.3)
    click(h, *COPY_CENTER)
    got = png_rgb(wait_clipboard_png(h), WIDTH, HEIGHT)
    ended(h, app, DONE)
    expect_arrow_drawn(got, expected)


def bright_columns(rows, threshold=150):
    """Columns of a crop where some pixel is bright (text of the dark theme)."""
    return [x for x in range(len(rows[0])) if any(max(row[x]) > threshold for row in rows)]


def test_font_list_lists_the_families_each_drawn(h):
    app = start(h)
    open_overlay(h, app)
    select(h)
    click(h, *tool_center(2))  # the text tool: the text row appears
    click(h, BAR_X + 5 + 66, ROW_Y + 13)  # the font button
    shot = h.screenshot("font-list")
    # The list is 200 x (8 + 22 n) above the bar, 2 px over its top, at the font button's x.
    x0 = BAR_X + 5
    rows = []
    for n in range(10, 0, -1):
        y0 = BAR_Y - 2 - (8 + 22 * n)
        top = screen_rgb(shot, x0 + 100, y0, 1, 1)[0][0]
        inside = screen_rgb(shot, x0 + 100, y0 + 2, 1, 1)[0][0]
        if top != inside:
            continue
        rows = [screen_rgb(shot, x0 + 6, y0 + 4 + 22 * i + 3, 180, 16) for i in range(n)]
        break
    if not rows:
        raise TestFailure("no font list above the toolbar")
    empty = [i for i, r in enumerate(rows) if len(bright_columns(r)) < 6]
    if empty:
        raise TestFailure(f"font list rows {empty} of {len(rows)} show no family name")
    h.xdotool("key", "Escape")  # closes the list only
    time.sleep(0.3)
    h.xdotool("key", "Escape")
    ended(h, app, CANCELLED)


def test_watermark_row_labels_fit_in_every_language(h):
    # Chips: Text, Image | Single, Tile | opacity slider | Pick; each 38 px wide.
    chips = [5, 47, 94, 136]
    for lang in ("en", "zh-Hans", "zh-Hant", "ja"):
        app = start(h, f'language = "{lang}"\n')
        open_overlay(h, app)
        select(h)
        h.xdotool("key", "w")  # the watermark tool: the watermark row
        time.sleep(0.4)
        shot = h.screenshot(f"watermark-row-{lang}")
        crop = screen_rgb(shot, BAR_X, ROW_Y + 4, 700, 18)
        for cx in chips:
            x0, x1 = BAR_X + cx, BAR_X + cx + 38
            ink = [x0 - 3 + c for c in bright_columns([row[x0 - BAR_X - 3:x1 - BAR_X + 3] for row in crop])]
            if not ink:
                raise TestFailure(f"{lang}: the chip at {cx} shows no label")
            if min(ink) < x0 or max(ink) > x1 - 1:
                raise TestFailure(f"{lang}: the label of the chip at {cx} reaches {min(ink)}..{max(ink)}, "
                                  f"outside {x0}..{x1}")
        h.xdotool("key", "Escape")
        ended(h, app, CANCELLED)
        h.cleanup()
        h.processes.clear()


LINE_STYLE_CENTER = (BAR_X + 483 + 26, BAR_Y + 4 + 13)
UNDO_CENTER = (BAR_X + 539 + 13, BAR_Y + 4 + 13)


def test_line_style_menu_makes_the_line_dashed(h):
    app, expected = selected_with_screen(h)
    click(h, *tool_center(7))  # the line tool
    click(h, *LINE_STYLE_CENTER)
    # The menu stands above its button, centred on it: 96 wide, rows of 26 after 4 px of padding.
    menu_x = BAR_X + 483 + 26 - 48
    menu_y = BAR_Y + 4 - 2 - (8 + 3 * 26)
    h.screenshot("line-style-menu")
    click(h, menu_x + 48, menu_y + 4 + 26 + 13)  # dashed
    drag(h, LEFT + 50, TOP + 40, LEFT + 350, TOP + 40)
    time.sleep(0.3)
    click(h, *COPY_CENTER)
    got = png_rgb(wait_clipboard_png(h), WIDTH, HEIGHT)
    ended(h, app, DONE)
    bad = set(differing(got, expected, WIDTH))
    along = [(x, 40) in bad for x in range(70, 330)]
    drawn = sum(along)
    if drawn < 0.3 * len(along) or drawn > 0.9 * len(along):
        raise TestFailure(f"{drawn} of {len(along)} pixels along the line are drawn: not a dashed line")


def test_undo_button_takes_the_drawing_back(h):
    app, expected = selected_with_screen(h)
    click(h, *tool_center(0))  # the rectangle tool
    drag(h, LEFT + 40, TOP + 40, LEFT + 200, TOP + 150)
    time.sleep(0.3)
    click(h, *UNDO_CENTER)
    click(h, *COPY_CENTER)
    got = png_rgb(wait_clipboard_png(h), WIDTH, HEIGHT)
    ended(h, app, DONE)
    bad = differing(got, expected, WIDTH)
    if bad:
        raise TestFailure(f"{len(bad)} pixels still differ after undo, first at {bad[:5]}")


def test_tooltip_shows_after_the_hover_delay(h):
    app = start(h)
    open_overlay(h, app)
    select(h)
    h.xdotool("mousemove", *COPY_CENTER)
    # "Copy · Ctrl+C" in a box S(6) under the bar, centred on the button, filled opaque.
    def shown():
        shot = h.screenshot("tooltip")
        row = screen_rgb(shot, COPY_CENTER[0] - 30, BAR_Y + 34 + 6 + 2, 60, 1)[0]
        return shot if row.count((0x20, 0x20, 0x20)) >= 10 else None
    shot = h.wait_until(shown, 10, "the copy button's tooltip", interval=0.3)
    crop = screen_rgb(shot, COPY_CENTER[0] - 60, BAR_Y + 34 + 6 + 4, 120, 14)
    if len(bright_columns(crop)) < 20:
        raise TestFailure("the tooltip shows no text")
    h.xdotool("key", "Escape")
    ended(h, app, CANCELLED)


def dialog_windows(h):
    return h.shown_windows("#32770")


def bluish(pixel):
    return pixel[2] > pixel[0] + 40


def test_watermark_image_chosen_in_the_file_dialog(h):
    import subprocess
    image = h.prefix / "drive_c" / "velmora-watermark.png"
    subprocess.run(["convert", "-size", "64x32", "xc:#ff0000", str(image)], check=True, timeout=60)
    app = start(h)
    open_overlay(h, app)
    select(h)
    h.xdotool("key", "w")  # the watermark tool: the watermark row, source Text
    time.sleep(0.4)
    # Under the labels, inside the chips' backgrounds (and clear of the window Wine stacks over the
    # overlay's upper part when the dialog closes).
    text_chip, image_chip = (BAR_X + 5 + 19, ROW_Y + 23), (BAR_X + 47 + 19, ROW_Y + 23)
    shot = h.screenshot("text-source")
    if not bluish(screen_rgb(shot, *text_chip, 1, 1)[0][0]) or bluish(screen_rgb(shot, *image_chip, 1, 1)[0][0]):
        raise TestFailure("the Text chip is not the chosen one at the start")
    click(h, image_chip[0], ROW_Y + 13)  # no image yet: the file dialog opens
    dialogs = h.wait_until(lambda: dialog_windows(h), 30, "the watermark image dialog")
    if dialogs[0]["title"] != "Pick a watermark image":
        raise TestFailure(f"the dialog is titled {dialogs[0]['title']!r}")
    time.sleep(0.5)
    h.xdotool("type", "--delay", "30", "C:\\velmora-watermark.png")
    h.xdotool("key", "Return")
    h.wait_until(lambda: not dialog_windows(h), 30, "the dialog to close")
    focus_virtual_desktop(h)
    time.sleep(0.5)
    # The file loaded: the source is the image now.
    shot = h.screenshot("image-source")
    if not bluish(screen_rgb(shot, *image_chip, 1, 1)[0][0]) or bluish(screen_rgb(shot, *text_chip, 1, 1)[0][0]):
        raise TestFailure("the Image chip is not the chosen one after the file was picked")
    h.xdotool("key", "Escape")
    ended(h, app, CANCELLED)
