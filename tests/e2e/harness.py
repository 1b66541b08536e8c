"""End-to-end harness: runs velmora.exe under Wine in the build's virtual desktop and looks at it from
outside (windows through the probe, files, clipboard, screen). Every wait has a timeout; nothing sleeps
for a fixed time to let something happen."""

import getpass
import os
import shlex
import shutil
import subprocess
import time
from pathlib import Path

WM_CLOSE = 0x0010


class TestFailure(AssertionError):
    pass


class Process:
    """One started Windows program; its standard error goes to a file of the test."""

    def __init__(self, popen, log_path):
        self.popen = popen
        self.log_path = log_path

    def exit_code(self):
        return self.popen.poll()

    def wait(self, timeout, what="the process to exit"):
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"timed out after {timeout}s waiting for {what}")

    def stderr_text(self):
        try:
            return self.log_path.read_text(encoding="utf-8", errors="replace").replace("\r\n", "\n")
        except FileNotFoundError:
            return ""

    def kill(self):
        if self.popen.poll() is None:
            self.popen.kill()
            try:
                self.popen.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass


class Harness:
    def __init__(self, build, exe, wine_env, name, wine_dir=None):
        self.build = Path(build)
        self.exe = Path(exe)
        self.wine_dir = Path(wine_dir) if wine_dir else self.build / "wine"
        self.wine_env_script = wine_env
        self.name = name
        self.artifacts = self.build / "e2e-artifacts" / name
        shutil.rmtree(self.artifacts, ignore_errors=True)
        self.artifacts.mkdir(parents=True)
        out = subprocess.run([wine_env, "print", str(self.wine_dir)], check=True, capture_output=True,
                             text=True).stdout
        self.env = dict(os.environ)
        for line in out.splitlines():
            key, _, value = line.partition("=")
            self.env[key] = shlex.split(value)[0] if value else ""
        for key in ("VELMORA_DEBUG", "VELMORA_TIMING"):
            self.env.pop(key, None)
        self.prefix = Path(self.env["WINEPREFIX"])
        self.user_dir = self.prefix / "drive_c" / "users" / getpass.getuser()
        self.appdata = self.user_dir / "AppData" / "Roaming"
        self.config_dir = self.appdata / "velmora"
        self.probe_exe = self.exe.parent / "tests" / "velmora_probe.exe"
        self.processes = []
        self.extra_processes = []  # helper programs a test started (Popen); killed at cleanup
        self._serial = 0

    # ---- programs -----------------------------------------------------------------------------------
    def start(self, debug=True, env=None):
        """Starts velmora.exe; with debug, VELMORA_DEBUG is set so its diagnostic lines reach the log."""
        e = dict(self.env)
        if debug:
            e["VELMORA_DEBUG"] = "1"
        e.update(env or {})
        self._serial += 1
        log = self.artifacts / f"velmora-{self._serial}.stderr"
        with open(log, "wb") as f:
            p = subprocess.Popen(["wine", str(self.exe)], env=e, stdout=subprocess.DEVNULL, stderr=f,
                                 stdin=subprocess.DEVNULL)
        proc = Process(p, log)
        self.processes.append(proc)
        return proc

    def probe(self, *args):
        # A Wine start very rarely stalls while the desktop process is busy; one more try settles it.
        for attempt in range(3):
            try:
                r = subprocess.run(["wine", str(self.probe_exe), *map(str, args)], env=self.env,
                                   capture_output=True, text=True, timeout=20)
                return r.returncode, r.stdout.replace("\r\n", "\n")
            except subprocess.TimeoutExpired:
                if attempt == 2:
                    raise TestFailure(f"the probe hung three times: {args}")

    def count_windows(self, cls):
        rc, out = self.probe("count", cls)
        if rc != 0:
            raise TestFailure(f"probe count failed: {rc}")
        return int(out.strip() or 0)

    def windows_of(self, cls):
        """Every top-level window of the process that owns a window of class cls."""
        rc, out = self.probe("windows", cls)
        if rc != 0:
            return []
        rows = []
        for line in out.splitlines():
            parts = line.split("\t")
            if len(parts) >= 3:
                rows.append({"class": parts[0], "visible": parts[1] == "1", "rect": parts[2],
                             "title": parts[3] if len(parts) > 3 else ""})
        return rows

    def shown_windows(self, cls, owner_cls="velmora.hidden"):
        """The visible top-level windows of class cls of the process that owns owner_cls."""
        return [w for w in self.windows_of(owner_cls) if w["visible"] and w["class"] == cls]

    def close_boxes(self, owner_cls="velmora.hidden"):
        """Closes the message boxes of the process that owns owner_cls, as the user's OK would."""
        for _ in range(10):
            if not self.shown_windows("#32770", owner_cls):
                return
            self.probe("post", "#32770", hex(WM_CLOSE))
            time.sleep(0.2)

    def post(self, cls, message, wparam=0, lparam=0):
        rc, _ = self.probe("post", cls, hex(message), wparam, lparam)
        if rc != 0:
            raise TestFailure(f"could not post {hex(message)} to {cls} (probe exit {rc})")

    # ---- waiting ------------------------------------------------------------------------------------
    def wait_until(self, predicate, timeout, what, interval=0.1):
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise TestFailure(f"timed out after {timeout}s waiting for {what}")
            time.sleep(interval)

    def wait_window(self, cls, timeout=30):
        self.wait_until(lambda: self.count_windows(cls) > 0, timeout, f"a window of class {cls}")

    def wait_file(self, path, timeout=30):
        self.wait_until(lambda: Path(path).exists() and Path(path).stat().st_size > 0, timeout, f"file {path}")

    # ---- configuration -------------------------------------------------------------------------------
    def reset_config(self, text=None):
        """A fresh configuration folder; with text, config.toml holds it."""
        shutil.rmtree(self.config_dir, ignore_errors=True)
        if text is not None:
            self.config_dir.mkdir(parents=True)
            (self.config_dir / "config.toml").write_text(text, encoding="utf-8")

    def config_text(self):
        return (self.config_dir / "config.toml").read_text(encoding="utf-8")

    # ---- X side -------------------------------------------------------------------------------------
    def x(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True, timeout=60)

    def xdotool(self, *args):
        return self.x("xdotool", *map(str, args))

    def clipboard(self, target):
        """The clipboard's data of target, or None. Under load a large (incremental) transfer now and then
        never finishes; such a read counts as nothing read yet, and the caller's wait reads again."""
        try:
            r = subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"], env=self.env,
                               capture_output=True, timeout=15)
        except subprocess.TimeoutExpired:
            return None
        return r.stdout if r.returncode == 0 else None

    def screenshot(self, name="screen"):
        path = self.artifacts / f"{name}.png"
        self.x("import", "-window", "root", str(path), check=False)
        return path

    # ---- end ----------------------------------------------------------------------------------------
    def cleanup(self):
        # Ask politely first, so the program removes its tray icon; then make sure.
        for proc in self.processes:
            if proc.exit_code() is None:
                try:
                    self.close_boxes()
                    self.post("velmora.hidden", WM_CLOSE)
                    proc.wait(10)
                except (TestFailure, subprocess.TimeoutExpired):
                    pass
            proc.kill()
        for p in self.extra_processes:
            if p.poll() is None:
                p.kill()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
        self.extra_processes.clear()


