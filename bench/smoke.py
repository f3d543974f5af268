#!/usr/bin/env python3
"""Runs every benchmark of a build once, at its smallest size, so that one that crashes fails
the test run: no figure is looked at.

    bench/smoke.py BUILD/bench [JOBS]

Each program is asked for its benchmarks (--benchmark_list_tests). A benchmark's size is an
argument that counts (crossings, racers: values that differ, the largest 100 or more); flags
and modes are small numbers, no sizes, and run in each of their values. Of each benchmark the
instances at the smallest value of every size run, with the least time the library allows
(one iteration, unless the benchmark sets its own). A program that ends with a signal or an
error code, or runs past an hour, fails the run; an error a benchmark reports (a peer this
machine cannot give, such as a network namespace) is shown and fails nothing.
"""

import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import time

# Segments of an instance's name that the library adds from the benchmark's settings.
SETTING_KEYS = {"iterations", "repeats", "min_time", "min_warmup_time", "threads"}
SIZE_LEAST = 100
RUN_LIMIT_S = 3600


def arguments(name):
    """The family and the numeric arguments of an instance name, such as
    "BM_SaveResults/crossings:10000/as:0/written:1" or "BM_Paint/1000/real_time"."""
    family, *segments = name.split("/")
    args = {}
    position = 0
    for segment in segments:
        key, colon, value = segment.partition(":")
        if not colon:
            key, value = str(position), segment
        position += 1
        if key in SETTING_KEYS:
            continue
        try:
            args[key] = float(value)
        except ValueError:
            pass  # real_time, manual_time and the like
    return family, args


def smallest(names):
    """The instances of each family at the smallest value of each of its sizes."""
    families = {}
    for name in names:
        family, args = arguments(name)
        families.setdefault(family, []).append((name, args))
    chosen = []
    for instances in families.values():
        keys = sorted({key for _, args in instances for key in args},
                      key=lambda key: -max(args.get(key, 0) for _, args in instances))
        for key in keys:
            values = [args[key] for _, args in instances if key in args]
            if max(values) >= SIZE_LEAST and min(values) < max(values):
                least = min(values)
                instances = [(name, args) for name, args in instances if args.get(key, least) == least]
        chosen += [name for name, _ in instances]
    return chosen


def filter_of(names):
    # The library reads the filter as a POSIX extended expression.
    escaped = [re.sub(r"([.\[\]{}()\\*+?^$|])", r"\\\1", name) for name in names]
    return "^(" + "|".join(escaped) + ")$"


def environment():
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    # A benchmark that shows the real program makes a virtual display of its own, never a
    # window on the desktop of whoever runs the tests.
    env.pop("DISPLAY", None)
    return env


def run(program):
    """(program, failure text or None, the errors its benchmarks reported, seconds taken)."""
    start = time.monotonic()
    failure, errors = run_smallest(program)
    return program, failure, errors, time.monotonic() - start


def run_smallest(program):
    env = environment()
    folder = os.path.dirname(program)
    listed = subprocess.run([program, "--benchmark_list_tests"], cwd=folder, env=env,
                            capture_output=True, text=True, timeout=RUN_LIMIT_S)
    if listed.returncode != 0:
        return "listing its benchmarks failed:\n" + listed.stdout + listed.stderr, []
    names = smallest([line.strip() for line in listed.stdout.splitlines() if line.strip()])
    if not names:
        return None, []
    with tempfile.TemporaryFile("w+") as log:
        try:
            code = subprocess.run([program, "--benchmark_filter=" + filter_of(names),
                                   "--benchmark_min_time=0"],
                                  cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT,
                                  timeout=RUN_LIMIT_S).returncode
        except subprocess.TimeoutExpired:
            code = None
        log.seek(0)
        output = log.read()
    errors = [line.strip() for line in output.splitlines() if "ERROR OCCURRED" in line]
    if code == 0:
        return None, errors
    how = "ran past %d s" % RUN_LIMIT_S if code is None else \
        "ended with signal %d" % -code if code < 0 else "ended with code %d" % code
    return how + ":\n" + "\n".join(output.splitlines()[-40:]), errors


def main():
    folder = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 2
    programs = sorted(os.path.join(folder, entry) for entry in os.listdir(folder)
                      if entry.endswith("_bench") and os.access(os.path.join(folder, entry), os.X_OK))
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for program, failure, errors, seconds in pool.map(run, programs):
            name = os.path.basename(program)
            print("%s: %.0f s" % (name, seconds))
            for error in errors:
                print("%s: %s" % (name, error))
            if failure:
                failed += 1
                print("benchmark smoke run failed: %s %s" % (name, failure))
    print("benchmark smoke run: %d programs, %d failed" % (len(programs), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
