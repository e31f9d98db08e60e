#!/usr/bin/env python3
"""Reads the records the print processor sends the render plug-in, written
from the table of their fields (not from the processor's code): one file a
record, named by its escape code, printed as "code field=value ..."."""
import struct
import sys

MANUAL_DUPLEX = [  # offset, name, format
    (0, "repeat", "<I"), (4, "preview", "<I"), (8, "printing", "<I"), (12, "resolution", "<I"),
    (16, "v2792", "<I"), (20, "copies", "<I"), (24, "v2808", "<I"), (28, "manual", "<I"),
    (32, "orientation", "<H"), (36, "sheets", "<I"), (40, "first", "<I"), (44, "stays", "<I"),
    (48, "large", "<I"), (52, "multi", "<I"), (56, "single", "<I"), (60, "pages", "<I"),
]


def decode(code, data):
    if code == 3882:
        assert len(data) == 64, len(data)
        return " ".join("%s=%d" % (n, struct.unpack_from(f, data, o)[0]) for o, n, f in MANUAL_DUPLEX)
    if code == 3904:
        assert len(data) == 64, len(data)
        rest = data[:20] + data[24:]
        return "copies=%d zero=%d" % (struct.unpack_from("<I", data, 20)[0], int(rest == bytes(60)))
    if code == 3883:
        assert len(data) == 1052, len(data)
        preview, printing = struct.unpack_from("<I", data, 592)[0], struct.unpack_from("<I", data, 600)[0]
        return "preview=%d printing=%d" % (preview, printing)
    raise SystemExit("unknown record %d" % code)


for path in sys.argv[1:]:
    code = int(path.rsplit("/", 1)[-1].split(".")[0].split("-")[0])
    with open(path, "rb") as f:
        print(code, decode(code, f.read()))
