#!/usr/bin/env python3
"""Runs the test_* functions of one end-to-end case file, each with a fresh harness; a failure leaves a
screenshot and the program's standard error under <build>/e2e-artifacts/<case>/."""

import argparse
import importlib.util
import sys
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness import Harness  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("case")
    ap.add_argument("--exe", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--wine-env", required=True)
    ap.add_argument("--only", action="append", default=[], help="run only these test functions")
    args = ap.parse_args()

    spec = importlib.util.spec_from_file_location(Path(args.case).stem, args.case)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    tests = [(n, f) for n, f in vars(module).items() if n.startswith("test_") and callable(f)]
    if args.only:
        tests = [(n, f) for n, f in tests if n in args.only]

    passed = failed = 0
    for name, fn in tests:
        h = Harness(args.build, args.exe, args.wine_env, f"{Path(args.case).stem}.{name}")
        try:
            fn(h)
            passed += 1
            print(f"PASS {name}", flush=True)
        except Exception:  # noqa: BLE001 - every failure is reported the same way
            failed += 1
            shot = h.screenshot("failure")
            print(f"FAIL {name}\n{traceback.format_exc()}screenshot: {shot}", flush=True)
            for p in h.processes:
                text = p.stderr_text()
                if text:
                    print(f"--- stderr of {p.log_path.name} ---\n{text}", flush=True)
        finally:
            h.cleanup()
    print(f"e2e: {passed} passed, {failed} failed")
    return 1 if failed or not tests else 0


if __name__ == "__main__":
    sys.exit(main())
