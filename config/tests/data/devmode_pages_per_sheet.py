#!/usr/bin/env python3
"""Reads a whole devmode file, finds the 5096-byte private area at the end
of its driver extra (dmSize at 68, dmDriverExtra at 70), inflates the
settings block it holds and prints the DWORDs at 2980 (pages-per-sheet
index) and 8768. Exit 1 with a reason when there is no such area."""
import struct
import sys
import zlib


def main(path):
    data = open(path, "rb").read()
    size, extra = struct.unpack_from("<HH", data, 68)
    if extra < 5096 or size + extra > len(data):
        sys.exit("no private area")
    area = data[size + extra - 5096:size + extra]
    if area[4:8] != struct.pack("<I", 0x4A585549):
        sys.exit("no stored area header")
    inflater = zlib.decompressobj()
    block = inflater.decompress(area[12:])
    if not inflater.eof or len(block) != 22700:
        sys.exit("not a settings block")
    index, = struct.unpack_from("<I", block, 2980)
    reset, = struct.unpack_from("<I", block, 8768)
    print("%d %d" % (index, reset))


if __name__ == "__main__":
    main(sys.argv[1])
