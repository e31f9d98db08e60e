# Independent reading of a TrueType file for the soft-font tests: the table
# directory in file order, the code-to-glyph map of the bytes 0-255 through
# the first format 4 cmap subtable, and the characters a text of bytes needs
# (components first, each as a record: format 1, class 0, length + 4, glyph
# index, the glyph's bytes).
import sys
from fontTools.ttLib import TTFont

path, text_hex = sys.argv[1], sys.argv[2]
font = TTFont(path)
reader = font.reader
for tag in sorted(reader.tables, key=lambda t: reader.tables[t].offset):
    entry = reader.tables[tag]
    print("table", tag.encode("latin-1").hex(), entry.offset, entry.length)

subtable = next(t for t in font["cmap"].tables if t.format == 4)
symbol = subtable.platformID == 3 and subtable.platEncID == 0
codes = {}
for b in range(256):
    key = (b | 0xF000) if symbol else b
    name = subtable.cmap.get(key)
    codes[b] = font.getGlyphID(name) if name is not None else 0
    print("map", b, codes[b])

raw = reader["glyf"]
loca = font["loca"]
glyf = font["glyf"]


def record(gid):
    data = raw[loca[gid]:loca[gid + 1]]
    return bytes([1, 0]) + (len(data) + 4).to_bytes(2, "big") + gid.to_bytes(2, "big") + data


def send(gid, component):
    glyph = glyf[font.getGlyphName(gid)]
    if glyph.isComposite():
        for c in glyph.components:
            send(font.getGlyphID(c.glyphName), True)
    print("char", 0xFFFF if component else gid, record(gid).hex())


for b in bytes.fromhex(text_hex):
    send(codes[b], False)
