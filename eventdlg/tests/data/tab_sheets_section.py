#!/usr/bin/env python3
"""Encodes a tab-sheets block (7,564 bytes) from a JSON description,
independently of the driver's code.

Layout: 0 media type, 4 marker (259), 8 count, 12 divider-set index, 16 tabs,
20 length (u16), 22 width (u16), 24..31 kept from the caller, 32 rotation
(1 = 90 degrees), 36 family (0 A4, 1 Letter), 40 fifty entries of 140 bytes
{0 position, 4 page, 8 text UTF-16LE in 128 bytes, 136 automatic}, 7040 11,
7044 0, 7048 face UTF-16LE in 512 bytes, 7560 0.

Description keys: media, set, tabs, a4, rotate90, face, kept (8 byte values),
entries [[position, page, text, automatic]], stale {slot: position} for
slots past the entries whose old position stays.
Usage: tab_sheets_section.py INPUT OUTPUT [INPUT OUTPUT ...]"""
import json
import struct
import sys

def encode(src, dst):
    d = json.load(open(src, encoding="utf-8"))
    block = bytearray(7564)
    a4 = d["a4"]
    struct.pack_into("<IIIIiHH", block, 0, d["media"], 259, len(d["entries"]), d["set"], d["tabs"],
                     2969 if a4 else 2794, 2228 if a4 else 2286)
    block[24:32] = bytes(d["kept"])
    struct.pack_into("<II", block, 32, 1 if d["rotate90"] else 0, 0 if a4 else 1)
    for slot in range(50):
        if slot < len(d["entries"]):
            position, page, text, automatic = d["entries"][slot]
        else:
            position, page, text, automatic = d["stale"].get(str(slot), 0), 0, "", 1
        struct.pack_into("<ii128sI", block, 40 + 140 * slot, position, page, text.encode("utf-16-le"), automatic)
    struct.pack_into("<II512sI", block, 7040, 11, 0, d["face"].encode("utf-16-le"), 0)
    open(dst, "wb").write(block)


for i in range(1, len(sys.argv) - 1, 2):
    encode(sys.argv[i], sys.argv[i + 1])
