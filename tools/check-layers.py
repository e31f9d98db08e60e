#!/usr/bin/env python3
"""Fails when an include points up the layers or leaves its library by a
relative path. Layers, lowest first: platform, foundation, settings, bidi, the
deliverables (which meet only through exports), host."""
import os, re, sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
LAYER = {'platform': 0, 'foundation': 1, 'settings': 2, 'bidi': 3}
DELIVERABLES = {'render', 'ui', 'config', 'printproc', 'hub', 'services', 'eventdlg', 'accounting', 'pnp'}
for d in DELIVERABLES:
    LAYER[d] = 4
LAYER['outside'] = 4
LAYER['host'] = 5
# Headers reached through a library's include folder: "<lib>/..." or, for the
# platform, "win32/..." and "platform/...".
PREFIX = {'win32': 'platform', 'platform': 'platform'}
for lib in LAYER:
    PREFIX.setdefault(lib, lib)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

problems = []
for top in sorted(LAYER):
    base = os.path.join(root, top)
    if not os.path.isdir(base):
        continue
    for dirpath, _, files in os.walk(base):
        for name in files:
            if not name.endswith(('.h', '.cpp', '.c')):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            text = open(path, encoding='utf-8', errors='replace').read()
            for target in INCLUDE.findall(text):
                if target.startswith('..'):
                    resolved = os.path.normpath(os.path.join(dirpath, target))
                    if not resolved.startswith(os.path.abspath(base) + os.sep) and \
                       not os.path.abspath(resolved).startswith(os.path.abspath(base) + os.sep):
                        problems.append(f'{rel}: "{target}" leaves {top}/ by a relative path')
                    continue
                first = target.split('/', 1)[0]
                if '/' not in target or first not in PREFIX:
                    continue
                lib = PREFIX[first]
                if lib == top:
                    continue
                if LAYER[lib] > LAYER[top] or (LAYER[lib] == LAYER[top] == 4):
                    problems.append(f'{rel}: "{target}" reaches {lib}/, which is not below {top}/')
# The shared test support sits below the deliverables: the tests of every
# layer link it, so it reaches the platform only.
support = os.path.join(root, 'tests', 'support')
for dirpath, _, files in os.walk(support):
    for name in files:
        if not name.endswith(('.h', '.cpp', '.c')):
            continue
        path = os.path.join(dirpath, name)
        rel = os.path.relpath(path, root)
        text = open(path, encoding='utf-8', errors='replace').read()
        for target in INCLUDE.findall(text):
            first = target.split('/', 1)[0]
            if target.startswith('..') or ('/' in target and first in PREFIX and PREFIX[first] != 'platform'):
                problems.append(f'{rel}: "{target}" reaches above the platform from the shared test support')
# The job reader is the tests' and the host's independent view of a job: it
# reaches nothing of the package, only its own headers.
reader = os.path.join(root, 'tests', 'reader')
for dirpath, _, files in os.walk(reader):
    for name in files:
        if not name.endswith(('.h', '.cpp', '.c')):
            continue
        path = os.path.join(dirpath, name)
        rel = os.path.relpath(path, root)
        text = open(path, encoding='utf-8', errors='replace').read()
        for target in INCLUDE.findall(text):
            if '/' in target or not os.path.exists(os.path.join(dirpath, target)):
                problems.append(f'{rel}: "{target}" is not the job reader\'s own header')
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
