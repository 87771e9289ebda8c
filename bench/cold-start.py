#!/usr/bin/env python3
"""Cold start-up and idle figures of the client, each from fresh processes.

  start    process launch to the end of the first frame of an offline match ("firstFrameClock"
           of --summary, the steady clock), and to the process's exit (what `time` shows), with the
           process's user+sys CPU. Headless, or with --windowed in a window; a windowed run also
           starts bench_empty_window (the same window and GL context, nothing drawn) between the
           game's runs and prints the game's figures minus that floor.
  idle     the main menu in a window: user+sys CPU of the process (all its threads) over
           --seconds, counted after --settle seconds of start-up, as % of one core.

Windowed modes need a display; without DISPLAY the script runs itself again under xvfb-run, so
Xvfb starts once and no run pays for it. Pin it for measurements, e.g.
  flock /work/notes/cpu12.lock taskset -c 12,13 bench/cold-start.py start --windowed
(children inherit the pinning, Xvfb included). Software OpenGL is held to LP_NUM_THREADS=2.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def wait_rusage(proc, timeout):
    deadline = time.monotonic() + timeout
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            return usage
        if time.monotonic() > deadline:
            proc.kill()
            proc.wait()
            raise RuntimeError("timed out: " + " ".join(proc.args))
        time.sleep(0.0005)


def run_start(argv, summary):
    """(ms to the first frame's end or None, ms to exit, CPU ms) of one process."""
    if os.path.exists(summary):
        os.remove(summary)
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    usage = wait_rusage(proc, 60)
    t1 = time.monotonic()
    if proc.returncode != 0:
        raise RuntimeError("exit %d: %s" % (proc.returncode, " ".join(argv)))
    first = None
    if summary and os.path.exists(summary):
        with open(summary) as f:
            clock = json.load(f).get("firstFrameClock")
        if clock:
            first = (clock - t0) * 1000
    return first, (t1 - t0) * 1000, (usage.ru_utime + usage.ru_stime) * 1000


def run_baseline(binary):
    t0 = time.monotonic()
    proc = subprocess.Popen([binary], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out, _ = proc.communicate(timeout=60)
    t1 = time.monotonic()
    if proc.returncode != 0:
        raise RuntimeError("bench_empty_window failed")
    return (json.loads(out)["firstFrameClock"] - t0) * 1000, (t1 - t0) * 1000


def median(values):
    return statistics.median(values) if values else float("nan")


def start(args, build, data):
    game = os.path.join(build, "src", "kestrune")
    empty = os.path.join(build, "bench", "bench_empty_window")
    summary = os.path.join(data, "summary.json")
    argv = [game, "--offline", "--bots", str(args.bots), "--seed", "1", "--frames", "1", "--data-dir", data,
            "--summary", summary]
    if not args.windowed:
        argv.insert(1, "--headless")
    run_start(argv, summary)  # the first launch writes the settings; the runs start as a returning player
    firsts, exits, cpus, base_firsts, base_exits = [], [], [], [], []
    for _ in range(args.runs):
        first, whole, cpu = run_start(argv, summary)
        firsts.append(first)
        exits.append(whole)
        cpus.append(cpu)
        if args.windowed:
            bf, be = run_baseline(empty)
            base_firsts.append(bf)
            base_exits.append(be)
    kind = "windowed" if args.windowed else "headless"
    print("%s start, %d bots, %d runs (median, min..max):" % (kind, args.bots, args.runs))
    print("  to the end of the first match frame: %.1f ms (%.1f..%.1f)" % (median(firsts), min(firsts), max(firsts)))
    print("  to the process's exit:               %.1f ms (%.1f..%.1f)" % (median(exits), min(exits), max(exits)))
    print("  user+sys CPU of the process:         %.1f ms" % median(cpus))
    if args.windowed:
        print("  empty window (bench_empty_window):   %.1f ms to its frame, %.1f ms to exit" %
              (median(base_firsts), median(base_exits)))
        diffs = [a - b for a, b in zip(firsts, base_firsts)]
        print("  first frame minus the empty window:  %.1f ms (medians of run-by-run differences)" % median(diffs))


def proc_cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle(args, build, data):
    game = os.path.join(build, "src", "kestrune")
    figures = []
    for _ in range(args.runs):
        proc = subprocess.Popen([game, "--data-dir", data], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(args.settle)
            if proc.poll() is not None:
                raise RuntimeError("the client ended early")
            c0, t0 = proc_cpu_seconds(proc.pid), time.monotonic()
            time.sleep(args.seconds)
            c1, t1 = proc_cpu_seconds(proc.pid), time.monotonic()
        finally:
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        figures.append(100 * (c1 - c0) / (t1 - t0))
    print("idle main menu, %d runs of %.0f s after %.0f s: %s %% of a core (median %.1f %%)" %
          (args.runs, args.seconds, args.settle, ", ".join("%.1f" % f for f in figures), median(figures)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["start", "idle"])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--windowed", action="store_true")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--bots", type=int, default=9)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--settle", type=float, default=3)
    args = parser.parse_args()
    if args.what == "idle":
        args.windowed = True
        args.runs = min(args.runs, 3) if "--runs" not in sys.argv else args.runs
    if args.windowed and not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            sys.exit("cold-start.py: no DISPLAY and no xvfb-run")
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", sys.executable] + sys.argv)
    os.environ.setdefault("LP_NUM_THREADS", "2")
    build = os.path.abspath(args.build)
    data = tempfile.mkdtemp(prefix="kestrune-cold-start-")
    try:
        (start if args.what == "start" else idle)(args, build, data)
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
