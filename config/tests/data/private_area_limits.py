#!/usr/bin/env python3
"""Reads a 5096-byte private area as stored in a devmode and prints the
four paper limits (offsets 4260 to 4272) of the settings block it holds.

The area: u32 5096, "JXUI", u32 version, then a zlib stream of the 22700-byte
settings block (signature "JXED" at 4), zero fill after the stream.
Exit 1 with a reason when the area or the block is not what it must be."""
import struct
import sys
import zlib


def main(path):
    data = open(path, "rb").read()
    if len(data) != 5096:
        sys.exit("area is %d bytes" % len(data))
    size, = struct.unpack_from("<I", data, 0)
    if size != 5096 or data[4:8] != struct.pack("<I", 0x4A585549):
        sys.exit("no stored area header")
    inflater = zlib.decompressobj()
    block = inflater.decompress(data[12:])
    if not inflater.eof:
        sys.exit("the stream does not end inside the area")
    if len(block) != 22700 or struct.unpack_from("<I", block, 4)[0] != 0x4A584544:
        sys.exit("not a settings block (%d bytes)" % len(block))
    print(" ".join(str(v) for v in struct.unpack_from("<4i", block, 4260)))


if __name__ == "__main__":
    main(sys.argv[1])
