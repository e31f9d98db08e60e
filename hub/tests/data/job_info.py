#!/usr/bin/env python3
"""Job-information requests, monitor replies and the hub's records, written
and read from their tables of fields, independently of the driver's code.

  job_info.py encode JSON   prints the hex bytes of what JSON describes:
      {"what": "input", "kind": K, ...fields}   a JobInfoData input buffer
      {"what": "event", "kind": K, "job": J, "duplex": D, "copies": C, "destination": S}
      {"what": "accounting_reply", ...}        a kind-5 reply (see accounting_reply)
      {"what": "calvane_reply", ...}           a kind-2 reply (see calvane_reply)
  job_info.py encode-many JSONLIST   the same for each item, one line each
  job_info.py accounting HEX...   prints the fields of accounting records
  job_info.py calvane HEX...      prints the fields of job-delivery records
      (a line "---" after each record)
"""
import json
import struct
import sys


def text(s):
    return s.encode("utf-16-le") + b"\0\0"


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def request(f):
    kind = f["kind"]
    fixed = bytearray(88)
    tail = b""
    if kind == 0:
        q, d = text(f.get("queue", "")), text(f.get("destination", ""))
        tail = q + d
        struct.pack_into("<II", fixed, 76, 88, 88 + len(q))
    size = 88 + len(tail)
    struct.pack_into("<10I", fixed, 0, size, kind, f.get("job", 0), f.get("pid", 0), f.get("duplex", 0),
                     f.get("delivery", 0), f.get("accounting", 0), f.get("printer", 0), f.get("dc", 0),
                     f.get("level", 0))
    attrs = bytes.fromhex(f.get("attributes", ""))
    width = {1: 28, 2: 32, 3: 36}.get(f.get("level", 0), 0)
    fixed[40:40 + width] = attrs[:width]
    return bytes(fixed) + tail


def jobinfo_input(f):
    r = request(f)
    return struct.pack("<II", len(r) + 96, 7) + r + bytes(88)


def event(f):
    kind = f["kind"]
    if kind != 1:
        b = bytearray(96)
        struct.pack_into("<4I", b, 0, 96, 6, kind, f["job"])
        return bytes(b)
    d = text(f.get("destination", ""))
    b = bytearray(96)
    struct.pack_into("<7I", b, 0, 96 + len(d), 6, 1, f["job"], f.get("duplex", 0), 1, f.get("copies", 1))
    struct.pack_into("<I", b, 36, 96)
    return bytes(b) + d


def accounting_reply(f):
    """The job record at 60 (behind a gap), its texts after it, the server
    name last; "bad" names one offset to point past the end."""
    job_at = 60
    head = bytearray(job_at)
    struct.pack_into("<I", head, 4, f.get("pps", 1))
    struct.pack_into("<I", head, 24, f.get("copies", 1))
    struct.pack_into("<I", head, 40, f.get("duplex", 0))
    struct.pack_into("<I", head, 44, job_at)
    ji = bytearray(64)
    strings = b""
    offsets = []
    for name in ("printer", "machine", "user", "document", "datatype", "status"):
        if name in f:
            offsets.append(64 + len(strings))
            strings += text(f[name])
        else:
            offsets.append(0)
    struct.pack_into("<7I", ji, 0, f.get("job", 1), *offsets)
    struct.pack_into("<I", ji, 40, f.get("total_pages", 0))
    struct.pack_into("<I", ji, 44, f.get("pages_printed", 0))
    body = bytes(head) + bytes(ji) + strings
    if "server" in f:
        struct.pack_into("<I", head, 48, len(body))
        body = bytes(head) + bytes(ji) + strings + text(f["server"])
    b = bytearray(body)
    bad = f.get("bad")
    if bad == "job":
        struct.pack_into("<I", b, 44, len(b) - 8)
    elif bad == "document":
        struct.pack_into("<I", b, job_at + 16, len(b))
    elif bad == "server":
        struct.pack_into("<I", b, 48, len(b) + 100)
    elif bad == "unterminated":
        # the last text loses its terminator at the end of the reply
        b = b[:-2]
    return bytes(b)


