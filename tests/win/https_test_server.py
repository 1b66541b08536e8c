#!/usr/bin/env python3
"""A loopback HTTPS server for the updater's Windows tests. It makes a test certificate authority and a
certificate for localhost with openssl, serves a folder on a free port of 127.0.0.1 (and ::1 when it can),
runs the test program (with --gtest_filter=FILTER) with VELMORA_TEST_HTTPS_PORT, VELMORA_TEST_HTTPS_ROOT and VELMORA_TEST_HTTPS_CA
set, and stops when the program ends, returning its exit code.

Paths map to files by replacing every character outside [A-Za-z0-9._-] with "_". Three prefixes behave
differently: /stall/ sends the headers and a few bytes and then nothing, /huge/ streams 4 MiB without a
length, /status404/ answers 404."""

import argparse
import http.server
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path


def make_certificates(work):
    def run(*args):
        subprocess.run(["openssl", *args], cwd=work, check=True, capture_output=True, timeout=120)

    (work / "server.ext").write_text("subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n"
                                     "basicConstraints=CA:FALSE\n")
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Velmora Updater Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
        "/CN=localhost")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    run("x509", "-in", "ca.pem", "-outform", "der", "-out", "ca.der")


def served_name(path):
    return re.sub(r"[^A-Za-z0-9._-]", "_", path)


def handler_for(root, stop):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def do_GET(self):
            path = self.path
            if path.startswith("/status404/"):
                self.send_error(404)
            elif path.startswith("/stall/"):
                self.send_response(200)
                self.send_header("Content-Length", "100000")
                self.end_headers()
                self.wfile.write(b"x" * 10)
                self.wfile.flush()
                stop.wait(30)  # bounded: the client's receive time-out ends it first
            elif path.startswith("/huge/"):
                self.send_response(200)
                self.end_headers()
                chunk = b"h" * 65536
                try:
                    for _ in range(64):
                        if stop.is_set():
                            break
                        self.wfile.write(chunk)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                    pass
            else:
                f = root / served_name(path)
                if not f.is_file():
                    self.send_error(404)
                    return
                data = f.read_bytes()
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                try:
                    self.wfile.write(data)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                    pass

    return Handler


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, family, context):
        self.address_family = family
        super().__init__(address, handler)
        self.socket = context.wrap_socket(self.socket, server_side=True)


def windows_path(p):
    return "Z:" + str(p).replace("/", "\\")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work", required=True)
    ap.add_argument("--filter", required=True, help="the gtest filter of the tests that use the server")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    args = ap.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command

    base = Path(args.work)
    base.mkdir(parents=True, exist_ok=True)
    work = Path(tempfile.mkdtemp(prefix="https-", dir=base))
    root = work / "root"
    root.mkdir()
    make_certificates(work)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(work / "server.pem", work / "server.key")
    # Wine 8's secure channel speaks TLS 1.2 at most.
    context.maximum_version = ssl.TLSVersion.TLSv1_2

    stop = threading.Event()
    handler = handler_for(root, stop)
    servers = [Server(("127.0.0.1", 0), handler, socket.AF_INET, context)]
    port = servers[0].server_address[1]
    try:
        servers.append(Server(("::1", port), handler, socket.AF_INET6, context))
    except OSError:
        pass  # no IPv6 loopback here; localhost then means 127.0.0.1
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()

    env = dict(os.environ)
    env["VELMORA_TEST_HTTPS_PORT"] = str(port)
    env["VELMORA_TEST_HTTPS_ROOT"] = windows_path(root)
    env["VELMORA_TEST_HTTPS_CA"] = windows_path(work / "ca.der")
    def run(filter_text):
        try:
            return subprocess.run([*command, f"--gtest_filter={filter_text}"], env=env, timeout=600).returncode
        except subprocess.TimeoutExpired:
            return 124

    # Wine reads the root store once per process: the authority is trusted by a run of its own first.
    code = run("UpdateHttpsCa.Trust")
    if code == 0:
        code = run(args.filter)
        forgot = run("UpdateHttpsCa.Forget")
        code = code or forgot
    stop.set()
    for s in servers:
        s.shutdown()
        s.server_close()
    shutil.rmtree(work, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
