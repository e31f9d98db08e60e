#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/.

Run from anywhere: python3 tests/fuzz/make_seeds.py. The seeds are small
well-formed and cut inputs of each format; the device pages are copied from
the bidi tests' fixtures."""
import os, shutil, struct, sys, zlib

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

schema = os.path.join(repo, 'config', 'tests', 'data')
for name in ('pt_ticket.xml', 'pt_capabilities.xml'):
    put('print_ticket', name, open(os.path.join(schema, name), 'rb').read())
ticket = open(os.path.join(schema, 'pt_ticket.xml'), 'rb').read()
put('print_ticket', 'cut-ticket', ticket[:len(ticket) // 2])
put('print_ticket', 'empty-ticket', '<psf:PrintTicket xmlns:psf="http://schemas.microsoft.com/windows/2003/08/'
                                    'printing/printschemaframework" version="1"/>')
put('print_ticket', 'not-xml', '<psf:PrintTicket')


def job(text, code_page, columns, tab=8, data=b''):
    pages = {1252: 0, 932: 1, 936: 2, 949: 3, 950: 4}
    return bytes([(1 if text else 0) | (pages[code_page] << 1) | (tab << 4), columns]) + data


put('print_job', 'raw', job(False, 1252, 80, data=b'\x1bE\x1b&l1O page\r\n\x0c'))
put('print_job', 'text', job(True, 1252, 80, data=b'first\tline\r\nsecond line\n\x0cnext page\r'))
for cp, char in ((932, b'\x82\xa0'), (936, b'\xb0\xa1'), (949, b'\xb0\xa1'), (950, b'\xa4\x40')):
    # One cell wide: a double-byte character, then what follows it.
    put('print_job', 'text-%d-one-column' % cp, job(True, cp, 1, data=char + b'\t' + char + b'\nx' + char[:1]))
    put('print_job', 'text-%d' % cp, job(True, cp, 7, tab=4, data=(b'ab' + char) * 5 + b'\r\n\t' + char))


def answer(name, form, value):
    return bytes([name, form, len(value)]) + value


put('device_answers', 'model-text', answer(0, 0, b'JX MFP S100') + answer(7, 0, b'Large Capacity Tray'))
put('device_answers', 'model-number', answer(0, 1, b'\x41\x42\x43\x44') + answer(0, 0x10, b'AB'))
put('device_answers', 'media-names', answer(1, 2, b'\x00\x00\x30\x00') + answer(5, 0, b'Thirteen') +
    answer(6, 2, b'Fourteen') + answer(3, 0x30, b'odd'))
put('device_answers', 'marked-texts', answer(12, 4, b'\x01\x15Finisher') + answer(13, 4, b'\x02\x4eF\x00i\x00') +
    answer(14, 4, b'\xfd\xe8caf\xc3\xa9'))
put('device_answers', 'empty-and-unanswered', answer(0, 3, b'') + answer(8, 0x40, b'x') + answer(10, 1, b'\x05') +
    answer(15, 1, b'\x09\x00\x00\x00') + answer(16, 0, b''))
put('device_answers', 'contract', answer(23, 8, b'A4') + answer(18, 0, b'duplex') + answer(17, 1, b'\x00\x00\x01\x00'))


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

# Quick sets (preset records): the stored golden records, and records made
# by the tests' encoder: keywords at the longest (255 units), an entry whose
# separator is not ".", the older name layout, settings longer than the
# current block, a job's PIN, and records cut in an entry and in the count.
# The version byte picks how the engine reads a record (see the target).
sys.path.insert(0, shortcuts)
import codec
for name in ('preset_empty.bin', 'preset_features.bin', 'preset_older.bin'):
    put('preset_record', name, open(os.path.join(shortcuts, name), 'rb').read())
long_record = codec.encode_preset('L' * 81, features=[('\u4e00' * 255, 'b' * 255), ('Duplex', 'Tumble')])
put('preset_record', 'long-keywords', long_record)
odd = bytearray(codec.encode_preset('Odd', features=[('Duplex', 'None'), ('Collate', 'On')]))
odd[odd.index('Duplex'.encode('utf-16-le') + b'\0\0\0') + 15] = ord('=')
put('preset_record', 'odd-separator', bytes(odd))
put('preset_record', 'older-name-layout', codec.encode_preset('Short', name_capacity=40, settings_size=9000, version=54,
                                                              features=[('Staple', 'One')]))
put('preset_record', 'long-settings', codec.encode_preset('Long', settings_size=codec.SETTINGS_SIZE + 64,
                                                        version=56))
pin = bytearray(codec.encode_preset('PIN', features=[('Storage', 'Private')]))
struct.pack_into('<i', pin, codec.PIN_AT, 1234)
put('preset_record', 'with-pin', bytes(pin))
for name, cut in (('cut-in-entry', len(long_record) - 300), ('cut-in-count', codec.PRESET_FIXED - 2)):
    part = bytearray(long_record[:cut])
    struct.pack_into('<I', part, 0, len(part))
    put('preset_record', name, bytes(part))

# Watermark pool records: the encoder's table of records whole, and cut in
# a text, in a number and just past the last field.
records = os.path.join(repo, 'ui', 'tests', 'data', 'watermark_records.txt')
label = None
for line in open(records):
    kind, _, rest = line.strip().partition(' ')
    if kind == 'case':
        label = rest
    elif kind == 'bytes':
        record = bytes.fromhex(rest)
        put('watermark_record', label, record)
        if label == 'draft':
            for n in (5, 19, 25, 40):
                put('watermark_record', 'draft-cut-%d' % n, record[:n])
        if label == 'longest':
            put('watermark_record', 'longest-cut-2617', record[:2617])
            put('watermark_record', 'longest-no-end', b'\x41\x00' * 1400)

# print_path_xml: stored destinations, whole, cut, with old raw bytes.
full_path = ('<?xml version="1.0" encoding="UTF-8"?> <print-path><device><model>JX Kestrin 4020</model>'
             '<friendly-name>Office &amp; Lab</friendly-name><pdl><family>54</family><description>PCL XL'
             '</description><version>Version 2.1b</version></pdl></device><device-configured>1</device-configured>'
             '<discovery>9b60fae3-f3f1-4644-ac8e-60dfde5ecdd6</discovery>'
             '<configurator>0a65ca79-f227-41aa-b4ec-17895f1495c1</configurator>'
             '<features>dd026703-32ee-492b-b23f-ea60409cf779</features><attributes>'
             '<attribute><name>Address</name><value-string>10.0.0.5</value-string></attribute>'
             '<attribute><name>Port</name><value-numeric>9100</value-numeric></attribute>'
             '<attribute><name>Blob</name><value-binary size=\'3\' encoding=\'base64\'>AQID</value-binary>'
             '</attribute></attributes></print-path>')
put('print_path_xml', 'full', full_path)
put('print_path_xml', 'cut', full_path[:200])
put('print_path_xml', 'no-device', '<print-path><device/><discovery>00000000-0000-0000-0000-000000000000'
    '</discovery><attributes/></print-path>')
put('print_path_xml', 'raw-ansi-model', b'<print-path><device><model>Caf\xe9 \x85</model></device></print-path>')
put('print_path_xml', 'references', '<print-path><attributes><attribute><name>&#x1f600;</name>'
    '<value-string>]]&gt; &#xe9;</value-string></attribute></attributes></print-path>')

# creg: bidi cache files: records {N, type, S, name, data}, a name area
# larger than its name, a cut record, sizes far beyond the file.
def creg_record(name, rtype, data, chars=None):
    n = name.encode('utf-16-le') + b'\0\0'
    chars = len(n) // 2 if chars is None else chars
    area = n + bytes(max(0, chars * 2 - len(n)))
    return struct.pack('<3I', chars, rtype, len(data)) + area[:chars * 2] + data


good = (creg_record('MODEL_NAME', 1, 'JX Kestrin 4020\0'.encode('utf-16-le')) +
        creg_record('Speed', 4, struct.pack('<I', 45)) + creg_record('Blob', 3, bytes(range(256)) * 8))
put('creg', 'three-values', good)
put('creg', 'wide-name-area', creg_record('AB', 4, b'\1\0\0\0', chars=10))
# A name that fills its area without a terminator saves back one character
# longer.
put('creg', 'name-without-terminator', creg_record('Speed', 4, b'\1\0\0\0', chars=5))
put('creg', 'cut', good[:40])
put('creg', 'huge-name', struct.pack('<3I', 0x7FFFFFFF, 1, 4) + b'A\0\0\0')
put('creg', 'huge-data', struct.pack('<3I', 2, 3, 0xFFFFFFF0) + b'A\0\0\0' + b'\1\2')
