#!/usr/bin/env python3
"""Encodes a page-exception table from a text description, independently of
the driver's code: 30 slots of 120 bytes, each the page text as UTF-16LE in
100 bytes (NUL-terminated, zero-filled), then paper type, paper source,
type, placement and inserter flags as little-endian 32-bit values; entries
packed from slot 0, the rest zero.

Input lines: pages|paper type|paper source|type|placement|inserter flags
Usage: page_exception_table.py INPUT OUTPUT"""
import struct
import sys

SLOTS, RECORD = 30, 120


def main():
    src, dst = sys.argv[1], sys.argv[2]
    table = bytearray(SLOTS * RECORD)
    with open(src, encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f if l.strip()]
    if len(lines) > SLOTS:
        sys.exit("too many entries")
    for slot, line in enumerate(lines):
        pages, *numbers = line.split("|")
        text = pages.encode("utf-16-le")
        if len(text) > 98:
            sys.exit("pages longer than 49 characters")
        record = struct.pack("<100s5I", text, *(int(n) for n in numbers))
        assert len(record) == RECORD
        table[slot * RECORD:(slot + 1) * RECORD] = record
    with open(dst, "wb") as f:
        f.write(table)


main()
