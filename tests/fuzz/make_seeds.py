#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/.

Run from anywhere: python3 tests/fuzz/make_seeds.py. The seeds are small
well-formed and cut inputs of each format; the device pages are copied from
the bidi tests' fixtures."""
import os, shutil, struct, zlib

here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.normpath(os.path.join(here, '..', '..'))
STORED, EXPANDED, VERSION = 5096, 22700, 0x10030


def put(target, name, data):
    folder = os.path.join(here, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode('utf-8'))


def stored_area():
    # An expanded block with its header, stored as the driver stores it.
    block = bytearray(EXPANDED)
    struct.pack_into('<III', block, 0, STORED, 0x4A584544, VERSION)
    area = struct.pack('<III', STORED, 0x4A585549, VERSION) + zlib.compress(bytes(block))
    return area + bytes(STORED - len(area))


def devmode(extra):
    dm = bytearray(220)
    struct.pack_into('<HHHH', dm, 64, 0x0401, 0, 220, len(extra))  # dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra
    struct.pack_into('<I', dm, 72, 0x1 | 0x2 | 0x100)  # orientation, paper size, copies
    struct.pack_into('<hhhhhhhh', dm, 76, 1, 9, 0, 0, 100, 1, 15, 600)
    return bytes(dm) + extra


def utf16(text, odd=False):
    data = text.encode('utf-16-le')
    return data + b'X' if odd else data + b'\0\0'


area = stored_area()
put('private_area', 'stored', area)
for n in (0, 4, 24, STORED - 1):
    put('private_area', 'cut-%d' % n, area[:n])
put('private_area', 'expanded-header', struct.pack('<III', STORED, 0x4A584544, VERSION))

for n in (0, 4, 24, STORED - 1, STORED):
    put('devmode_createdc', 'extra-%d' % n, devmode(area[:n]))

put('printer_data', 'lists', utf16('A4|A4 sheet;LETTER|Letter 8.5x11 in;broken;|NoKeyword;'))
put('printer_data', 'odd', utf16('iso_a4_210x297mm;na_letter_8.5x11in', odd=True))
put('printer_data', 'version', utf16('PCL 5.00E'))
put('printer_data', 'one-byte', b'A')

for name, text in (('sides', 'one-sided,two-sided-short-edge'), ('colour', 'monochrome,COLOR'),
                   ('number', '2147483647'), ('sets', 'media-size,4,media-type,plain,IPP_Set_Start,'
                                                       'media-size,5,IPP_Set_Start,IPP_Set_End'),
                   ('empty-pieces', ',,a,,b,')):
    put('udm_analyzer', name, text)

ledm = os.path.join(repo, 'bidi', 'tests', 'data', 'ledm')
for name in ('ProductConfigDyn.xml', 'MediaHandlingDyn.xml', 'PrintConfigDyn.xml'):
    put('device_page', name, open(os.path.join(ledm, name), 'rb').read())
put('device_page', 'mismatched-root', '<ProductStatusDyn><Status><State>ready</State></Status></ProductStatusDyn>')
put('device_page', 'not-xml', '<ProductConfig><unclosed>')

shortcuts = os.path.join(repo, 'ui', 'tests', 'data', 'shortcuts')
for name in ('shortcut_ab.bin', 'shortcut_japanese.bin', 'shortcut_latin_cjk.bin', 'shortcut_ten.bin'):
    put('shortcut_blob', name, open(os.path.join(shortcuts, name), 'rb').read())


def text_field(text):
    return text.encode('utf-16-le') + b'\0\0\0'


# Every text at the longest a reader keeps (255 units), one feature with
# two options: the writer must make room beyond the 512-byte text budget.
long_a, long_b = '\u4e00' * 255, 'b' * 255
blob = text_field(long_a) + text_field(long_b) + struct.pack('<III', 1, 0, 345)
blob += text_field(long_a) + struct.pack('<II', 0, 2)
blob += text_field(long_a) + text_field(long_b) + text_field(long_b) + text_field(long_a)
put('shortcut_blob', 'long-texts', blob)
japanese = open(os.path.join(shortcuts, 'shortcut_japanese.bin'), 'rb').read()
put('shortcut_blob', 'cut-in-feature', japanese[:60])
