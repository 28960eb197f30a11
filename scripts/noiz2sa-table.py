#!/usr/bin/env python3
"""Prints the README's table of the noiz2sa barrages: each barrage analysed as a folder at
rank 0.5 and at rank 1.0 (`patternbed --analyze FOLDER --rank R --json ...`), then for each
rank its verdict, method, clearance, hold and time, as a markdown table, with the counts and
the wall and CPU time of each run under it.

    scripts/noiz2sa-table.py [--bin build/patternbed] [--frames N] [--jobs N]
                             [--folder /usr/share/games/noiz2sa] > table.md

Progress and the program's own table go to standard error. Exits 2 when a run could not be
made at all; a file the program could not read shows as an error row."""

import argparse
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

RANKS = ("0.5", "1.0")


def bracket(lower, upper, figure):
    """A measure that is not exact: between the way found and the proven upper bound, either alone."""
    if lower is not None and upper is not None:
        return figure % lower + " to " + figure % upper
    if upper is not None:
        return "≤ " + figure % upper
    return "none" if lower is None else "≥ " + figure % lower


def clearance_cell(clearance):
    if clearance is None:
        return "—"
    if clearance["proven"]:
        if clearance["hitbox"] is None:
            return "none"
        text = "%g" % clearance["hitbox"]
        # The top of the range (64) is a lower bound.
        return text if clearance["hitbox"] < 64 else "≥ " + text
    return bracket(clearance["hitbox"], clearance["atMost"], "%g")


def hold_cell(hold):
    if hold is None:
        return "—"
    if hold["proven"]:
        if hold["frames"] <= 0:
            return "none"
        # The top of the range (60) is a lower bound.
        return str(hold["frames"]) if hold["frames"] < 60 else "≥ %d" % hold["frames"]
    return bracket(hold["frames"] if hold["frames"] > 0 else None, hold["atMost"], "%d")


def verdict_cells(row):
    """verdict, frames, method, clearance, hold, time for one file's row of the JSON."""
    if row["verdict"] == "error":
        return ["error: " + row["error"].replace("|", "\\|"), "—", "—", "—", "—", "—"]
    verdict = {"dodgeable": "dodgeable", "undodgeable": "undodgeable", "not-found": "no way found"}[row["verdict"]]
    if row["verdict"] == "undodgeable":
        verdict += " (closed from frame %d)" % row["closedFrame"]
    method = row["method"] + ", proven" if row["proven"] else row["method"]
    return [verdict, "{:,}".format(row["frames"]), method, clearance_cell(row["clearance"]), hold_cell(row["hold"]), "%.2f s" % row["seconds"]]


def run_rank(args, rank, folder):
    """Runs the folder at one rank; its JSON, wall seconds and CPU seconds."""
    out = os.path.join(folder, "rank-%s.json" % rank)
    command = [args.bin, "--analyze", args.folder, "--rank", rank, "--json", out]
    if args.frames:
        command += ["--frames", str(args.frames)]
    if args.jobs:
        command += ["--jobs", str(args.jobs)]
    print("running: " + " ".join(command), file=sys.stderr)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    result = subprocess.run(command, stdout=sys.stderr)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if result.returncode not in (0, 1, 2, 3) or not os.path.exists(out):
        sys.exit("noiz2sa-table: the run at rank %s failed (exit %d)" % (rank, result.returncode))
    with open(out) as f:
        return json.load(f), wall, cpu


def counts(data):
    tally = {}
    for row in data["files"]:
        key = row["verdict"] + (" (%s)" % row["method"] if row["verdict"] != "error" else "")
        tally[key] = tally.get(key, 0) + 1
    return ", ".join("%d %s" % (n, k) for k, n in sorted(tally.items()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default="build/patternbed", help="the program (default build/patternbed)")
    parser.add_argument("--folder", default="/usr/share/games/noiz2sa", help="the barrages")
    parser.add_argument("--frames", type=int, default=0,
                        help="frames each (default 0: the program's own, the longer of a first run and a minute)")
    parser.add_argument("--jobs", type=int, default=0, help="files at once (default: one per core)")
    args = parser.parse_args()
    if not os.access(args.bin, os.X_OK):
        print("noiz2sa-table: %s is not a program; build it or name it with --bin" % args.bin, file=sys.stderr)
        sys.exit(2)
    if not os.path.isdir(args.folder):
        print("noiz2sa-table: %s is not a folder (install noiz2sa-data)" % args.folder, file=sys.stderr)
        sys.exit(2)

    with tempfile.TemporaryDirectory(prefix="noiz2sa-table-") as folder:
        runs = {rank: run_rank(args, rank, folder) for rank in RANKS}

    first = runs[RANKS[0]][0]
    heading = ["barrage"]
    for rank in RANKS:
        heading += ["rank %s" % rank, "frames", "method", "clearance", "hold", "time"]
    print("| " + " | ".join(heading) + " |")
    print("|" + "---|" * len(heading))
    rows = {rank: {row["file"]: row for row in runs[rank][0]["files"]} for rank in RANKS}
    for row in first["files"]:
        cells = ["`%s`" % row["file"]]
        for rank in RANKS:
            other = rows[rank].get(row["file"])
            cells += verdict_cells(other) if other else ["—"] * 6
        print("| " + " | ".join(cells) + " |")
    print()
    settings = "seed %d, hitbox %g, bullets %g" % (first["seed"], first["hitbox"], first["bulletRadius"])
    frames = "%d frames each" % args.frames if args.frames else "the longer of each barrage's first run and 3600 frames"
    for rank in RANKS:
        data, wall, cpu = runs[rank]
        print("Rank %s (%s, %s, %d jobs): %s; %.0f s of wall time, %.0f s of CPU." %
              (rank, frames, settings, data["jobs"], counts(data), wall, cpu))


if __name__ == "__main__":
    main()
