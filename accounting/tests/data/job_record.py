#!/usr/bin/env python3
"""The accounting job record and the multipart frame of an upload, written
from their tables independently of the driver's code.

  job_record.py record JSON          prints the record's bytes in hex
  job_record.py frame B PATH SIZE    prints the bytes before and after the
                                     file's bytes, in hex, one per line
"""
import json
import sys


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def record(f):
    lines = ["<jxomniraprint>\n"]

    def el(name, value):
        lines.append("\t<%s>%s</%s>\n" % (name, esc(value), name))

    el("DocName", f.get("doc", ""))
    el("UserId", f.get("user_id", ""))
    el("PrinterName", f.get("server", ""))
    el("UserName", f["user_name"])
    el("ComputerName", f["computer"])
    for opt in ("ClientIPAddress", "USERDNSDOMAIN", "USERDOMAIN", "PrinterAddress", "NWUSERNAME"):
        if f.get(opt):
            el(opt, f[opt])
    for name, key in (("JobId", "job"), ("Pages", "pages"), ("Copies", "copies"), ("Duplex", "duplex"),
                      ("PagesPerSheet", "pps")):
        el(name, "%d" % f[key])
    h, mi, s, ms, mo, d, y = f["time"]
    el("Date", "%d:%d:%d.%d %d-%d-%d" % (h, mi, s, ms, mo, d, y))
    if "file_size" in f:
        el("FileSize", f["file_size"])
    lines.append("</jxomniraprint>\n")
    return b'<?xml version="1.0" encoding="UTF-8" ?>\r\n' + "".join(lines).encode("utf-8")


def frame(b, path, size):
    n = path.replace("/", "\\").split("\\")[-1]
    cd = '\r\n--%s\r\nContent-Disposition: form-data; name="' % b
    before = cd + 'fname"\r\n\r\n' + n + cd + 'fsize"\r\n\r\n' + size
    before += cd + n + '"; filename="' + n + '"\r\nContent-Type: application/octet-stream\r\n'
    before += "Content-Length: " + size + "\r\n\r\n"
    after = "\r\n--" + b + "--\r\n\r\n"
    return before.encode(), after.encode()


if sys.argv[1] == "record":
    print(record(json.loads(sys.argv[2])).hex())
elif sys.argv[1] == "frame":
    before, after = frame(sys.argv[2], sys.argv[3], sys.argv[4])
    print(before.hex())
    print(after.hex())
