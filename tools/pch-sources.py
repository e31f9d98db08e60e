#!/usr/bin/env python3
"""Lists the C++ sources that the shared precompiled headers suit.

A precompiled header is put in front of a source, and loading one costs about
as much as reading a mid-sized header, so it goes only where the source reads
the heavy headers anyway:

- TOV_PCH_TEST_SOURCES: sources that include the test framework's header and
  one of the platform's (the test header holds both and the common standard
  headers);
- TOV_PCH_PLATFORM_SOURCES: sources that include the platform's whole set
  (win32/windows.h) or its window and dialog part (win32/user.h), which is
  most of its weight (the platform header holds the whole set and the common
  standard headers).
- TOV_DIRECTIVE_FIRST_SOURCES: the sources left out for a directive before
  their first include; a test program's batches compile them alone too,
  since the sources before them in a batch have read their headers already.

A source that puts any directive other than `#pragma` before its first
include is left out: the precompiled header would be read before it.

    pch-sources.py SOURCE_ROOT OUT_FILE

Includes are followed through the checkout's own headers, resolved against
the including file's folder and then against every header of the checkout
whose path ends with the included name; system and outside headers are not
followed, so the test framework counts as included where a source or a header
of the checkout names it.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
DIRECTIVE = re.compile(r'^\s*#\s*(\w+)', re.M)
HEAVY = ("win32/windows.h", "win32/user.h")
GTEST = "gtest/gtest.h"


def walk(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(("build", "."))]
        for name in files:
            yield os.path.join(folder, name)


def main():
    root, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    headers = {}  # file name -> paths of the checkout's headers with that name
    sources = []
    for path in walk(root):
        if path.endswith((".h", ".hpp", ".inc")):
            headers.setdefault(os.path.basename(path), []).append(path)
        elif path.endswith(".cpp"):
            sources.append(path)

    texts = {}

    def text(path):
        if path not in texts:
            with open(path, encoding="utf-8", errors="replace") as f:
                texts[path] = f.read()
        return texts[path]

    def resolve(including, name):
        local = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(local):
            return local
        suffix = os.sep + os.path.normpath(name)
        found = [p for p in headers.get(os.path.basename(name), []) if p.endswith(suffix)]
        return min(found, key=len) if found else None

    # header or source -> (reaches a heavy platform header, reaches any
    # platform header, reaches the test framework)
    reach = {}

    def reaches(path, stack):
        if path in reach:
            return reach[path]
        if path in stack:
            return (False, False, False)
        stack.add(path)
        heavy = platform = gtest = False
        for _, name in INCLUDE.findall(text(path)):
            heavy = heavy or name in HEAVY
            platform = platform or name.startswith("win32/")
            gtest = gtest or name == GTEST
            target = resolve(path, name)
            if target:
                h, p, g = reaches(target, stack)
                heavy, platform, gtest = heavy or h, platform or p, gtest or g
        stack.discard(path)
        reach[path] = (heavy, platform, gtest)
        return reach[path]

    def directive_before_first_include(path):
        for m in DIRECTIVE.finditer(text(path)):
            if m.group(1) == "include":
                return False
            if m.group(1) != "pragma":
                return True
        return False

    platform_sources, test_sources, directive_first = [], [], []
    for path in sorted(sources):
        if directive_before_first_include(path):
            directive_first.append(path)
            continue
        heavy, platform, gtest = reaches(path, set())
        if heavy:
            platform_sources.append(path)
        if gtest and platform:
            test_sources.append(path)
    body = "set(TOV_PCH_PLATFORM_SOURCES\n  %s)\nset(TOV_PCH_TEST_SOURCES\n  %s)\nset(TOV_DIRECTIVE_FIRST_SOURCES\n  %s)\n" % (
        "\n  ".join(platform_sources), "\n  ".join(test_sources), "\n  ".join(directive_first))
    old = None
    if os.path.exists(out):
        with open(out) as f:
            old = f.read()
    if old != body:
        with open(out, "w") as f:
            f.write(body)


if __name__ == "__main__":
    main()
