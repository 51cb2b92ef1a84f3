#!/usr/bin/env python3
"""naming.py [--fix] [FOLDER...]: checks the tree's naming rule for data members
and named constants (.clang-tidy states it) with clang-tidy over the compile
databases of build/native and build/windows (scripts/test.sh configures both)
and, when it is configured, build/bench (scripts/bench.sh) for the benchmarks.
Lists every name that breaks it and exits 1 when there is one.

With --fix, renames them instead: every occurrence clang-tidy found in either
build, in one pass. Given FOLDERs, only the names all of whose occurrences lie
in those folders are renamed (so one folder can be done while others are being
worked on); the rest are listed. Names inherited from baseclasses/ are never
touched. A name is left alone, and listed, when its new name is already used in
a file it occurs in (a rename could then change what a name refers to) or when
clang-tidy cannot rename every occurrence (one inside a macro). Build and test
afterwards: the compilers have the last word."""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

import yaml

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
MINGW_GCC = "/usr/lib/gcc/x86_64-w64-mingw32/12-posix"
# clang reads the mingw-w64 build's commands with the cross compiler's own C++ headers.
WINDOWS_ARGS = ["--extra-arg=--target=x86_64-w64-mingw32", "--extra-arg=-nostdinc++"] + [
    "--extra-arg=-isystem" + MINGW_GCC + sub
    for sub in ("/include/c++", "/include/c++/x86_64-w64-mingw32", "/include/c++/backward")
]
# The tree, clang's extra arguments, and whether the tree must be there; the
# benchmarks' tree adds only the files the native tree does not build.
TREES = (("build/native", [], True), ("build/windows", WINDOWS_ARGS, True), ("build/bench", [], False))
MESSAGE = re.compile(r"invalid case style for (.+?) '([^']+)'")


def in_tree(path):
    rel = os.path.relpath(path, ROOT)
    top = rel.split(os.sep)[0]
    return not rel.startswith("..") and top not in ("build", "baseclasses")


def translation_units():
    units = []
    native = set()
    for tree, args, required in TREES:
        database = os.path.join(ROOT, tree, "compile_commands.json")
        if not os.path.exists(database):
            if required:
                sys.exit("naming: %s is missing (configure %s first)" % (database, tree))
            print("naming: %s is not configured; its files are not looked at" % tree, file=sys.stderr)
            continue
        seen = set()
        for entry in json.load(open(database)):
            source = entry["file"]
            if not source.endswith(".cpp") or not in_tree(source) or source in seen:
                continue
            seen.add(source)
            if tree == "build/native":
                native.add(source)
            if required or source not in native:
                units.append((tree, args, source))
    return units


def run_clang_tidy(unit, scratch, index):
    tree, args, source = unit
    fixes = os.path.join(scratch, "%d.yaml" % index)
    command = ["clang-tidy", "--quiet", "-p", os.path.join(ROOT, tree), "--header-filter=.*",
               "--export-fixes=" + fixes] + args + [source]
    result = subprocess.run(command, capture_output=True, text=True, cwd=ROOT)
    errors = [line for line in result.stdout.splitlines() if "error:" in line]
    if errors:
        sys.exit("naming: clang-tidy could not read %s:\n%s" % (source, "\n".join(errors[:5])))
    if not os.path.exists(fixes):
        return []
    return (yaml.safe_load(open(fixes)) or {}).get("Diagnostics") or []


def collect_names():
    """Every name breaking the rule, by declaration: kind, name, occurrences."""
    units = translation_units()
    names = {}
    with tempfile.TemporaryDirectory() as scratch, concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        results = pool.map(lambda pair: run_clang_tidy(pair[1], scratch, pair[0]), enumerate(units))
        for diagnostics in results:
            for diagnostic in diagnostics:
                message = diagnostic["DiagnosticMessage"]
                found = MESSAGE.match(message["Message"])
                if not found or not in_tree(message["FilePath"]):
                    continue
                kind, name = found.groups()
                key = (os.path.relpath(message["FilePath"], ROOT), message["FileOffset"], name)
                entry = names.setdefault(key, {"kind": kind, "fixable": True, "places": set()})
                replacements = message.get("Replacements") or []
                entry["fixable"] = entry["fixable"] and bool(replacements)
                for replacement in replacements:
                    path = os.path.relpath(replacement["FilePath"], ROOT)
                    entry["places"].add((path, replacement["Offset"], replacement["Length"]))
    return names


def words(name):
    return [part for part in re.split(r"_+", name) if part]


def new_name(kind, name):
    if kind in ("private member", "protected member"):
        base = name[2:] if name.startswith("m_") else name
        base = base.rstrip("_")
        if not base.isupper():
            base = base[0].lower() + base[1:]
        return base + "_"
    if kind == "public member":
        return (name[2:] if name.startswith("m_") else name).rstrip("_")
    if kind.endswith("constant") and kind != "enum constant":
        if re.fullmatch(r"k[A-Z]\w*", name):
            return name
        return "k" + "".join(word[0].upper() + word[1:] for word in words(name))
    return None


def identifiers(path, cache={}):
    if path not in cache:
        cache[path] = set(re.findall(r"[A-Za-z_]\w*", open(os.path.join(ROOT, path), encoding="latin-1").read()))
    return cache[path]


def plan(names, folders):
    """Splits the names into renames (path -> [(offset, length, old, new)]) and the ones left, with why."""
    edits, left = {}, []
    for (path, _, name), entry in sorted(names.items()):
        target = new_name(entry["kind"], name)
        where = "%s: %s '%s'" % (path, entry["kind"], name)
        files = {place[0] for place in entry["places"]}
        if target is None or not entry["fixable"]:
            left.append("%s (to rename by hand)" % where)
        elif folders and not all(any(f == d or f.startswith(d + "/") for d in folders) for f in files):
            left.append("%s -> %s (also used outside %s)" % (where, target, " ".join(folders)))
        elif any(target in identifiers(f) for f in files):
            left.append("%s -> %s (the new name is in use already)" % (where, target))
        else:
            print("naming: %s -> %s" % (where, target))
            for place in entry["places"]:
                edits.setdefault(place[0], set()).add((place[1], place[2], name, target))
    return edits, left


def apply(edits):
    count = 0
    for path, changes in sorted(edits.items()):
        full = os.path.join(ROOT, path)
        text = open(full, "rb").read()
        for offset, length, old, new in sorted(changes, reverse=True):
            if text[offset:offset + length].decode("latin-1") != old:
                sys.exit("naming: %s:%d does not hold '%s'; nothing of this file renamed" % (path, offset, old))
            text = text[:offset] + new.encode() + text[offset + length:]
            count += 1
        open(full, "wb").write(text)
    return count


def main(arguments):
    fix = "--fix" in arguments
    folders = [a.rstrip("/") for a in arguments if a != "--fix"]
    names = collect_names()
    if not fix:
        shown = sorted("%s: %s '%s'" % (path, entry["kind"], name) for (path, _, name), entry in names.items()
                       if not folders or path.split("/")[0] in folders or "/".join(path.split("/")[:2]) in folders)
        for line in shown:
            print(line)
        return 1 if shown else 0
    edits, left = plan(names, folders)
    renamed = apply(edits)
    print("naming: %d names renamed, %d occurrences in %d files" %
          (len(names) - len(left), renamed, len(edits)))
    for line in left:
        print("naming: left " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