def calvane_reply(f):
    b = bytearray(48)
    struct.pack_into("<6I", b, 0, 2, f["job"], f.get("duplex", 0), f.get("pps", 1), f.get("copies", 1),
                     f.get("pages", 0))
    tail = b""
    for i, name in enumerate(("document", "server", "job_file", "intent_file")):
        if name in f:
            struct.pack_into("<I", b, 24 + 4 * i, 48 + len(tail))
            tail += text(f[name])
    out = bytearray(bytes(b) + tail)
    if f.get("bad") == "document":
        struct.pack_into("<I", out, 24, len(out) + 2)
    return bytes(out)


def read_text(b, at):
    end = at
    while b[end:end + 2] != b"\0\0":
        end += 2
    return b[at:end].decode("utf-16-le")


def decode_accounting(b):
    names = ["marker", "version", "job", "duplex", "pps", "copies", "pages", "file_size"]
    vals = struct.unpack_from("<8I", b, 0)
    for n, v in zip(names, vals):
        print(f"{n}={v}")
    print(f"size={len(b)}")
    at = 56
    for i, n in enumerate(["document", "server", "user", "url", "module", "entry"]):
        off = u32(b, 32 + 4 * i)
        print(f"{n}_offset={off}")
        if off:
            assert off == at, (n, off, at)  # texts follow one another in offset order
            s = read_text(b, off)
            print(f"{n}={s}")
            at += 2 * (len(s) + 1)
    assert len(b) == at + 4, (len(b), at)


CALVANE_SLOTS = ["document", "server", "job_file", "intent_file", "intent_url", "user", "acc_url", "acc_module",
                 "acc_entry", "del_url", "del_module", "del_entry", "comp_url", "comp_module", "comp_entry",
                 "comp_program"]
CALVANE_ORDER = ["document", "server", "job_file", "intent_file", "user", "acc_module", "acc_entry", "acc_url",
                 "del_module", "del_entry", "del_url", "comp_url", "intent_url", "comp_module", "comp_entry",
                 "comp_program"]


def decode_calvane(b):
    names = ["marker", "version", "job", "duplex", "pps", "copies", "pages"]
    for n, v in zip(names, struct.unpack_from("<7I", b, 0)):
        print(f"{n}={v}")
    print(f"at92={u32(b, 92)}")
    offs = {n: u32(b, 28 + 4 * i) for i, n in enumerate(CALVANE_SLOTS)}
    texts = {n: (read_text(b, o) if o else "") for n, o in offs.items()}
    at = 96
    for n in CALVANE_ORDER:  # the texts stand in their own order
        if offs[n]:
            assert offs[n] == at, (n, offs[n], at)
            at += 2 * (len(texts[n]) + 1)
    expected = 100 + sum(2 * (len(t) + 1) for t in texts.values())
    print(f"size_ok={int(len(b) == expected)}")
    for n in CALVANE_SLOTS:
        print(f"{n}_offset={offs[n]}")
        print(f"{n}={texts[n]}")


def encode(f):
    return {"input": jobinfo_input, "event": event, "accounting_reply": accounting_reply,
            "calvane_reply": calvane_reply}[f["what"]](f)


def main():
    cmd = sys.argv[1]
    if cmd == "encode":
        print(encode(json.loads(sys.argv[2])).hex())
    elif cmd == "encode-many":
        for f in json.loads(sys.argv[2]):
            print(encode(f).hex())
    elif cmd in ("accounting", "calvane"):
        for h in sys.argv[2:]:
            (decode_accounting if cmd == "accounting" else decode_calvane)(bytes.fromhex(h))
            print("---")


if __name__ == "__main__":
    main()
