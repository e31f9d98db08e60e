#!/usr/bin/env python3
"""An encoder and decoder of the stored printing shortcuts (shortcut blobs)
and quick sets (preset records), written from the record tables alone, to
check the driver's codecs against.

  codec.py golden DIR              write the golden records
  codec.py shortcut FILE           decode a blob, one field a line
  codec.py preset FILE             decode a preset record, one field a line
  codec.py pools DB PRINTER        the quick sets and shortcuts a queue's
                                   printer data holds (the spooler's store)
  codec.py rebuilt DB PRINTER      the same in full, with the counters: what
                                   a rebuild of the pools left
"""
import sqlite3
import struct
import sys

FIXED_BUDGET, FEATURE_BUDGET, OPTION_BUDGET = 1036, 520, 1024
PRESET_FIXED, SETTINGS_AT, SETTINGS_SIZE = 17460, 180, 17276
PIN_AT = 0x69C


def text_field(text):
    """UTF-16LE code units, then three zero bytes."""
    return text.encode('utf-16-le') + b'\0\0\0'


def read_text(data, at):
    """Reads code unit by code unit up to the first zero unit; returns the
    text and the offset behind its three zero bytes."""
    units = []
    while True:
        if at + 2 > len(data):
            raise ValueError('text runs past the end')
        (unit,) = struct.unpack_from('<H', data, at)
        if unit == 0:
            break
        units.append(unit)
        at += 2
    if at + 3 > len(data):
        raise ValueError('text field cut')
    if len(units) > 255:
        raise ValueError('text longer than 255 units')
    return struct.pack('<%dH' % len(units), *units).decode('utf-16-le'), at + 3


def read_u32(data, at):
    if at + 4 > len(data):
        raise ValueError('integer runs past the end')
    return struct.unpack_from('<I', data, at)[0], at + 4


# ---- shortcut blob ----

def encode_shortcut(name, base, reserved, bitmap, features):
    """features: [(name, control kind, [(keyword, text), ...]), ...]"""
    size = FIXED_BUDGET + sum(FEATURE_BUDGET + OPTION_BUDGET * len(opts) for _, _, opts in features)
    out = bytearray()
    out += text_field(name) + text_field(base)
    out += struct.pack('<III', len(features), reserved, bitmap)
    for fname, kind, opts in features:
        out += text_field(fname) + struct.pack('<II', kind, len(opts))
        for keyword, text in opts:
            out += text_field(keyword) + text_field(text)
    assert len(out) <= size
    return bytes(out) + b'\0' * (size - len(out))


def decode_shortcut(data):
    name, at = read_text(data, 0)
    base, at = read_text(data, at)
    count, at = read_u32(data, at)
    reserved, at = read_u32(data, at)
    bitmap, at = read_u32(data, at)
    features = []
    for _ in range(count):
        fname, at = read_text(data, at)
        kind, at = read_u32(data, at)
        nopts, at = read_u32(data, at)
        opts = []
        for _ in range(nopts):
            keyword, at = read_text(data, at)
            text, at = read_text(data, at)
            opts.append((keyword, text))
        features.append((fname, kind, opts))
    return dict(name=name, base=base, reserved=reserved, bitmap=bitmap, features=features)


def describe_shortcut(s):
    lines = ['name %s' % s['name'], 'base %s' % s['base'], 'features %d' % len(s['features']),
             'reserved %d' % s['reserved'], 'bitmap %d' % s['bitmap']]
    for fname, kind, opts in s['features']:
        lines.append('feature %s kind %d options %d' % (fname, kind, len(opts)))
        for keyword, text in opts:
            lines.append('  option %s = %s' % (keyword, text))
    return lines


# ---- preset record ----

