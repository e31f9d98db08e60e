#!/usr/bin/env python3
"""Writes watermark_records.txt: a table of watermarks and, for each, the
2636-byte pool record encoded here from the layout alone (UTF-16LE texts of
at most 255 units followed by three zero bytes; low 16 bits in 4-byte slots;
C0 C0 C0 00 in the two constant slots; zeros to the end).

Run: python3 ui/tests/data/watermark_record_encoder.py (from the tree's root
or anywhere). Each case is "case LABEL", then "field NAME VALUE" lines (texts
as hex of their UTF-8), then "bytes HEX"."""
import os
import struct

SIZE = 2636
TEXTS = ('name', 'text', 'fontName', 'formatText', 'imagePath')
ORDER = [('name', 's'), ('text', 's'), ('fontName', 's'), ('angle', 'w'), ('fontSize', 'w'),
         ('angleMode', 'b'), ('shadeLevel', 'b'), ('fontStyle', 'b'), (None, 'r'), ('color', 'w'),
         (None, 'r'), ('stringId', 'd'), ('dateFormat', 'b'), ('timeFormat', 'b'), ('formatText', 's'),
         ('position', 'b'), ('isImage', 'w'), ('imagePath', 's'), ('imageX', 'w'), ('imageY', 'w'),
         ('scale', 'w'), ('lightness', 'w'), ('layering', 'b'), ('positioning', 'b')]


def utf16_units(text):
    data = text.encode('utf-16-le')
    return [data[i:i + 2] for i in range(0, len(data), 2)]


def encode(fields):
    out = bytearray()
    for name, kind in ORDER:
        value = fields.get(name, '' if kind == 's' else 0)
        if kind == 's':
            out += b''.join(utf16_units(value)[:255]) + b'\0\0\0'
        elif kind == 'w':
            out += struct.pack('<HH', value & 0xFFFF, 0)
        elif kind == 'd':
            out += struct.pack('<i', value)
        elif kind == 'b':
            out += bytes([value & 0xFF])
        else:
            out += b'\xc0\xc0\xc0\x00'
    assert len(out) <= SIZE
    return bytes(out) + bytes(SIZE - len(out))


CASES = [
    ('empty', {}),
    ('draft', dict(name='Draft', text='Draft', fontName='Arial', angle=52, fontSize=220, angleMode=0, shadeLevel=1,
                   fontStyle=1, color=0, stringId=878, positioning=4)),
    ('longest', dict(name='N' * 255, text='T' * 255, fontName='F' * 255, formatText='M' * 255, imagePath='P' * 255,
                     angle=45, fontSize=80, angleMode=2, shadeLevel=8, fontStyle=3, color=6, stringId=-1,
                     dateFormat=2, timeFormat=1, position=9, isImage=1, imageX=100, imageY=100, scale=999,
                     lightness=90, layering=2, positioning=8)),
    ('limits', dict(name='Limits', text='x', fontName='Arial', angle=360, fontSize=999, scale=999, isImage=1,
                    imagePath='C:\\Images\\logo.png', imageX=50, imageY=50, lightness=10)),
    ('wide', dict(name='Entw\u00fcrfe \u6587', text='\u00c4 [Username]', fontName='\u30e1\u30a4\u30ea\u30aa',
                  angle=0x12345, fontSize=0x10050, stringId=0x7FFFFFFF, position=5,
                  formatText='[[Username]] [Date and Time]', dateFormat=1)),
    ('cut', dict(name='Q' * 300, text='short')),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'watermark_records.txt'), 'w') as f:
        for label, fields in CASES:
            f.write('case %s\n' % label)
            for name, kind in ORDER:
                if name is None or name not in fields:
                    continue
                value = fields[name]
                if kind == 's':
                    f.write('field %s %s\n' % (name, value.encode('utf-8').hex() or '-'))
                else:
                    f.write('field %s %d\n' % (name, value))
            f.write('bytes %s\n' % encode(fields).hex())


if __name__ == '__main__':
    main()
