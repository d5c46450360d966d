#!/usr/bin/env python3
"""What scripts/check.sh needs beyond the tools: reads zero-context git hunks on stdin.

  check-lines.py commands <compile_commands.json> <out.json>
      compile commands for the changed .cpp files, each from the unity batch that holds it
  check-lines.py qml <qmllint.json> <root>
      prints qmllint's warnings on changed lines; exits 1 when there is one
"""
import json
import os
import re
import shlex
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


def commands(db_path, out_path):
    root = os.getcwd()
    changed = [os.path.join(root, p) for p in changed_lines(sys.stdin.read()) if p.endswith(".cpp")]
    with open(db_path) as f:
        db = json.load(f)
    by_file = {os.path.normpath(os.path.join(e["directory"], e["file"])): e for e in db}
    # Which batch holds which file: a unity file is a list of #include "<absolute path>".
    holder = {}
    for name, entry in by_file.items():
        if "/Unity/unity_" not in name or not os.path.exists(name):
            continue
        with open(name) as f:
            for m in re.finditer(r'#include "([^"]+)"', f.read()):
                holder.setdefault(os.path.normpath(m.group(1)), entry)
    out = []
    for path in changed:
        entry = by_file.get(path) or holder.get(path)
        if entry is None:
            continue  # built by no target of this configuration (a fuzz target, say)
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if "arguments" in entry:
            args = list(entry["arguments"])
        else:
            args = shlex.split(entry["command"])
        args = [path if os.path.normpath(os.path.join(entry["directory"], a)) == source else a
                for a in args]
        out.append({"directory": entry["directory"], "file": path, "arguments": args})
    with open(out_path, "w") as f:
        json.dump(out, f)


def qml(json_path, root):
    lines = changed_lines(sys.stdin.read())
    try:
        with open(json_path) as f:
            report = json.load(f)
    except (OSError, ValueError):
        print("qmllint wrote no report", file=sys.stderr)
        return 1
    found = 0
    for entry in report.get("files", []):
        path = os.path.relpath(os.path.abspath(entry["filename"]), root)
        due = lines.get(path, set())
        for w in entry.get("warnings", []):
            if w.get("type") not in ("warning", "critical"):
                continue
            # A file-wide fault (a failed import, a file that does not parse) has no line.
            if "line" not in w or w["line"] in due:
                print(f"{path}:{w.get('line', 0)}:{w.get('column', 0)}: {w['message']}")
                found += 1
    return 1 if found else 0


if __name__ == "__main__":
    if sys.argv[1] == "commands":
        commands(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "qml":
        sys.exit(qml(sys.argv[2], sys.argv[3]))
    else:
        sys.exit(__doc__)
