#!/usr/bin/env python3
"""How far the soldier another client shows is from where its player really was.

    scripts/position-error.py TRUE_TRACE SHOWN_TRACE [--max-median U] [--max-p95 U] [--max-snap R]

Both files are `kestrune --trace-positions` traces: TRUE_TRACE from the moving player's own client
(its "local" lines), SHOWN_TRACE from another client of the same match (its lines for that player).
The clocks are the same machine's, so the shown place at time T is compared with the true place at
T, interpolated between the mover's frames. Left out: the mover's deaths, from the frame it dies to
one second after it stands again (a respawn is shown as a jump), as its own client and as the
showing client saw them.

Printed: the error's median, 95th percentile and largest value (in map units), the same after
removing the best constant delay (what smoothing adds beyond the network's lag), the soldier's top
speed, and the snap measure: the largest distance the shown soldier moved in one frame, against
what the top speed allows in that frame. Exit 1 when a --max limit is exceeded or there are too few
frames to say.
"""
import argparse
import bisect
import math
import sys

RESPAWN_MARGIN = 1.0  # seconds after the mover stands again
TELEPORT = 3.0  # units in one frame of the mover's own client: a placement, not a step


def read(path):
    rows = []
    try:
        f = open(path)
    except OSError as e:
        print("position-error:", e)
        return rows
    with f:
        for line in f:
            part = line.split()
            if len(part) == 8 and part[0] == "p":
                rows.append((int(part[1]) / 1e6, int(part[2]), float(part[3]), float(part[4]), float(part[5]),
                             part[6] == "1", part[7] == "1"))
    return rows


def dist(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))


def percentile(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    return s[min(len(s) - 1, int(p * len(s)))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("true_trace")
    ap.add_argument("shown_trace")
    ap.add_argument("--max-median", type=float)
    ap.add_argument("--max-p95", type=float)
    ap.add_argument("--max-snap", type=float, help="largest one-frame move over what the top speed allows")
    ap.add_argument("--max-over2", type=int, help="frames that moved more than twice what the top speed allows")
    ap.add_argument("--min-frames", type=int, default=300)
    a = ap.parse_args()

    own = [r for r in read(a.true_trace) if r[6]]
    if not own:
        print("position-error: no own-player lines in", a.true_trace)
        return 1
    mover = own[-1][1]
    times = [r[0] for r in own]
    places = [r[2:5] for r in own]
    # Windows left out: a death until a second after the respawn, and any placement of the mover.
    excluded = []
    start = None
    for i, r in enumerate(own):
        placed = i > 0 and dist(places[i], places[i - 1]) > TELEPORT
        if r[5] and start is None:
            start = r[0]
        if not r[5] and start is not None:
            excluded.append((start, r[0] + RESPAWN_MARGIN))
            start = None
        if placed:
            excluded.append((own[i - 1][0], r[0] + RESPAWN_MARGIN))
    if start is not None:
        excluded.append((start, math.inf))

    def left_out(t):
        return any(lo <= t <= hi for lo, hi in excluded)

    def true_at(t):
        i = bisect.bisect_left(times, t)
        if i <= 0 or i >= len(times):
            return None
        t0, t1 = times[i - 1], times[i]
        f = (t - t0) / (t1 - t0) if t1 > t0 else 0
        return tuple(p0 + (p1 - p0) * f for p0, p1 in zip(places[i - 1], places[i]))

    # Top speed: the fastest the mover went over a tenth of a second of its own frames.
    top = 0.0
    j = 0
    for i in range(len(own)):
        while times[i] - times[j] > 0.1:
            j += 1
        if i > j and times[i] - times[j] > 0.05 and not left_out(times[i]) and not left_out(times[j]):
            top = max(top, dist(places[i], places[j]) / (times[i] - times[j]))

    shown = [r for r in read(a.shown_trace) if r[1] == mover and not r[6]]
    # The showing client's own view of those deaths: a respawn it learns late is still a respawn.
    start = None
    for r in shown:
        if r[5] and start is None:
            start = r[0]
        if not r[5] and start is not None:
            excluded.append((start, r[0] + RESPAWN_MARGIN))
            start = None
    if start is not None:
        excluded.append((start, math.inf))
    errors, kept = [], []
    for r in shown:
        if r[5] or left_out(r[0]):
            continue
        t = true_at(r[0])
        if t is None:
            continue
        errors.append(dist(r[2:5], t))
        kept.append(r)

    def delayed_median(lag):
        e = []
        for r in kept[::4]:
            t = true_at(r[0] - lag)
            if t is not None:
                e.append(dist(r[2:5], t))
        return percentile(e, 0.5), e

    best = (math.inf, 0.0, [])
    for step in range(0, 101):
        lag = step * 0.01
        m, e = delayed_median(lag)
        if e and m < best[0]:
            best = (m, lag, e)

    jumps = []  # (distance, allowed, time)
    for prev, cur in zip(shown, shown[1:]):
        if prev[5] or cur[5] or left_out(prev[0]) or left_out(cur[0]):
            continue
        dt = cur[0] - prev[0]
        if dt <= 0 or dt > 0.5:
            continue
        jumps.append((dist(prev[2:5], cur[2:5]), top * dt, cur[0]))
    worst = max(jumps, key=lambda j: j[0] - j[1], default=(0, 0, 0))
    ratio = max((d / allowed for d, allowed, _ in jumps if allowed > 0), default=0)
    over2 = sum(1 for d, allowed, _ in jumps if d > 2 * allowed + 0.05)

    print(f"position-error: mover id {mover}, {len(own)} true frames, {len(shown)} shown, {len(errors)} compared "
          f"({len(excluded)} respawn windows left out)")
    print(f"  error (units): median {percentile(errors, 0.5):.2f}, p95 {percentile(errors, 0.95):.2f}, "
          f"max {max(errors, default=float('nan')):.2f}")
    print(f"  after the best constant delay ({best[1] * 1000:.0f} ms): median {best[0]:.2f}, "
          f"p95 {percentile(best[2], 0.95):.2f}")
    print(f"  top speed {top:.2f} units/s; largest one-frame move {worst[0]:.3f} units where the top speed allows "
          f"{worst[1]:.3f} ({worst[0] / worst[1] if worst[1] > 0 else 0:.1f}x); frames over 2x: {over2} "
          f"of {len(jumps)}")
    print(f"  snap ratio {ratio:.2f}")
    bad = []
    if len(errors) < a.min_frames:
        bad.append(f"only {len(errors)} frames compared")
    if a.max_median is not None and not percentile(errors, 0.5) <= a.max_median:
        bad.append(f"median above {a.max_median}")
    if a.max_p95 is not None and not percentile(errors, 0.95) <= a.max_p95:
        bad.append(f"p95 above {a.max_p95}")
    if a.max_snap is not None and not ratio <= a.max_snap:
        bad.append(f"snap ratio above {a.max_snap}")
    if a.max_over2 is not None and over2 > a.max_over2:
        bad.append(f"more than {a.max_over2} frames over 2x")
    for b in bad:
        print("  FAILED:", b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