def encode_preset(name, settings=None, features=(), name_capacity=82, settings_size=SETTINGS_SIZE,
                  version=55):
    """settings: {record offset: bytes}; features: [(feature, option), ...]"""
    body = bytearray(settings_size)
    # A stored quick set holds "no PIN" (-1), never a job's PIN.
    struct.pack_into('<i', body, PIN_AT - SETTINGS_AT, -1)
    for offset, value in (settings or {}).items():
        at = offset - SETTINGS_AT
        body[at:at + len(value)] = value
    raw_name = name.encode('utf-16-le')
    assert len(raw_name) < 2 * name_capacity
    out = bytearray()
    out += struct.pack('<III', 0, version, name_capacity)
    out += raw_name + b'\0' * (2 * name_capacity - len(raw_name))
    out += struct.pack('<I', settings_size) + body
    out += struct.pack('<I', len(features))
    for feature, option in features:
        out += text_field(feature) + b'.' + text_field(option) + b'^'
    out += b'\0\0'
    struct.pack_into('<I', out, 0, len(out))
    return bytes(out)


def decode_preset(data):
    size, _ = read_u32(data, 0)
    if size != len(data):
        raise ValueError('size word %d, value %d bytes' % (size, len(data)))
    version, _ = read_u32(data, 4)
    capacity, _ = read_u32(data, 8)
    if capacity > 82:
        raise ValueError('name capacity %d' % capacity)
    raw = data[12:12 + 2 * capacity]
    units = struct.unpack('<%dH' % capacity, raw)
    name = ''
    for u in units:
        if u == 0:
            break
        name += chr(u)
    at = 12 + 2 * capacity
    settings_size, at = read_u32(data, at)
    settings = data[at:at + settings_size]
    at += settings_size
    count, at = read_u32(data, at)
    features = []
    for _ in range(count):
        feature, at = read_text(data, at)
        separator = data[at]
        option, at = read_text(data, at + 1)
        at += 1
        if separator == ord('.'):
            features.append((feature, option))
    return dict(size=size, version=version, capacity=capacity, name=name, settings_size=settings_size,
                settings=settings, features=features)


def describe_preset(p):
    lines = ['name %s' % p['name'], 'size %d' % p['size'], 'version %d' % p['version'],
             'settings %d' % p['settings_size'], 'features %d' % len(p['features'])]
    for feature, option in p['features']:
        lines.append('feature %s = %s' % (feature, option))
    return lines


# ---- golden records ----

GOLDEN_SHORTCUTS = {
    'shortcut_ab.bin': ('Ab', 'Ab', 0, 345, []),
    'shortcut_ten.bin': ('Ten', 'Everyday', 0, 0, [('Feature%d' % i, 0, []) for i in range(10)]),
    'shortcut_japanese.bin': ('\u5370\u5237\u8a2d\u5b9a', 'Everyday', 7, 346,
                              [('MediaType', 0, [('Glossy', 'Glossy Paper'), ('Heavy', 'Heavy 111-130 g')]),
                               ('Duplex', 1, [])]),
    'shortcut_latin_cjk.bin': ('A\u4e00', 'A\u4e00', 0, 345, [('InputBin', 0, [('Tray2', 'Tray \u4e8c')])]),
}

GOLDEN_PRESETS = {
    'preset_empty.bin': dict(name='Office', settings={}, features=[]),
    'preset_features.bin': dict(name='Two-Sided Draft',
                                settings={0x0B4: struct.pack('<H', 2), 0x0B6: struct.pack('<H', 1),
                                          0x47C: text_field('Confidential')[:-3],
                                          0x0F8: struct.pack('<I', 4), 0x1C18: struct.pack('<i', -1)},
                                features=[('Duplex', 'DuplexNoTumble'), ('MediaType', 'Plain'),
                                          ('PrintQuality', 'FastRes1200')]),
    'preset_older.bin': dict(name='Older', settings={0x0B4: struct.pack('<H', 3)}, features=[('Duplex', 'Tumble')],
                             settings_size=17000),
}


def write_golden(directory):
    for file, args in GOLDEN_SHORTCUTS.items():
        with open('%s/%s' % (directory, file), 'wb') as f:
            f.write(encode_shortcut(*args))
    for file, kwargs in GOLDEN_PRESETS.items():
        with open('%s/%s' % (directory, file), 'wb') as f:
            f.write(encode_preset(**kwargs))