# ---- another program that holds a global hotkey -------------------------------------------------------
# A hotkey conflict needs a second Windows program: this one registers one hotkey for its thread, says
# "held" (or "failed <error>") on standard output and keeps it until it is killed. It is built with the
# build's own cross compiler the first time a test asks for it.
_HOTKEY_HOLDER_C = r"""
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    UINT vk = (UINT)strtoul(argv[1], NULL, 0), mods = (UINT)strtoul(argv[2], NULL, 0);
    if (!RegisterHotKey(NULL, 1, mods | MOD_NOREPEAT, vk)) {
        printf("failed %lu\n", GetLastError());
        fflush(stdout);
        return 3;
    }
    printf("held\n");
    fflush(stdout);
    MSG m;
    while (GetMessageW(&m, NULL, 0, 0) > 0) {}
    return 0;
}
"""


def _hotkey_holder_exe(h):
    exe = h.build / "e2e-tools" / "hotkey_holder.exe"
    src = exe.with_suffix(".c")
    if not exe.exists() or not src.exists() or src.read_text() != _HOTKEY_HOLDER_C:
        exe.parent.mkdir(parents=True, exist_ok=True)
        src.write_text(_HOTKEY_HOLDER_C)
        cc = shutil.which("x86_64-w64-mingw32-gcc-posix") or shutil.which("x86_64-w64-mingw32-gcc")
        if not cc:
            raise TestFailure("no MinGW C compiler to build the hotkey holder")
        subprocess.run([cc, "-O1", "-o", str(exe), str(src), "-luser32"], check=True, capture_output=True,
                       timeout=120)
    return exe


