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


# Values of the targets that build in-memory values: a length byte, then the
# bytes (narrow) or the UTF-16 units (wide).
def narrow(data):
    data = data if isinstance(data, bytes) else data.encode('latin-1')
    return bytes([len(data)]) + data


def wide(text):
    units = text.encode('utf-16-le', 'surrogatepass')
    return bytes([len(units) // 2]) + units


def guid(text):
    import uuid
    return uuid.UUID(text).bytes_le


# print_path_values: flags, model, friendly name, pdls, discovery,
# configurators, features, then attributes (kind, name, value).
def path_values(attributes, model='JX Kestrin 4020', friendly='Office & Lab', flags=3):
    out = bytes([flags]) + narrow(model) + narrow(friendly)
    out += bytes([1]) + struct.pack('<I', 54) + narrow('PCL XL') + narrow('Version 2.1b')
    out += guid('9b60fae3-f3f1-4644-ac8e-60dfde5ecdd6')
    out += bytes([1]) + guid('0a65ca79-f227-41aa-b4ec-17895f1495c1')
    out += bytes([1]) + guid('dd026703-32ee-492b-b23f-ea60409cf779')
    for kind, name, value in attributes:
        out += bytes([kind]) + wide(name)
        if kind % 3 == 0:
            out += wide(value)
        elif kind % 3 == 1:
            out += struct.pack('<I', value)
        else:
            out += narrow(value)
    return out


put('print_path_values', 'plain', path_values([(0, 'Address', '10.0.0.5'), (1, 'Port', 9100), (2, 'Blob', b'\1\2\3'),
                                               (6, 'Volatile', 'not stored')]))
put('print_path_values', 'no-device', path_values([(0, 'DisplayString', 'Lobby')], flags=0))
put('print_path_values', 'ansi-model', path_values([], model=b'Caf\xe9 \x85\x01', friendly=b'\x1f<&>'))
# A destination whose text holds U+0001 or U+FFFE was saved and then dropped
# on the next load.
put('print_path_values', 'control-and-noncharacter', path_values([(0, 'DisplayString', 'Lobby\x01\ufffe'),
                                                                  (0, 'Nick\x01', 'x')]))
put('print_path_values', 'lone-surrogates', path_values([(0, 'Address', '\ud800a\udc00'), (0, '\udbff', '\U0001f600')]))
put('print_path_values', 'blanks-and-markup', path_values([(0, ' Address ', ' \t10.0.0.5\r\n'), (0, 'A', ']]>&amp;')]))


# target_history: records (value name, index, type, length, bytes).
def history_value(name, index, rtype, data):
    names = {'HistoryLimit': 0, 'HistoryLength': 1, 'Target': 2, 'TargetAge': 3}
    return bytes([names[name], index, rtype]) + struct.pack('<H', len(data)) + data


def sz(text):
    return (text + '\0').encode('utf-16-le')


REG_SZ, REG_BINARY, REG_DWORD, REG_DWORD_BIG_ENDIAN = 1, 3, 4, 5
two = (history_value('HistoryLimit', 0, REG_DWORD, struct.pack('<I', 10)) +
       history_value('HistoryLength', 0, REG_DWORD, struct.pack('<I', 2)) +
       history_value('Target', 0, REG_SZ, sz(full_path)) + history_value('TargetAge', 0, REG_DWORD, struct.pack('<I', 1)) +
       history_value('Target', 1, REG_SZ, sz('Lobby = 10.0.0.7')) +
       history_value('TargetAge', 1, REG_DWORD, struct.pack('<I', 0)))
put('target_history', 'two-entries', two)
put('target_history', 'length-beyond-values', history_value('HistoryLength', 0, REG_DWORD, struct.pack('<I', 40)) +
    history_value('Target', 3, REG_SZ, sz(full_path)))
put('target_history', 'big-endian-length', history_value('HistoryLength', 0, REG_DWORD_BIG_ENDIAN, b'\0\0\0\1') +
    history_value('Target', 0, REG_SZ, sz(full_path)))
put('target_history', 'cut-document', history_value('HistoryLength', 0, REG_DWORD, struct.pack('<I', 1)) +
    history_value('Target', 0, REG_SZ, sz(full_path[:120])))

# typed_address: a byte (bit 0: for the fuzz queue), then the typed text.
for name, text in (('ipv4', '10.0.0.5'), ('ipv4-port', '10.0.0.5:9100'), ('community', 'public@10.0.0.5'),
                   ('host', 'printer.example.test'), ('host-port', 'public@printer:9100'), ('ipv6', 'fe80::1'),
                   ('ipp', '\x01ipp://10.0.0.5/ipp/print'), ('wsd', 'WSD-12345678-1234-1234-1234-123456789012'),
                   ('too-big-port', '10.0.0.5:99999'), ('unc', '\\\\srv\\queue')):
    put('typed_address', name, (text if text.startswith('\x01') else '\x00' + text).encode('utf-8'))

# policy_document: the policy document of the hub's tests, and cut.
policy_test = open(os.path.join(repo, 'hub', 'tests', 'managed_policy_test.cpp'), encoding='utf-8').read()
start = policy_test.index('const char* kPolicyDocument =')
lines = policy_test[start:policy_test.index(';\n', start)].split('\n')[1:]
policy = ''.join(eval(line.strip()) for line in lines if line.strip().startswith('"'))
put('policy_document', 'document', policy.encode('utf-8'))
put('policy_document', 'cut', policy.encode('utf-8')[:300])
put('policy_document', 'large-count', '<PrintPolicy><CustomMPLCount>100000</CustomMPLCount>'
    '<CustomMPL><Name>A</Name><Path>http://127.0.0.1/a.xml</Path></CustomMPL></PrintPolicy>')

# managed_list: the hub's test lists (the first byte: 0 plain, 1 fleet).
lists = os.path.join(repo, 'hub', 'tests', 'data', 'policy', 'lists')
put('managed_list', 'office', b'\0' + open(os.path.join(lists, 'office.xml'), 'rb').read())
put('managed_list', 'fleet', b'\1' + open(os.path.join(lists, 'fleet.xml'), 'rb').read())
put('managed_list', 'office-cut', b'\0' + open(os.path.join(lists, 'office.xml'), 'rb').read()[:400])
# A list that names a nested list of this machine, and one that names itself.
put('managed_list', 'nested', b'\0<?xml version="1.0"?><jxmanagedprinting><PrinterLists><PrinterList><Name>Inner'
    b'</Name><xmlfile>C:\\tovfuzz-list.xml</xmlfile></PrinterList></PrinterLists><Printers><Printer><PrinterName>'
    b'P\x01</PrinterName><PrinterModel>JX Kestrin 4020</PrinterModel><IPAddress>10.0.0.5</IPAddress></Printer>'
    b'</Printers></jxmanagedprinting>')

# job_storage_texts: an encoding byte, the edit's previous text, the new one.
def texts(previous, text, encoding=0):
    return bytes([encoding]) + wide(previous) + wide(text)


for name, previous, text, encoding in (('pin', '12', '1234', 0), ('pin-letter', '12', '12a4', 0),
                                       ('pin-long', '', '123456', 1), ('name-latin', '', 'J\u00f6rg "Lab"', 0),
                                       ('name-utf8', 'x', '\u4e00\u4e8c\u4e09 name', 1),
                                       ('name-tilde', '', '~~~~', 2), ('name-inner-nul', '', 'ab\0cd', 3),
                                       # A PIN edit's text that starts with U+0000 ended the process; two
                                       # with U+0000 among four units were taken as complete PINs.
                                       ('pin-leading-nul', '', '\0', 0), ('pin-trailing-nuls', '', '12\0\0', 0),
                                       ('pin-inner-nul', '', '1\x0023', 0)):
    put('job_storage_texts', name, texts(previous, text, encoding))


# job_record: document name, user id, printer name, file argument, numbers.
def record(document, user='tovuser', printer='\\\\srv\\Lobby', file='1234.bytes', numbers=(7, 3, 2, 1, 4)):
    return wide(document) + wide(user) + wide(printer) + wide(file) + struct.pack('<5i', *numbers)


put('job_record', 'plain', record('Report.docx'))
put('job_record', 'markup', record('<a> & "b" \'c\'', user=']]>', numbers=(-1, 0, 2147483647, -2147483648, 0)))
# A document name with U+0001 or U+FFFE made a record no parser reads.
put('job_record', 'control-and-noncharacter', record('Doc\x01name\ufffe'))
put('job_record', 'line-ends-and-surrogates', record('a\r\nb\rc\td\ud800', printer='\U0001f600'))
put('job_record', 'no-size', record('x', file='-1.bytes'))

# outbox: the first byte's bit 0 picks an entry file's bytes (1) or an entry
# kept from values (0: kind, secure, URL, reason, the kept file's bytes).
entry = ('[entry]\r\nurl=https://acct.example.test/up\r\nsecure=1\r\nkind=job record\r\nname=record.xml\r\n'
         'kept=2026-12-18 03:26:00\r\nerror=HTTP 503\r\nattempts=2\r\n')
put('outbox', 'entry-file', b'\1' + entry.encode())
put('outbox', 'entry-file-outside', b'\1' + entry.replace('record.xml', '..\\..\\secret.txt').encode())
put('outbox', 'entry-file-refused', b'\1' + (entry + 'refused=1\r\n').encode())
put('outbox', 'entry-file-huge-attempts', b'\1' + entry.replace('attempts=2', 'attempts=99999999999999').encode())
put('outbox', 'kept', b'\0' + bytes([0, 1]) + narrow('acct.example.test/up') + narrow('HTTP 503 Service Unavailable') +
    b'<record/>')
put('outbox', 'kept-reason-lines', b'\0' + bytes([1, 0]) + narrow('127.0.0.1:8080/up?a=b') +
    narrow('bad\r\nattempts=0\r\nrefused=1') + b'<record/>')


# device_address: records (value, type, a length, bytes).
def device_value(which, rtype, data):
    return bytes([which, rtype]) + struct.pack('<H', len(data)) + data


put('device_address', 'cached', device_value(0, REG_SZ, sz('10.0.0.5,0')))
put('device_address', 'cached-scheme', device_value(0, REG_SZ, sz('http://printer.example.test,1')))
put('device_address', 'bidi-port', device_value(1, REG_SZ, sz('LPT1:')) + device_value(2, REG_SZ, sz('10.0.0.9')))
put('device_address', 'novell', device_value(3, REG_SZ, sz('10.0.0.7:161')))
put('device_address', 'unterminated-long', device_value(0, REG_BINARY, b'A\0' * 200) +
    device_value(2, REG_BINARY, b'B\0' * 300))
put('device_address', 'odd-bytes', device_value(0, REG_SZ, b'1\0.\0' + b'2') + device_value(3, REG_DWORD, b'\1\2\3\4'))

# driver_ini_modules: the package's driver INI, and INIs with component
# names that are long, hold a folder or name a file of the driver.
driver_ini = open(os.path.join(repo, 'drivers', 'tov.ini'), 'rb').read()
put('driver_ini_modules', 'tov.ini', driver_ini)
for name, value in (('folder', '..\\..\\evil.dll'), ('absolute', 'C:\\Windows\\evil.dll'), ('driver-file', 'TOV.INI'),
                    ('long', 'a' * 29), ('longer', 'b' * 40), ('empty', '')):
    put('driver_ini_modules', name, ('[ComponentFiles]\r\nComponent_F_H=%s\r\nComponent_A=%s\r\n' % (value, value)).encode())

# Reproducers of faults the targets found in the hub's readers.
# A stored length of 0xFFFFFFFF as REG_BINARY made a save delete values for
# days; as a REG_DWORD it made a load ask for 64 GiB.
put('target_history', 'binary-length-all-ones', history_value('HistoryLength', 0, REG_BINARY, b'\xff\xff\xff\xff') +
    history_value('Target', 0, REG_SZ, sz(full_path)))
put('target_history', 'length-all-ones', history_value('HistoryLength', 0, REG_DWORD, b'\xff\xff\xff\xff') +
    history_value('Target', 0, REG_SZ, sz(full_path)))
# A destination stored with a reference to U+0001 was dropped on the next load.
put('target_history', 'stored-control-reference',
    history_value('HistoryLength', 0, REG_DWORD, struct.pack('<I', 1)) +
    history_value('Target', 0, REG_SZ, sz(full_path.replace('Office &amp; Lab', 'Office &#x1;&#xfffe; Lab'))))
# A typed "host\x01name" was taken as a host name whose print path could not
# be read back.
put('typed_address', 'host-with-control', b'\0host\x01name')
put('typed_address', 'two-communities', b'\0a@b@host')
# A policy's own count of -1 made the list registration walk four thousand
# million numbers.
put('policy_document', 'count-minus-one', '<PrintPolicy><CustomMPLCount>-1</CustomMPLCount></PrintPolicy>')
# A device address holding U+0000 was taken and stored where it could not be
# read back.
put('typed_address', 'wsd-with-nul', b'\0WSD-1234\x0056784-1z34-123456589012')
# An upload address or a server's reason holding a NUL was kept cut short.
put('outbox', 'kept-nul', b'\0' + bytes([0, 1]) + narrow(b'127.0.0\0.1:8080/up') + narrow(b'HTTP 503\0 Serv') + b'<record/>')
# A cached web-server address its reader could not take whole was written
# and the cache could no longer be read.
put('device_address', 'cached-too-long', device_value(0, REG_SZ, sz('a' * 129)))

# The package monitor's messages: the kind's place in the monitor's list,
# 0 (the header is made) or 1 (taken as given), then the message.
MONITOR_MARKER, VALUES_MARKER, COMMAND_MARKER = 0x4D5A4F4A, 0x56444154, 0x444D4353


def monitor_message(place, body, handle=0x100, area=b''):
    text = body.encode('utf-16-le') + b'\0\0'
    header = bytearray(48)
    area_at = 48 + len(text)
    struct.pack_into('<IIIIIIIII', header, 0, MONITOR_MARKER, 48 + len(text) + len(area), 0, 48, 0, 0, handle,
                     area_at if area else 0, len(area))
    return bytes([place, 0]) + bytes(header) + text + area


def monitor_values(name, reg_type, data):
    entry_name = name.encode('utf-16-le') + b'\0\0'
    entry = struct.pack('<IIIII', 20 + len(entry_name) + len(data), 20, reg_type, len(data), 20 + len(entry_name))
    entry += entry_name + data
    return struct.pack('<IIII', VALUES_MARKER, 16, 1, 16) + entry


put('monitor_message', 'open', monitor_message(0, ',XcvMonitor Standard TCP/IP Port'))
put('monitor_message', 'transceiver', monitor_message(1, 'AddPort', area=b'\0' * 24))
put('monitor_message', 'close', monitor_message(2, ''))
put('monitor_message', 'switch-port', monitor_message(3, 'Fuzz', area='FILE:'.encode('utf-16-le') + b'\0\0'))
put('monitor_message', 'values', monitor_message(4, 'Fuzz', area=monitor_values(
    'PrinterDriverData\\JCTData\\Media', 1, 'A4\0'.encode('utf-16-le'))))
put('monitor_message', 'values-binding', monitor_message(4, 'Fuzz', area=monitor_values(
    'PrinterDriverData\\StaticMode', 4, struct.pack('<I', 1))))
put('monitor_message', 'refresh', monitor_message(5, 'Fuzz'))
put('monitor_message', 'permanent', monitor_message(6, 'Fuzz', area=struct.pack('<IIII', COMMAND_MARKER, 16, 0, 16) +
                                                    'Fuzz Copy'.encode('utf-16-le') + b'\0\0'))
put('monitor_message', 'as-given-short', b'\0\1' + struct.pack('<III', MONITOR_MARKER, 12, 0))
put('monitor_message', 'unterminated-name', monitor_message(3, 'Fuzz')[:-2])

# Bidi cache values: the name's place, the registry type, the bytes.
put('bidi_cache_values', 'model-text', bytes([0, REG_SZ]) + 'Office Laser\0'.encode('utf-16-le'))
put('bidi_cache_values', 'text-odd-unterminated', bytes([0, REG_SZ]) + 'Lase'.encode('utf-16-le') + b'r')
put('bidi_cache_values', 'expand-text', bytes([3, 2]) + 'On\0'.encode('utf-16-le'))
put('bidi_cache_values', 'multi-text', bytes([1, 7]) + 'a\0b\0\0'.encode('utf-16-le'))
put('bidi_cache_values', 'number', bytes([1, REG_DWORD]) + struct.pack('<I', 2))
put('bidi_cache_values', 'number-short', bytes([2, REG_DWORD]) + b'\2')
put('bidi_cache_values', 'bytes', bytes([2, REG_BINARY, 2, 0, 0, 0]))
put('bidi_cache_values', 'empty-text', bytes([0, REG_SZ]))

# Description files: the file, then after a NUL the file it may include.
for name in ('cardturn.gpd', 'described_again.gpd', 'recdevice.gpd', 'recmargins.gpd', 'uirules.gpd',
             'option_twice.gpd', 'bad_constraint.gpd', 'loop_a.gpd'):
    with open(os.path.join(repo, 'platform', 'tests', 'data', 'gpd', name), 'rb') as f:
        put('description_file', name, f.read())
put('description_file', 'include', b'*GPDFileName: "fuzz.gpd"\n*Include: "part.gpi"\n\0'
    b'*Feature: Duplex\n{\n  *DefaultOption: NONE\n  *Option: NONE\n  {\n    *Name: "Off"\n  }\n}\n')
put('description_file', 'include-itself', b'*Include: "fuzz.gpd"\n')
put('description_file', 'include-name-too-long', b'*Include: "' + b'a' * 252 + b'.gpi"\n')
put('description_file', 'include-outside', b'*Include: "../fuzz.gpd"\n')
put('description_file', 'open-block', b'*Feature: X\n{\n  *Option: A\n  {\n')

# The device's job-capability archive: a zip of the capability document.
import io, zipfile


def zipped(members, method):
    data = io.BytesIO()
    with zipfile.ZipFile(data, 'w', method) as z:
        for name, text in members:
            # A fixed time, so the seeds come out the same on every run.
            z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), text, compress_type=method)
    return data.getvalue()