# ---- a queue's store ----

def pools(db, printer):
    con = sqlite3.connect(db)
    rows = con.execute("SELECT key, name, data FROM spl_data WHERE printer = ? COLLATE NOCASE ORDER BY rowid",
                       (printer,)).fetchall()
    lines = []
    for key, name, data in rows:
        if key.lower() == 'jxpresetroot\\presetpooldata':
            index = int(name.split(':', 1)[1]) if ':' in name else 0
            try:
                p = decode_preset(bytes(data))
            except ValueError:
                continue
            flags = 0x20000 if p['name'].lower() == 'factory defaults' else 0x10000
            lines.append('quickset %s\tshared\tindex %d\tflags 0x%05X\tsize %d' % (p['name'], index, flags, p['size']))
    for key, name, data in rows:
        pool = {'jxpresetroot\\customshortcutpooldata': 'custom',
                'jxpresetroot\\adminshortcutpooldata': 'admin'}.get(key.lower())
        if pool:
            try:
                s = decode_shortcut(bytes(data))
            except ValueError:
                continue
            lines.append('shortcut %s\t%s\tbase %s\tfeatures %d\tbitmap %d' %
                         (s['name'], pool, s['base'], len(s['features']), s['bitmap']))
    return lines


def rebuilt(db, printer):
    """Every stored quick set (by index) with its duplex, orientation, booklet,
    pages-per-sheet and flip fields and its features; every shortcut with its
    features; the two counters."""
    con = sqlite3.connect(db)
    rows = con.execute("SELECT key, name, data FROM spl_data WHERE printer = ? COLLATE NOCASE ORDER BY rowid",
                       (printer,)).fetchall()
    presets, shortcuts, counters = [], [], []
    for key, name, data in rows:
        data = bytes(data)
        k = key.lower()
        if k == 'jxpresetroot\\presetpooldata':
            p = decode_preset(data)
            w = lambda at, fmt='<I': struct.unpack_from(fmt, p['settings'], at - SETTINGS_AT)[0]
            presets.append((int(name.split(':', 1)[1]),
                            'quickset %s index %s duplex %d orientation %d booklet %d nup %d flip %d pin %d' %
                            (p['name'], name.split(':', 1)[1], w(0xB4, '<H'), w(0xB6, '<H'), w(0xF4), w(0xF8),
                             w(0x100), w(0x69C, '<i')) +
                            ''.join('\n  %s = %s' % f for f in p['features'])))
        elif k in ('jxpresetroot\\customshortcutpooldata', 'jxpresetroot\\adminshortcutpooldata'):
            sc = decode_shortcut(data)
            shortcuts.append('shortcut %s %s base %s bitmap %d features %s' %
                             (sc['name'], 'admin' if 'admin' in k else 'custom', sc['base'], sc['bitmap'],
                              ','.join(f[0] for f in sc['features'])))
        elif k == 'jxpresetroot' and name in ('PresetPoolMaxIndexCount', 'PredefinedQuicksetCount'):
            counters.append('%s %d' % (name, struct.unpack_from('<I', data, 0)[0]))
    return [t for _, t in sorted(presets)] + sorted(shortcuts) + sorted(counters)


def main(argv):
    if len(argv) == 3 and argv[1] == 'golden':
        write_golden(argv[2])
    elif len(argv) == 3 and argv[1] == 'shortcut':
        print('\n'.join(describe_shortcut(decode_shortcut(open(argv[2], 'rb').read()))))
    elif len(argv) == 3 and argv[1] == 'preset':
        print('\n'.join(describe_preset(decode_preset(open(argv[2], 'rb').read()))))
    elif len(argv) == 4 and argv[1] == 'rebuilt':
        print('\n'.join(rebuilt(argv[2], argv[3])))
    elif len(argv) == 4 and argv[1] == 'pools':
        print('\n'.join(pools(argv[2], argv[3])))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
