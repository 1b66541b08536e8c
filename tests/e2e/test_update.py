"""Staged updates: at start-up a signed, newer staged release replaces velmora.exe and is started while the
old program exits with 0 before any window; a planted unsigned one is deleted and the program starts as
usual; with update_mode "off" nothing staged is touched; one staged while the program runs is installed
at Exit. The end-to-end tests run velmora_testkey.exe, the program built to trust the tests' release key
(RFC 8032's first test key) and a loopback manifest address."""

import hashlib
import shutil
import subprocess

from harness import TestFailure

WARNED = "hotkey_warned = true\n"
SEED = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"
TAG = "velmora-test-tag1"
VERSION = "1.3.0"
WM_COMMAND, CMD_EXIT = 0x0111, 40004


def sign(h, message):
    """The Ed25519 signature of message (bytes) with the test key, as hexadecimal, made by openssl."""
    work = h.artifacts / "key"
    work.mkdir(exist_ok=True)
    # PKCS#8 wrapping of a raw Ed25519 seed.
    der = bytes.fromhex("302e020100300506032b657004220420" + SEED)
    (work / "key.der").write_bytes(der)
    (work / "msg").write_bytes(message)
    subprocess.run(["openssl", "pkey", "-inform", "DER", "-in", "key.der", "-out", "key.pem"], cwd=work, check=True,
                   capture_output=True, timeout=60)
    out = subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", "key.pem", "-rawin", "-in", "msg"], cwd=work,
                         check=True, capture_output=True, timeout=60).stdout
    return out.hex()


def standin(h):
    return h.build / "tests" / "velmora_update_standin.exe"


def plant(h, signed):
    """A staged 1.3.0 (the stand-in program) with its marker in the update folder."""
    update = h.config_dir / "update"
    update.mkdir(parents=True, exist_ok=True)
    staged = update / f"velmora-update-{VERSION}.exe"
    shutil.copyfile(standin(h), staged)
    sha = hashlib.sha256(staged.read_bytes()).hexdigest()
    marker = f"{VERSION}\n{sha}\n"
    if signed:
        signature = sign(h, f"{TAG}\n{VERSION}\n{sha}".encode())
        marker += f"{signature}\n{VERSION}\n"
    (update / "pending-update.txt").write_text(marker, encoding="utf-8", newline="\n")
    return update, staged


def install_testkey_program(h):
    """The program under test copied to velmora.exe in a folder of the test, started from there by h.start()."""
    app = h.artifacts / "app"
    app.mkdir()
    program = app / "velmora.exe"
    shutil.copyfile(h.exe, program)
    h.exe = program
    return program


def test_signed_staged_update_replaces_the_program_at_start(h):
    h.reset_config(WARNED)
    program = install_testkey_program(h)
    update, staged = plant(h, signed=True)
    old = h.start()
    code = old.wait(60, "the old program to hand over and exit")
    if code != 0:
        raise TestFailure(f"the old program exited with {code}")
    ran = program.with_name("velmora.exe.ran")
    h.wait_until(ran.exists, 60, "the new version to be moved into place and started")
    if program.read_bytes() != standin(h).read_bytes():
        raise TestFailure("velmora.exe is not the staged release")
    if (update / "pending-update.txt").exists() or staged.exists():
        raise TestFailure("the marker or the staged file is still there")
    failed = (update / "update-failed.txt").read_text(encoding="utf-8")
    if failed != f"{VERSION}\n":
        raise TestFailure(f"update-failed.txt holds {failed!r}")


def test_planted_unsigned_update_is_deleted_and_the_program_starts(h):
    h.reset_config(WARNED)
    update, staged = plant(h, signed=False)
    app = h.start()
    h.wait_window("velmora.hidden")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")
    if (update / "pending-update.txt").exists() or staged.exists():
        raise TestFailure("the planted marker or file was left in place")
    if (update / "update-failed.txt").exists():
        raise TestFailure("a planted file marked a version as failed")


def test_update_mode_off_leaves_a_staged_update_alone(h):
    h.reset_config(WARNED + 'update_mode = "off"\n')
    install_testkey_program(h)
    update, staged = plant(h, signed=True)
    app = h.start()
    h.wait_window("velmora.hidden")
    if app.exit_code() is not None:
        raise TestFailure(f"velmora exited with {app.exit_code()}")
    if not (update / "pending-update.txt").exists() or not staged.exists():
        raise TestFailure("the staged update was touched although updates are off")


def test_exit_installs_an_update_staged_while_running(h):
    h.reset_config(WARNED)
    program = install_testkey_program(h)
    app = h.start()
    h.wait_window("velmora.hidden")
    update, staged = plant(h, signed=True)  # as a silent check leaves it
    h.post("velmora.hidden", WM_COMMAND, CMD_EXIT)
    code = app.wait(60, "Exit to end the program")
    if code != 0:
        raise TestFailure(f"velmora exited with {code}")
    h.wait_until(program.with_name("velmora.exe.ran").exists, 60, "the staged release to replace the program")
    if program.read_bytes() != standin(h).read_bytes():
        raise TestFailure("velmora.exe is not the staged release after Exit")
    if (update / "pending-update.txt").exists():
        raise TestFailure("the marker is still there")
