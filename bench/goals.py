#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Prints each goal of bench/goals with the figures of a Google Benchmark run
# (its JSON output): this build's and the older build's, measured in the
# same run, and whether the goal is met.
#   bench/goals.py GOALS RESULTS.json     prints the table
#   bench/goals.py GOALS --filter         prints the benchmark filter
import json
import re
import sys


def read_goals(path):
    goals = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = [x.strip() for x in line.split("|")]
            if len(fields) != 7:
                sys.exit("bench/goals: not 7 fields: " + line)
            number, what, bench, counter, base, bound, unit = fields
            goals.append({"goal": number, "what": what, "bench": bench, "counter": counter,
                          "baseline": base, "bound": bound, "unit": unit})
    return goals


def base_name(run_name):
    # "BM_ExecToTitle/iterations:1/manual_time" -> "BM_ExecToTitle"
    return re.sub(r"/(iterations|repeats|manual_time|real_time|min_time|threads)(:[^/]*)?", "", run_name)


def figures(path):
    """Per benchmark: its counters (the median of the repetitions, or the
    one run), or the error it was skipped with."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    runs, medians, errors = {}, {}, {}
    for b in data.get("benchmarks", []):
        name = base_name(b.get("run_name", b["name"]))
        if b.get("error_occurred"):
            errors[name] = b.get("error_message", "skipped")
        elif b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b
        else:
            runs[name] = b
    runs.update(medians)
    return runs, errors


def fmt(v):
    if v is None:
        return "-"
    if abs(v) >= 1000:
        return f"{v:,.0f}"
    if abs(v) >= 10:
        return f"{v:.1f}"
    return f"{v:.3g}"


def met(v, bound):
    if v is None or not bound:
        return ""
    op, n = bound.split()
    n = float(n)
    return "met" if (v <= n if op == "<=" else v >= n) else "NOT met"


def main():
    goals = read_goals(sys.argv[1])
    if sys.argv[2] == "--filter":
        names = sorted({g["bench"] for g in goals})
        print("^(" + "|".join(re.escape(n).replace("\\:", ":").replace("\\/", "/") for n in names) + ")(/|$)")
        return
    runs, errors = figures(sys.argv[2])
    rows = [("goal", "what", "bound", "this build", "", "baseline", "unit")]
    for g in goals:
        b = runs.get(g["bench"])
        if b is None:
            why = errors.get(g["bench"], "not run")
            rows.append((g["goal"], g["what"], g["bound"], "(" + why + ")", "", "", g["unit"]))
            continue
        now = b.get(g["counter"])
        before = b.get(g["baseline"]) if g["baseline"] else None
        rows.append((g["goal"], g["what"], g["bound"], fmt(now), met(now, g["bound"]), fmt(before), g["unit"]))
    widths = [max(len(str(r[i])) for r in rows) for i in range(len(rows[0]))]
    for r in rows:
        print("  ".join(str(c).ljust(widths[i]) for i, c in enumerate(r)).rstrip())


if __name__ == "__main__":
    main()
