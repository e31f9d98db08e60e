#!/usr/bin/env python3
"""Monitor pipe messages written from their table of fields, independently of
the driver's code.

  monitor_messages.py values MARKER TAG PRINTER NAME:TYPE:HEXDATA...
      prints the hex bytes of a printer-data values message (kind 5, handle 0)
  monitor_messages.py decode HEX...
      prints the fields of each message, one "name=value" per line, and a
      line "---" after each message
"""
import struct
import sys

HEADER = 48


def text(s):
    return s.encode("utf-16-le") + b"\0\0"


def values(marker, tag, printer, entries, handle=0):
    name = text(printer)
    block_at = HEADER + len(name)
    records = []
    for ename, etype, data in entries:
        n = text(ename)
        size = 20 + len(n) + len(data)
        records.append(struct.pack("<5I", size, 20, etype, len(data), 20 + len(n)) + n + data)
    table = 12 + 4 * len(entries)
    offsets, at = [], table
    for r in records:
        offsets.append(at)
        at += len(r)
    block = struct.pack("<3I", tag, table, len(entries)) + b"".join(struct.pack("<I", o) for o in offsets)
    block += b"".join(records)
    total = block_at + len(block)
    header = struct.pack("<12I", marker, total, 5, HEADER, 0, 0, handle, block_at, len(block), 0, 0, 0)
    return header + name + block


def wide_at(m, at):
    end = at
    while end + 1 < len(m) and m[end:end + 2] != b"\0\0":
        end += 2
    return m[at:end].decode("utf-16-le")


def decode(m):
    f = struct.unpack_from("<12I", m, 0)
    names = ["marker", "size", "kind", "command_offset", "ok", "status", "handle", "input_offset", "input_size",
             "output_offset", "output_size", "needed"]
    out = dict(zip(names, f))
    out["length"] = len(m)
    kind = f[2]
    out["command"] = wide_at(m, f[3]) if f[3] else ""
    if kind == 1:
        out["input"] = m[f[7]:f[7] + f[8]].hex() if f[8] else ""
    elif kind in (3, 6):
        out["argument"] = wide_at(m, f[7]) if f[8] else "<none>"
    elif kind == 7:
        b = f[7]
        tag, hsize, two, arg_at = struct.unpack_from("<4I", m, b)
        out.update(block_tag=tag, block_size=hsize, block_count=two, argument=wide_at(m, b + arg_at))
    return out


def main():
    if sys.argv[1] == "values":
        marker, tag, printer = int(sys.argv[2], 0), int(sys.argv[3], 0), sys.argv[4]
        entries = []
        for field in sys.argv[5:]:
            name, etype, data = field.split(":")
            entries.append((name, int(etype), bytes.fromhex(data)))
        print(values(marker, tag, printer, entries).hex())
    elif sys.argv[1] == "decode":
        for message in sys.argv[2:]:
            for k, v in decode(bytes.fromhex(message)).items():
                print("%s=%s" % (k, v))
            print("---")


if __name__ == "__main__":
    main()
