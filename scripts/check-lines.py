#!/usr/bin/env python3
"""What scripts/check.sh needs beyond the tools: reads zero-context git hunks on stdin.

  check-lines.py tidy <build folder> <jobs> [clang-tidy arguments...]
      clang-tidy on each translation unit that holds a changed .cpp file (the unity batch that
      holds it, as the build compiles it), keeping what it finds on the changed lines of any file
  check-lines.py qml <qmllint.json> <root>
      prints qmllint's warnings on changed lines; exits 1 when there is one
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys


def changed_lines(diff):
    """{path: set of new-side line numbers} from `git diff -U0`."""
    lines, path = {}, None
    for row in diff.splitlines():
        if row.startswith("+++ "):
            name = row[4:]
            path = name[2:] if name.startswith("b/") else None
            if path is not None:
                lines.setdefault(path, set())
        elif row.startswith("@@") and path is not None:
            m = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", row)
            start, count = int(m.group(1)), int(m.group(2) or 1)
            lines[path].update(range(start, start + count))
    return lines


def tidy(build, jobs, extra):
    root = os.getcwd()
    lines = {os.path.join(root, p): due for p, due in changed_lines(sys.stdin.read()).items()
             if due and p.endswith((".cpp", ".h"))}
    with open(os.path.join(build, "compile_commands.json")) as f:
        db = json.load(f)
    units = {os.path.normpath(os.path.join(e["directory"], e["file"])) for e in db}
    # Which batch holds which file: a unity file is a list of #include "<absolute path>". A file
    # of a batch is checked inside it, as the build compiles it: alone, it may lack what an
    # earlier file of its batch declared.
    holder = {}
    for name in units:
        if "/Unity/unity_" not in name or not os.path.exists(name):
            continue
        with open(name) as f:
            for m in re.finditer(r'#include "([^"]+)"', f.read()):
                holder.setdefault(os.path.normpath(m.group(1)), name)
    todo = sorted({p if p in units else holder[p] for p in lines
                   if p.endswith(".cpp") and (p in units or p in holder)})
    if not todo:
        print("no changed file is compiled by this build")
        return 0
    # Runs of lines, not single lines: the filter goes on clang-tidy's command line, and a
    # large change (a merge of several branches) listed line by line passes the system's limit.
    def runs(due):
        out = []
        for n in sorted(due):
            if out and n == out[-1][1] + 1:
                out[-1][1] = n
            else:
                out.append([n, n])
        return out

    line_filter = json.dumps([{"name": p, "lines": runs(due)} for p, due in lines.items()])
    diagnostic = re.compile(r"^(/[^:]+):(\d+):\d+: (warning|error): ")

    def run(unit):
        done = subprocess.run(["clang-tidy", "-p", build, "--quiet", "--line-filter=" + line_filter]
                              + extra + [unit], capture_output=True, text=True)
        return unit, done.stdout + done.stderr

    found = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for unit, out in pool.map(run, todo):
            if "is not a valid precompiled PCH file" in out:
                # A build with precompiled headers (a cold CI run) holds GCC's, which clang
                # cannot read: say that this batch went unchecked rather than pass in silence.
                print(f"note: {os.path.relpath(unit, root)} is built with GCC's precompiled "
                      "headers, which clang-tidy cannot read: nothing of it checked "
                      "(configure with -DTORVANE_PCH=OFF to check it)")
                continue
            keep = False
            for row in out.splitlines():
                if re.match(r"^\d+ warnings? (and \d+ errors? )?generated", row):
                    continue
                m = diagnostic.match(row)
                if m:
                    path = os.path.normpath(m.group(1))
                    keep = int(m.group(2)) in lines.get(path, ())
                    found += keep
                    if not keep and m.group(3) == "error":
                        print(f"note: {os.path.relpath(unit, root)} does not compile under clang-tidy "
                              f"({os.path.relpath(path, root)}:{m.group(2)}), nothing of it checked")
                if keep:
                    print(row)
    return 1 if found else 0


def qml(json_path, root):
    lines = changed_lines(sys.stdin.read())
    try:
        with open(json_path) as f:
            report = json.load(f)
    except (OSError, ValueError):
        print("qmllint wrote no report", file=sys.stderr)
        return 1
    build = os.environ.get("TORVANE_BUILD_DIR", os.path.join(root, "build"))
    found = 0
    for entry in report.get("files", []):
        path = os.path.relpath(os.path.abspath(entry["filename"]), root)
        due = lines.get(path, set())
        # Qt 6.4's qmllint cannot read a module of ours whose C++ types derive from Qt Quick's
        # own classes (QQuickPaintedItem and the like are not in the types it loads), and says
        # the import failed although the module is built. What it says of such a file after
        # that (types not found, unqualified names) is its own failure, not the file's: the
        # file is not checked, and the report says so. An import of a module that is not there
        # still counts.
        unread = [m for m in (re.match(r"Failed to import ([\w.]+)\.", w.get("message", ""))
                              for w in entry.get("warnings", [])) if m and os.path.exists(
                      os.path.join(build, "qml", *m.group(1).split("."), "qmldir"))]
        if unread:
            print(f"{path}: not checked: qmllint cannot read the built module "
                  f"{unread[0].group(1)}", file=sys.stderr)
            continue
        for w in entry.get("warnings", []):
            if w.get("type") not in ("warning", "critical"):
                continue
            # A file-wide fault (a failed import, a file that does not parse) has no line.
            if "line" not in w or w["line"] in due:
                print(f"{path}:{w.get('line', 0)}:{w.get('column', 0)}: {w['message']}")
                found += 1
    return 1 if found else 0


if __name__ == "__main__":
    if sys.argv[1] == "tidy":
        sys.exit(tidy(sys.argv[2], int(sys.argv[3]), sys.argv[4:]))
    elif sys.argv[1] == "qml":
        sys.exit(qml(sys.argv[2], sys.argv[3]))
    else:
        sys.exit(__doc__)