def hold_hotkey(h, vk, modifiers=0, timeout=30):
    """Starts a Windows program that holds the hotkey (vk, modifiers) and returns its Popen once it does;
    the caller kills it. Fails when the hotkey could not be taken."""
    exe = _hotkey_holder_exe(h)
    p = subprocess.Popen(["wine", str(exe), str(vk), str(modifiers)], env=h.env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True)
    result = {}

    def read_first_line():
        result["line"] = p.stdout.readline().strip()

    import threading
    reader = threading.Thread(target=read_first_line, daemon=True)
    reader.start()
    reader.join(timeout)
    line = result.get("line")
    if line != "held":
        p.kill()
        raise TestFailure(f"the hotkey holder did not take {vk:#x}+{modifiers}: {line!r}")
    return p


# ---- keyboard focus and pointer for xdotool input ------------------------------------------------------
# Without a window manager nobody gives the virtual desktop's X window the keyboard focus: a fresh Xvfb
# starts with PointerRoot (keys follow the pointer), but once a focused desktop window has gone (Wine
# sets "revert to parent") the focus stays None and every key typed afterwards is lost. Likewise, right
# after the desktop window has been made again the X server may still report no window under a pointer
# that has not moved, and a click there goes to the root window instead of Wine.
def focus_virtual_desktop(h, timeout=30):
    """Waits for the Wine virtual desktop's X window, gives it the keyboard focus and waits until the
    pointer is over it, so xdotool keys and clicks reach Wine."""
    def desktop():
        r = h.x("xdotool", "search", "--name", "Wine desktop$", check=False)
        ids = r.stdout.decode().split()
        return ids[0] if r.returncode == 0 and ids else None

    window = h.wait_until(desktop, timeout, "the Wine virtual desktop window")
    h.xdotool("windowfocus", window)

    def focused():
        r = h.x("xdotool", "getwindowfocus", check=False)
        return r.returncode == 0 and r.stdout.decode().strip() == window

    h.wait_until(focused, timeout, "the virtual desktop to take the keyboard focus")



# ---- pixels of a screenshot ----------------------------------------------------------------------------
def screen_pixel(path, x, y):
    """The (r, g, b) of one pixel of a screenshot, read with ImageMagick."""
    r = subprocess.run(["convert", str(path), "-format", f"%[pixel:p{{{x},{y}}}]", "info:"], check=True,
                       capture_output=True, text=True, timeout=60)
    text = r.stdout.strip()
    inside = text[text.index("(") + 1:text.index(")")]
    values = [v.strip() for v in inside.split(",")][:3]
    # Grey pixels come as "gray(v)" and percentages as "v%"; both are normalised to 0-255.
    out = [round(float(v[:-1]) * 2.55) if v.endswith("%") else int(float(v)) for v in values]
    return tuple(out * 3 if len(out) == 1 else out)


# ---- a rectangle of a screenshot and the taskbar of the virtual desktop --------------------------------
def screen_rgb(path, x, y, w, hgt):
    """The pixels of a rectangle of a screenshot as rows of (r, g, b) tuples, read with ImageMagick."""
    r = subprocess.run(["convert", str(path), "-crop", f"{w}x{hgt}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                       check=True, capture_output=True, timeout=60)
    data = r.stdout
    if len(data) != w * hgt * 3:
        raise TestFailure(f"expected {w}x{hgt} pixels from {path}, got {len(data)} bytes")
    return [[tuple(data[(row * w + col) * 3:(row * w + col) * 3 + 3]) for col in range(w)] for row in range(hgt)]


def taskbar_rect(h):
    """(x, y, w, h) of the virtual desktop's taskbar ("Shell_TrayWnd"), or None while it is hidden: it
    shows only while some program has a notification icon."""
    for w in h.windows_of("Shell_TrayWnd"):
        if w["class"] == "Shell_TrayWnd" and w["visible"]:
            x, y, width, height = (int(v) for v in w["rect"].split(","))
            if width > 0 and height > 0:
                return x, y, width, height
    return None
