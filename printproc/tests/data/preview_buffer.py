#!/usr/bin/env python3
"""Reads a print-preview request, written from the table of its layout: the
request text in bytes 0-547, the 1464-byte job record from 548, 56-byte sheet
records from 2012, 20 zero bytes at the end. With --custom the file holds only
what follows the request text (the record at 0). Prints the fields; with
--xml FILE also writes the request text there as UTF-8."""
import struct
import sys

args = sys.argv[1:]
custom = "--custom" in args or "--record" in args
record_only = "--record" in args
xml_out = args[args.index("--xml") + 1] if "--xml" in args else None
path = [a for a in args if not a.startswith("--") and a != xml_out][0]
data = open(path, "rb").read()
base = 0 if custom else 548
if not custom:
    text = data[:546].decode("utf-16-le")
    assert data[546:548] == b"\0\0", "the text ends at 546"
    assert "\0" not in text, "the text is 273 characters"
    print("xml chars=%d" % len(text))
    if xml_out:
        open(xml_out, "w", encoding="utf-8").write(text)
rec = data[base:base + 1464]
u = lambda o: struct.unpack_from("<I", rec, o)[0]
sheets = u(1240)
print("job id=%d sheets=%d copies=%d duplex=%d perSheet=%d resolution=%d grid=%d cells=%d first=%d hundred=%d"
      % (u(1024), sheets, u(1264), u(1272), u(1284), u(1340), u(1344), u(1320), u(1360), u(1296)))
pages = base + 1464
if record_only:
    # What a preview component gets: the record and its page records, no trailer.
    assert len(data) == 1464 + 56 * sheets, (len(data), sheets)
    print("component=%s" % rec[:512].decode("utf-16-le").split("\0")[0].rsplit("\\", 1)[-1])
    print("printer=%s" % rec[512:1024].decode("utf-16-le").split("\0")[0])
else:
    need = pages + 56 * sheets + 20
    assert len(data) == need, (len(data), need)
    assert data[-20:] == bytes(20), "the trailer is zero"
links = []
for i in range(sheets):
    p = data[pages + 56 * i: pages + 56 * (i + 1)]
    links.append(struct.unpack_from("<I", p, 44)[0])
    if i < 2 and not record_only:
        paper = struct.unpack_from("<I", p, 4)[0]
        w, h, bw, bh, l, r, t, b = struct.unpack_from("<8f", p, 8)
        orient = struct.unpack_from("<I", p, 40)[0]
        print("sheet %d paper=%d size=%gx%g bitmap=%gx%g margins=%g,%g,%g,%g orientation=%d"
              % (i + 1, paper, w, h, bw, bh, l, r, t, b, orient))
print("links=%s" % ("".join(str(x) for x in links[:3]) + ("..." if sheets > 3 else "") + "".join(str(x) for x in links[-1:] if sheets > 3)))
