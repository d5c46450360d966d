#!/usr/bin/env python3
"""Prints the app's own functions whose code ran in Callgrind profiles, by the address of each
instruction that ran rather than by the name Valgrind gave it.

Usage: startup-order-functions.py APP PROFILE...

The profiles must be written with --dump-instr=yes. Where the compiler folded functions with the
same code into one, Valgrind names it after one of them only, and it names no object for code
outside the program's .text section (there it gives addresses as loaded, else relative to the
program), so the addresses are read back against the program's own symbol table (nm). Each function is
printed under every name its code has (a constructor's complete and base object share one), and
a thunk or local alias under the function it stands for, since the two lie in its section.
"""

import bisect
import collections
import re
import subprocess
import sys


def symbols(app):
    """The program's functions as (start, end, names), sorted by start."""
    out = subprocess.run(["nm", "-S", "--defined-only", app], capture_output=True, text=True,
                         check=True).stdout
    by_start = collections.defaultdict(lambda: [0, set()])
    for line in out.splitlines():
        parts = line.split()
        if len(parts) != 4 or parts[2] not in "tTwW":
            continue
        start, size = int(parts[0], 16), int(parts[1], 16)
        entry = by_start[start]
        entry[0] = max(entry[0], size)
        entry[1].add(parts[3])
    return sorted((start, start + size, names) for start, (size, names) in by_start.items())


NAMING = re.compile(r"^(c?)(ob|fn)=(\(\d+\))?\s*(.*)$")
POSITION = re.compile(r"^(0x[0-9a-fA-F]+|[+-][0-9]+|\*)\s")


def executed(profile, app):
    """The program's own code that ran in one profile: the addresses Valgrind gives relative to
    the program, those it gives as loaded (for code it names no object for), and for each function
    named among the latter the first address it gave it."""
    relative, loaded = set(), set()
    named = {}
    ours = None
    fn = None
    last = 0
    names = {"ob": {}, "fn": {}}
    with open(profile, errors="replace") as f:
        for line in f:
            # A name is given once, where its id first shows (which may be a call's line), and
            # later by the id alone.
            m = NAMING.match(line.rstrip("\n"))
            if m:
                call, kind, ident, name = m.groups()
                if name:
                    names[kind][ident] = name
                else:
                    name = names[kind].get(ident, "")
                if call:
                    continue
                if kind == "ob":
                    ours = relative if name == app else loaded if name == "???" else None
                else:
                    fn = name
                continue
            m = POSITION.match(line)
            if not m:
                continue
            token = m.group(1)
            if token.startswith("0x"):
                last = int(token, 16)
            elif token != "*":
                last += int(token)
            if ours is not None:
                ours.add(last)
                if ours is loaded and fn and fn not in named:
                    named[fn] = last
    return relative, loaded, named


def main():
    app, profiles = sys.argv[1], sys.argv[2:]
    table = symbols(app)
    starts = [start for start, _, _ in table]
    start_of = {}
    for start, _, names in table:
        for name in names:
            start_of[name] = start
    ran = set()
    for profile in profiles:
        relative, loaded, named = executed(profile, app)
        # Where the program was loaded: each function named among the code given as loaded, its
        # first address less its start in the symbol table, to the page, as most of them agree.
        votes = collections.Counter((address - start_of[name]) & ~0xFFF
                                    for name, address in named.items() if name in start_of)
        base = votes.most_common(1)[0][0] if votes else None
        offsets = set(relative)
        if base is not None:
            offsets.update(address - base for address in loaded)
        for offset in offsets:
            i = bisect.bisect_right(starts, offset) - 1
            if i >= 0 and offset < table[i][1]:
                ran.add(i)
    out = set()
    for i in ran:
        for name in table[i][2]:
            if not name.startswith("_Z"):
                continue
            # A function's local alias lies in the function's section.
            name = name.removesuffix(".localalias")
            out.add(name)
            # A thunk lies in the section of the function it adjusts the object for.
            target = re.sub(r"^_ZT(?:h|v)n?[0-9]+_(?:n[0-9]+_)?", "_Z", name)
            if target != name:
                out.add(target)
    # The complete and base objects' constructors and destructors share a section named after
    # the base object's.
    for name in list(out):
        base_name = re.sub(r"(C|D)[01](E|I)", r"\g<1>2\g<2>", name, count=1)
        out.add(base_name)
    for name in sorted(out):
        print(name)


if __name__ == "__main__":
    main()