with open(os.path.join(repo, 'settings', 'tests', 'data', 'tickets', 'jct_full.xml'), 'rb') as f:
    jct = f.read()
put('job_capability_archive', 'deflated', zipped([('readme.txt', b'not it'), ('JobCapabilities.xml', jct)],
                                                 zipfile.ZIP_DEFLATED))
put('job_capability_archive', 'stored', zipped([('JobCapabilities.xml', jct)], zipfile.ZIP_STORED))
put('job_capability_archive', 'first-member', zipped([('ticket', jct[:400])], zipfile.ZIP_STORED))
whole = zipped([('t.xml', jct[:800])], zipfile.ZIP_DEFLATED)
put('job_capability_archive', 'cut', whole[:len(whole) // 2] + whole[-22:])
broken = bytearray(zipped([('t.xml', jct[:800])], zipfile.ZIP_STORED))
broken[40] ^= 0xFF
put('job_capability_archive', 'damaged', bytes(broken))
put('job_capability_archive', 'empty-archive', zipped([], zipfile.ZIP_STORED))


# DNS-SD answers: 0 (browse) or 1 (resolve), then replies, each a two-byte
# length and its bytes: 0 and flags, counts and records to follow the
# question, or 1 and a whole reply as given.
def dns_name(*labels):
    return b''.join(bytes([len(l)]) + l.encode() for l in labels) + b'\0'


def dns_record(rtype, rdata):
    return b'\xc0\x0c' + struct.pack('>HHIH', rtype, 1, 60, len(rdata)) + rdata


def dns_reply(records, flags=b'\x84\x00', raw=False):
    body = (b'\1' if raw else b'\0') + flags + struct.pack('>HHH', len(records), 0, 0) + b''.join(records)
    return struct.pack('<H', len(body)) + body


service = ('_pdl-datastream', '_tcp', 'local')
put('dns_sd_answers', 'browse', b'\0' + dns_reply([dns_record(12, dns_name('Desk', *service)),
                                                   dns_record(12, dns_name('Hall Printer [A1]', *service))]))
put('dns_sd_answers', 'browse-compressed', b'\0' + dns_reply([dns_record(12, b'\4Desk\xc0\x0c')]))
put('dns_sd_answers', 'browse-looping-name', b'\0' + dns_reply([dns_record(12, b'\4Desk\xc0\x28')]))
put('dns_sd_answers', 'browse-error', b'\0' + dns_reply([], flags=b'\x84\x03'))
srv = dns_record(33, struct.pack('>HHH', 0, 0, 9100) + dns_name('desk', 'local'))
txt = dns_record(16, b'\x09txtvers=1\x0anote=Floor\x18adminurl=http://desk.local/\x0bty=Laser 9')
put('dns_sd_answers', 'resolve', b'\1' + dns_reply([srv]) + dns_reply([txt]) +
    dns_reply([dns_record(1, bytes([127, 0, 0, 51]))]))
put('dns_sd_answers', 'resolve-forged-first', b'\1' + dns_reply([srv], raw=True) + dns_reply([srv]) +
    dns_reply([txt]) + dns_reply([dns_record(1, bytes([127, 0, 0, 52]))]))
put('dns_sd_answers', 'resolve-texts-cut', b'\1' + dns_reply([srv]) + dns_reply([dns_record(16, b'\x30note=')]) +
    dns_reply([dns_record(1, bytes([127, 0, 0, 53, 9]))]))
put('dns_sd_answers', 'resolve-truncated', b'\1' + dns_reply([srv], flags=b'\x86\x00'))
put('dns_sd_answers', 'resolve-srv-short', b'\1' + dns_reply([dns_record(33, b'\0\0\0')]))
