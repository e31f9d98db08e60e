#!/usr/bin/env python3
"""Port-monitor request records written from their tables of offsets,
independently of the driver's code. Each command prints the record as hex.

  port_records.py request TYPE ADDRESS
      the package print monitor's request: size, 3, 96, address offset,
      80 zero bytes, then both texts (UTF-16LE, NUL-terminated)
  port_records.py tcp1 PORTNAME HOST IP COMMUNITY PORTNUMBER
      the standard TCP/IP monitor's 964-byte record, version 1
  port_records.py tcp2 PORTNAME HOST COMMUNITY PORTNUMBER
      the 1068-byte record, version 2
  port_records.py ipx PORTNAME COMMUNITY HARDWARE PORTNUMBER NETNUM
      the package IPX/SPX monitor's 1048-byte record
  port_records.py ini FILE SECTION
      the keys of one section of a profile file as "key=value" joined by
      "|" (an empty line when the section or the file is absent)
An argument "-" stands for an empty text. Several commands may follow one
another, separated by ","; each prints one line.
"""
import configparser
import struct
import sys


def arg(s):
    return "" if s == "-" else s


def field(buf, at, chars, s):
    data = s.encode("utf-16-le")[: (chars - 1) * 2]
    buf[at : at + len(data)] = data


def request(ptype, address):
    t = ptype.encode("utf-16-le") + b"\0\0"
    a = address.encode("utf-16-le") + b"\0\0"
    total = (len(ptype) + len(address)) * 2 + 100
    head = struct.pack("<4I", total, 3, 96, 96 + len(t)) + bytes(80)
    return head + t + a


def tcp1(name, host, ip, community, port):
    b = bytearray(964)
    field(b, 0, 64, name)
    struct.pack_into("<3I", b, 128, 1, 1, 964)
    field(b, 144, 49, host)
    field(b, 242, 33, community)
    field(b, 378, 16, ip)
    struct.pack_into("<3I", b, 952, port, 1, 1)
    return bytes(b)


def tcp2(name, host, community, port):
    b = bytearray(1068)
    field(b, 0, 64, name)
    struct.pack_into("<3I", b, 128, 2, 1, 1068)
    field(b, 144, 128, host)
    field(b, 400, 33, community)
    struct.pack_into("<3I", b, 1052, port, 1, 1)
    return bytes(b)


def ipx(name, community, hardware, port, netnum):
    b = bytearray(1048)
    field(b, 0, 64, name)
    struct.pack_into("<3I", b, 128, 1, 3, 1048)
    field(b, 242, 33, community)
    field(b, 410, 13, hardware)
    struct.pack_into("<3I", b, 952, port, 1, 1)
    struct.pack_into("<I", b, 972, 1)
    field(b, 976, 9, netnum)
    field(b, 994, 22, hardware)
    struct.pack_into("<I", b, 1044, 90)
    return bytes(b)


def run(kind, rest):
    if kind == "ini":
        try:
            raw = open(rest[0], "rb").read()
        except OSError:
            return ""
        text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("latin-1")
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read_string(text)
        if not parser.has_section(rest[1]):
            return ""
        return "|".join(f"{key}={value}" for key, value in parser.items(rest[1]))
    if kind == "request":
        out = request(rest[0], rest[1])
    elif kind == "tcp1":
        out = tcp1(rest[0], rest[1], rest[2], rest[3], int(rest[4]))
    elif kind == "tcp2":
        out = tcp2(rest[0], rest[1], rest[2], int(rest[3]))
    elif kind == "ipx":
        out = ipx(rest[0], rest[1], rest[2], int(rest[3]), rest[4])
    else:
        raise SystemExit("unknown record " + kind)
    return out.hex().upper()


def main(argv):
    command = []
    for a in argv[1:] + [","]:
        if a == ",":
            if command:
                print(run(command[0], [arg(x) for x in command[1:]]))
            command = []
        else:
            command.append(a)


if __name__ == "__main__":
    main(sys.argv)
