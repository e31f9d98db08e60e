#!/usr/bin/env python3
"""The print-path document of the test's fixture path, worked out from the
format's rules on its own (no code of the package), written to standard
output as bytes. With "check FILE": reads FILE with Python's XML parser and
prints the fixture's values it finds, one a line."""
import base64
import sys
import uuid
import xml.etree.ElementTree as ET

SPECIALS = {'"': '&quot;', '&': '&amp;', "'": '&apos;', '<': '&lt;', '>': '&gt;'}


def wide(text):
    # Code units 0x20..0x7F as themselves, the five specials as entities,
    # everything else as a reference to its code point.
    out = []
    for ch in text:
        if ch in SPECIALS:
            out.append(SPECIALS[ch])
        elif 0x20 <= ord(ch) <= 0x7F:
            out.append(ch)
        else:
            out.append('&#x%x;' % ord(ch))
    return ''.join(out)


def narrow(data):
    # Bytes in the ANSI code page (Windows-1252): below 0x20 and from 0x80 up
    # as references to their characters.
    out = []
    for b in data:
        ch = bytes([b]).decode('cp1252')
        if ch in SPECIALS:
            out.append(SPECIALS[ch])
        elif b < 0x20 or b >= 0x80:
            out.append('&#x%x;' % ord(ch))
        else:
            out.append(ch)
    return ''.join(out)


def guid(text):
    return str(uuid.UUID(text)).lower()


MODEL = b'JX Kestrin caf\xe9 \x85'
FRIENDLY = b"Office <2> & 'Lab'"
PDLS = [(54, b'PCL XL', b'Version 2.1b'), (2, b'PostScript', b'3.0')]
DISCOVERY = '9B60FAE3-F3F1-4644-AC8E-60DFDE5ECDD6'
CONFIGURATORS = ['0A65CA79-F227-41AA-B4EC-17895F1495C1', '2E25B635-8222-4C2D-8242-9CB3E5DD1447']
FEATURES = ['DD026703-32EE-492B-B23F-EA60409CF779']
ZETA = 'a<b&c"d\'e]]>f\n g\u00e9\U0001F600'
ATTRIBUTES = [  # name, kind, value (persistent ones only)
    ('Zeta', 'string', ZETA),
    ('alpha', 'numeric', 0xFFFFFFFF),
    ('Port', 'numeric', 9100),
    ('Blob1', 'binary', b'\x01'),
    ('Blob2', 'binary', b'\x01\x02'),
    ('Blob3', 'binary', b'\x01\x02\x03'),
    ('Empty', 'binary', b''),
]


def document():
    x = '<?xml version="1.0" encoding="UTF-8"?> <print-path>'
    x += '<device><model>' + narrow(MODEL) + '</model><friendly-name>' + narrow(FRIENDLY) + '</friendly-name>'
    for family, description, version in PDLS:
        x += '<pdl><family>%d</family><description>%s</description><version>%s</version></pdl>' % (
            family, narrow(description), narrow(version))
    x += '</device><device-configured>1</device-configured>'
    x += '<discovery>' + guid(DISCOVERY) + '</discovery>'
    x += ''.join('<configurator>' + guid(g) + '</configurator>' for g in CONFIGURATORS)
    x += ''.join('<features>' + guid(g) + '</features>' for g in FEATURES)
    x += '<attributes>'
    # Ascending code-unit order of the names (UTF-16).
    for name, kind, value in sorted(ATTRIBUTES, key=lambda a: a[0].encode('utf-16-be')):
        x += '<attribute><name>' + wide(name) + '</name>'
        if kind == 'string':
            x += '<value-string>' + wide(value) + '</value-string>'
        elif kind == 'numeric':
            x += '<value-numeric>%d</value-numeric>' % value
        else:
            x += "<value-binary size='%d' encoding='base64'>%s</value-binary>" % (
                len(value), base64.b64encode(value).decode('ascii'))
        x += '</attribute>'
    x += '</attributes></print-path>'
    return x.encode('utf-8')


def check(path):
    root = ET.parse(path).getroot()
    print('model=' + root.find('device/model').text.encode('unicode_escape').decode('ascii'))
    print('friendly=' + root.find('device/friendly-name').text)
    for a in root.findall('attributes/attribute'):
        value = a.find('value-string')
        if value is not None:
            print(a.find('name').text + '=' + value.text.encode('unicode_escape').decode('ascii'))


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'check':
        check(sys.argv[2])
    else:
        sys.stdout.buffer.write(document())
