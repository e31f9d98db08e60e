#!/usr/bin/env python3
"""The device-setting requests of a set of chosen alignment patterns, worked
out from the tables of the request format, independently of the driver.

  pml_requests.py PATTERN...   prints the hex bytes of the job for the chosen
                               patterns, e.g. "A1 B1 C1 D1" or "A6 B6 C6 D6"

Each set's patterns and the value of each: set A holds A1..A11 with A1 = -60,
step 12; sets B and C are labelled from 11 down to 1 with B11/C11 = -60, step
12; set D from D11 = -30 to D1 = 30, step 6.  The requests: set A to
1.4.1.5.3.2.5, set B to 1.4.1.5.3.2.6, set C to 1.4.1.5.3.1.7 and set D to
1.4.1.5.3.2.7, each a signed value in its shortest big-endian form.
"""
import sys

OIDS = {"A": (1, 4, 1, 5, 3, 2, 5), "B": (1, 4, 1, 5, 3, 2, 6), "C": (1, 4, 1, 5, 3, 1, 7), "D": (1, 4, 1, 5, 3, 2, 7)}


def value_of(pattern):
    kind, number = pattern[0], int(pattern[1:])
    assert 1 <= number <= 11
    if kind == "A":
        return -60 + 12 * (number - 1)
    if kind in "BC":
        return 60 - 12 * (number - 1)
    return 30 - 6 * (number - 1)


def shortest(value):
    """Two's complement bytes, most significant first, without the leading
    bytes that only repeat the sign; 0 has no bytes at all."""
    if value == 0:
        return b""
    length = 1
    while not -(1 << (8 * length - 1)) <= value < (1 << (8 * length - 1)):
        length += 1
    return value.to_bytes(length, "big", signed=True)


def request(oid, value):
    data = shortest(value)
    pml = bytes([0x04, 0x00, len(oid)]) + bytes(oid) + bytes([2 << 2, len(data)]) + data
    body = b"PML " + pml
    return b"\x1b&b" + str(len(body)).encode() + b"W" + body


def job(patterns):
    chosen = {p[0]: value_of(p) for p in patterns}
    return b"".join(request(OIDS[s], chosen[s]) for s in "ABCD")


if __name__ == "__main__":
    # The worked example: -60 on a seven-part identifier.
    assert request(OIDS["A"], -60) == b"\x1b&b17WPML \x04\x00\x07\x01\x04\x01\x05\x03\x02\x05\x08\x01\xc4"
    print(job(sys.argv[1:]).hex())
