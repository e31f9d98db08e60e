#!/usr/bin/env python3
"""Resource compiler: turns resource scripts into a C++ source holding the
module's resource blob, exported as TovResourceBlob / TovResourceBlobSize.

Usage: rescomp.py -o out.cpp [--depfile out.d] script.rc [script2.rc ...]

Script language (UTF-8 text, one statement per line, // and ; comments):
  #include "ids.h"            reads the #define lines of a header
  #define NAME 123
  LANGUAGE 1033               or LANGUAGE 0x409, or LANGUAGE 9, 1 (primary, sub)
  STRINGTABLE                 then BEGIN/{ ... END/} with lines  ID, "text"
  id BITMAP "file.bmp"        a .bmp file (stored without its file header)
  id RCDATA "file"            raw bytes of a file
  id <type> "file"            a custom type: number (e.g. 275) or name
  id DIALOG x, y, cx, cy      classic template
  id DIALOGEX x, y, cx, cy    extended template
  (the kind may also come first: BITMAP id "file.bmp")
    STYLE expr / EXSTYLE expr / CAPTION "text" / FONT size, "face"[, weight, italic, charset]
    BEGIN
      CONTROL "text", id, "class", style, x, y, cx, cy[, exstyle]
      LTEXT|RTEXT|CTEXT|PUSHBUTTON|DEFPUSHBUTTON|CHECKBOX|AUTOCHECKBOX|
      RADIOBUTTON|AUTORADIOBUTTON|GROUPBOX "text", id, x, y, cx, cy[, style[, exstyle]]
      EDITTEXT|COMBOBOX|LISTBOX id, x, y, cx, cy[, style[, exstyle]]
    END
  id MENU                     classic menu template
  id MENUEX                   extended menu template
    BEGIN
      POPUP "text"[, options]                 (MENUEX: POPUP "text"[, id[, type[, state[, helpid]]]])
      BEGIN ... END
      MENUITEM "text", id[, options]          (MENUEX: MENUITEM "text"[, id[, type[, state]]])
      MENUITEM SEPARATOR
    END
    options: GRAYED INACTIVE CHECKED MENUBREAK MENUBARBREAK HELP
  id RTLTWIN source           the dialog template source again, mirrored (WS_EX_LAYOUTRTL)
Texts: "..." with \\n \\t \\r \\\\ \\" \\xHH \\uHHHH escapes and "" for a quote.
Paths are relative to the script's folder.

Blob layout (little-endian):
  "TOVRSRC1", u32 entry count, u32 0
  entries of 20 bytes: u32 type, u32 name, u16 language, u16 0, u32 offset, u32 size
    (type/name: a number up to 0xFFFF, or 0x80000000 | offset of an upper-case
     UTF-16LE name ending in a zero character)
  then the names and the data, each 4-byte aligned.
"""

import os
import re
import struct
import sys

RT_CURSOR = 1
RT_BITMAP = 2
RT_ICON = 3
RT_MENU = 4
RT_GROUP_CURSOR = 12
RT_GROUP_ICON = 14
RT_DIALOG = 5
RT_STRING = 6
RT_RCDATA = 10

STYLE_NAMES = {
    "WS_OVERLAPPED": 0x00000000, "WS_POPUP": 0x80000000, "WS_CHILD": 0x40000000, "WS_MINIMIZE": 0x20000000,
    "WS_VISIBLE": 0x10000000, "WS_DISABLED": 0x08000000, "WS_CLIPSIBLINGS": 0x04000000,
    "WS_CLIPCHILDREN": 0x02000000, "WS_MAXIMIZE": 0x01000000, "WS_CAPTION": 0x00C00000,
    "WS_BORDER": 0x00800000, "WS_DLGFRAME": 0x00400000, "WS_VSCROLL": 0x00200000, "WS_HSCROLL": 0x00100000,
    "WS_SYSMENU": 0x00080000, "WS_THICKFRAME": 0x00040000, "WS_GROUP": 0x00020000, "WS_TABSTOP": 0x00010000,
    "WS_MINIMIZEBOX": 0x00020000, "WS_MAXIMIZEBOX": 0x00010000,
    "WS_EX_DLGMODALFRAME": 0x1, "WS_EX_TOPMOST": 0x8, "WS_EX_TRANSPARENT": 0x20, "WS_EX_TOOLWINDOW": 0x80,
    "WS_EX_WINDOWEDGE": 0x100, "WS_EX_CLIENTEDGE": 0x200, "WS_EX_CONTEXTHELP": 0x400, "WS_EX_RIGHT": 0x1000,
    "WS_EX_RTLREADING": 0x2000, "WS_EX_LEFTSCROLLBAR": 0x4000, "WS_EX_CONTROLPARENT": 0x10000,
    "WS_EX_STATICEDGE": 0x20000, "WS_EX_APPWINDOW": 0x40000, "WS_EX_LAYOUTRTL": 0x400000,
    "WS_EX_NOPARENTNOTIFY": 0x4,
    "DS_ABSALIGN": 0x1, "DS_SYSMODAL": 0x2, "DS_LOCALEDIT": 0x20, "DS_SETFONT": 0x40, "DS_MODALFRAME": 0x80,
    "DS_NOIDLEMSG": 0x100, "DS_SETFOREGROUND": 0x200, "DS_3DLOOK": 0x4, "DS_FIXEDSYS": 0x8,
    "DS_NOFAILCREATE": 0x10, "DS_CONTROL": 0x400, "DS_CENTER": 0x800, "DS_CENTERMOUSE": 0x1000,
    "DS_CONTEXTHELP": 0x2000, "DS_SHELLFONT": 0x48,
    "SS_LEFT": 0x0, "SS_CENTER": 0x1, "SS_RIGHT": 0x2, "SS_ICON": 0x3, "SS_BLACKRECT": 0x4, "SS_GRAYRECT": 0x5,
    "SS_WHITERECT": 0x6, "SS_BLACKFRAME": 0x7, "SS_GRAYFRAME": 0x8, "SS_WHITEFRAME": 0x9, "SS_SIMPLE": 0xB,
    "SS_LEFTNOWORDWRAP": 0xC, "SS_OWNERDRAW": 0xD, "SS_BITMAP": 0xE, "SS_ETCHEDHORZ": 0x10,
    "SS_ETCHEDVERT": 0x11, "SS_ETCHEDFRAME": 0x12, "SS_NOPREFIX": 0x80, "SS_NOTIFY": 0x100,
    "SS_CENTERIMAGE": 0x200, "SS_REALSIZEIMAGE": 0x800, "SS_SUNKEN": 0x1000, "SS_ENDELLIPSIS": 0x4000,
    "SS_PATHELLIPSIS": 0x8000, "SS_WORDELLIPSIS": 0xC000,
    "BS_PUSHBUTTON": 0x0, "BS_DEFPUSHBUTTON": 0x1, "BS_CHECKBOX": 0x2, "BS_AUTOCHECKBOX": 0x3,
    "BS_RADIOBUTTON": 0x4, "BS_3STATE": 0x5, "BS_AUTO3STATE": 0x6, "BS_GROUPBOX": 0x7, "BS_USERBUTTON": 0x8,
    "BS_AUTORADIOBUTTON": 0x9, "BS_OWNERDRAW": 0xB, "BS_LEFTTEXT": 0x20, "BS_TEXT": 0x0, "BS_ICON": 0x40,
    "BS_BITMAP": 0x80, "BS_LEFT": 0x100, "BS_RIGHT": 0x200, "BS_CENTER": 0x300, "BS_TOP": 0x400,
    "BS_BOTTOM": 0x800, "BS_VCENTER": 0xC00, "BS_PUSHLIKE": 0x1000, "BS_MULTILINE": 0x2000,
    "BS_NOTIFY": 0x4000, "BS_FLAT": 0x8000,
    "ES_LEFT": 0x0, "ES_CENTER": 0x1, "ES_RIGHT": 0x2, "ES_MULTILINE": 0x4, "ES_UPPERCASE": 0x8,
    "ES_LOWERCASE": 0x10, "ES_PASSWORD": 0x20, "ES_AUTOVSCROLL": 0x40, "ES_AUTOHSCROLL": 0x80,
    "ES_NOHIDESEL": 0x100, "ES_OEMCONVERT": 0x400, "ES_READONLY": 0x800, "ES_WANTRETURN": 0x1000,
    "ES_NUMBER": 0x2000,
    "CBS_SIMPLE": 0x1, "CBS_DROPDOWN": 0x2, "CBS_DROPDOWNLIST": 0x3, "CBS_OWNERDRAWFIXED": 0x10,
    "CBS_OWNERDRAWVARIABLE": 0x20, "CBS_AUTOHSCROLL": 0x40, "CBS_OEMCONVERT": 0x80, "CBS_SORT": 0x100,
    "CBS_HASSTRINGS": 0x200, "CBS_NOINTEGRALHEIGHT": 0x400, "CBS_DISABLENOSCROLL": 0x800,
    "LBS_NOTIFY": 0x1, "LBS_SORT": 0x2, "LBS_NOREDRAW": 0x4, "LBS_MULTIPLESEL": 0x8,
    "LBS_OWNERDRAWFIXED": 0x10, "LBS_OWNERDRAWVARIABLE": 0x20, "LBS_HASSTRINGS": 0x40,
    "LBS_USETABSTOPS": 0x80, "LBS_NOINTEGRALHEIGHT": 0x100, "LBS_MULTICOLUMN": 0x200,
    "LBS_WANTKEYBOARDINPUT": 0x400, "LBS_EXTENDEDSEL": 0x800, "LBS_DISABLENOSCROLL": 0x1000,
    "LBS_NOSEL": 0x4000, "LBS_STANDARD": 0xA00003,
    "TBS_AUTOTICKS": 0x1, "TBS_VERT": 0x2, "TBS_HORZ": 0x0, "TBS_TOP": 0x4, "TBS_BOTTOM": 0x0,
    "TBS_LEFT": 0x4, "TBS_RIGHT": 0x0, "TBS_BOTH": 0x8, "TBS_NOTICKS": 0x10,
    "UDS_WRAP": 0x1, "UDS_SETBUDDYINT": 0x2, "UDS_ALIGNRIGHT": 0x4, "UDS_ALIGNLEFT": 0x8,
    "UDS_AUTOBUDDY": 0x10, "UDS_ARROWKEYS": 0x20, "UDS_HORZ": 0x40, "UDS_NOTHOUSANDS": 0x80,
    "LVS_REPORT": 0x1, "LVS_SMALLICON": 0x2, "LVS_LIST": 0x3, "LVS_SINGLESEL": 0x4,
    "LVS_SHOWSELALWAYS": 0x8, "LVS_NOCOLUMNHEADER": 0x4000, "LVS_NOSORTHEADER": 0x8000,
    "TVS_HASBUTTONS": 0x1, "TVS_HASLINES": 0x2, "TVS_LINESATROOT": 0x4, "TVS_EDITLABELS": 0x8,
    "TVS_SHOWSELALWAYS": 0x20, "TVS_INFOTIP": 0x800,
}

CLASS_ATOMS = {"button": 0x80, "edit": 0x81, "static": 0x82, "listbox": 0x83, "scrollbar": 0x84, "combobox": 0x85}

WS_CHILD_VISIBLE = 0x50000000
# keyword: (class, default style, has text)
CONTROL_KINDS = {
    "LTEXT": ("static", WS_CHILD_VISIBLE | 0x00020000 | 0x0, True),
    "RTEXT": ("static", WS_CHILD_VISIBLE | 0x00020000 | 0x2, True),
    "CTEXT": ("static", WS_CHILD_VISIBLE | 0x00020000 | 0x1, True),
    "PUSHBUTTON": ("button", WS_CHILD_VISIBLE | 0x00010000 | 0x0, True),
    "DEFPUSHBUTTON": ("button", WS_CHILD_VISIBLE | 0x00010000 | 0x1, True),
    "CHECKBOX": ("button", WS_CHILD_VISIBLE | 0x00010000 | 0x2, True),
    "AUTOCHECKBOX": ("button", WS_CHILD_VISIBLE | 0x00010000 | 0x3, True),
    "RADIOBUTTON": ("button", WS_CHILD_VISIBLE | 0x4, True),
    "AUTORADIOBUTTON": ("button", WS_CHILD_VISIBLE | 0x9, True),
    "GROUPBOX": ("button", WS_CHILD_VISIBLE | 0x7, True),
    "EDITTEXT": ("edit", WS_CHILD_VISIBLE | 0x00800000 | 0x00010000, False),
    "COMBOBOX": ("combobox", WS_CHILD_VISIBLE | 0x00010000 | 0x1, False),
    "LISTBOX": ("listbox", WS_CHILD_VISIBLE | 0x00800000 | 0x1, False),
}


class ScriptError(Exception):
    pass


class Lexer:
    TOKEN = re.compile(r'\s*(?:(//[^\n]*)|("(?:[^"\\]|\\.|"")*")|([A-Za-z_][A-Za-z0-9_.]*)|(0[xX][0-9A-Fa-f]+|-?\d+)|(.))')

    def __init__(self, text, where):
        self.tokens = []
        self.where = where
        for lineno, line in enumerate(text.splitlines(), 1):
            stripped = line.strip()
            if stripped.startswith("#"):
                self.tokens.append(("directive", stripped, lineno))
                continue
            pos = 0
            while pos < len(line):
                m = self.TOKEN.match(line, pos)
                if not m or m.end() == pos:
                    break
                pos = m.end()
                comment, string, ident, number, other = m.groups()
                if comment is not None:
                    break
                if string is not None:
                    self.tokens.append(("string", unescape(string[1:-1], where, lineno), lineno))
                elif ident is not None:
                    self.tokens.append(("ident", ident, lineno))
                elif number is not None:
                    self.tokens.append(("number", int(number, 0), lineno))
                elif other is not None and other.strip():
                    if other == ";":
                        break  # comment
                    self.tokens.append(("punct", other, lineno))
            self.tokens.append(("eol", None, lineno))
        self.i = 0

    def peek(self):
        return self.tokens[self.i] if self.i < len(self.tokens) else ("eof", None, 0)

    def next(self):
        t = self.peek()
        self.i += 1
        return t

    def skip_eol(self):
        while self.peek()[0] == "eol":
            self.i += 1

    def error(self, msg):
        raise ScriptError("%s:%d: %s" % (self.where, self.peek()[2], msg))


def unescape(s, where, lineno):
    out = []
    i = 0
    while i < len(s):
        c = s[i]
        if c == '"' and i + 1 < len(s) and s[i + 1] == '"':
            out.append('"')
            i += 2
            continue
        if c == "\\" and i + 1 < len(s):
            n = s[i + 1]
            simple = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "a": "\a", "0": "\0"}
            if n in simple:
                out.append(simple[n])
                i += 2
                continue
            if n in "xX" and re.match(r"[0-9A-Fa-f]{2}", s[i + 2:i + 4]):
                out.append(chr(int(s[i + 2:i + 4], 16)))
                i += 4
                continue
            if n == "u" and re.match(r"[0-9A-Fa-f]{4}", s[i + 2:i + 6]):
                out.append(chr(int(s[i + 2:i + 6], 16)))
                i += 6
                continue
            raise ScriptError("%s:%d: unknown escape \\%s" % (where, lineno, n))
        out.append(c)
        i += 1
    return "".join(out)


def utf16(s):
    return s.encode("utf-16-le")


class Compiler:
    def __init__(self):
        self.defines = {}
        self.entries = []  # (type, name, lang, bytes)
        self.strings = {}  # lang -> {id: text}
        self.deps = []
        self.twins = []  # (name, source, lang, where): mirrored copies of dialogs

    # ---- values ----
    def value(self, lx):
        """A number, a #define'd name, or an expression of them joined by |, + or NOT."""
        total = 0
        negate_next = False
        first = True
        while True:
            kind, v, _ = lx.peek()
            if kind == "ident" and v.upper() == "NOT":
                lx.next()
                negate_next = True
                continue
            if kind == "number":
                lx.next()
                n = v
            elif kind == "ident" and (v in self.defines or v in STYLE_NAMES):
                lx.next()
                n = self.defines.get(v, STYLE_NAMES.get(v))
            elif kind == "punct" and v == "(":
                lx.next()
                n = self.value(lx)
                if lx.next()[1] != ")":
                    lx.error("missing )")
            else:
                if first:
                    lx.error("number expected, got %r" % (v,))
                break
            first = False
            if negate_next:
                total &= ~n
                negate_next = False
            else:
                total |= n
            kind, v, _ = lx.peek()
            if kind == "punct" and v in "|+":
                lx.next()
                continue
            break
        return total & 0xFFFFFFFF

    def name(self, lx):
        kind, v, _ = lx.peek()
        if kind == "number" or (kind == "ident" and v in self.defines):
            n = self.value(lx)
            if n > 0xFFFF:
                lx.error("resource id above 65535")
            return n
        if kind in ("ident", "string"):
            lx.next()
            return v.upper()
        lx.error("resource name expected")

    def comma(self, lx):
        if lx.peek() == ("punct", ",", lx.peek()[2]):
            lx.next()

    def has_more(self, lx):
        if lx.peek()[0] == "punct" and lx.peek()[1] == ",":
            lx.next()
            return lx.peek()[0] != "eol"
        return False

    def expect_begin(self, lx):
        lx.skip_eol()
        kind, v, _ = lx.next()
        if not ((kind == "ident" and v == "BEGIN") or (kind == "punct" and v == "{")):
            lx.error("BEGIN expected")

    def is_end(self, lx):
        kind, v, _ = lx.peek()
        return (kind == "ident" and v == "END") or (kind == "punct" and v == "}")

    # ---- statements ----
    def compile_file(self, path):
        self.deps.append(os.path.abspath(path))
        with open(path, encoding="utf-8-sig") as f:
            text = f.read()
        base = os.path.dirname(os.path.abspath(path))
        lx = Lexer(text, path)
        lang = 1033
        while True:
            lx.skip_eol()
            kind, v, line = lx.peek()
            if kind == "eof":
                break
            if kind == "directive":
                lx.next()
                self.directive(v, base, path, line)
                continue
            if kind == "ident" and v == "LANGUAGE":
                lx.next()
                primary = self.value(lx)
                if lx.peek()[0] == "punct" and lx.peek()[1] == ",":
                    lx.next()
                    sub = self.value(lx)
                    lang = (sub << 10) | primary
                else:
                    lang = primary
                continue
            if kind == "ident" and v == "STRINGTABLE":
                lx.next()
                while lx.peek()[0] == "ident" and lx.peek()[1] not in ("BEGIN",):  # DISCARDABLE and the like
                    lx.next()
                self.stringtable(lx, lang)
                continue
            keys = ("DIALOG", "DIALOGEX", "BITMAP", "RCDATA", "MENU", "MENUEX", "RTLTWIN", "ICON", "CURSOR")
            second = lx.tokens[lx.i + 1] if lx.i + 1 < len(lx.tokens) else ("eof", None, 0)
            if second[0] == "ident" and second[1] in keys:  # rc order: name, then kind
                rname = self.name(lx)
                keyword = lx.next()[1]
            elif kind == "ident" and v in keys:  # kind first
                keyword = lx.next()[1]
                rname = self.name(lx)
            else:  # name, custom type (a number or a name), file
                rname = self.name(lx)
                keyword = None
                rtype = self.name(lx)
            if keyword in ("DIALOG", "DIALOGEX"):
                self.dialog(lx, rname, lang, keyword == "DIALOGEX")
            elif keyword in ("MENU", "MENUEX"):
                self.menu(lx, rname, lang, keyword == "MENUEX")
            elif keyword == "RTLTWIN":
                source = self.name(lx)
                self.twins.append((rname, source, lang, "%s:%d" % (path, line)))
            elif keyword in ("ICON", "CURSOR"):
                self.icon_resource(lx, rname, lang, base, keyword == "CURSOR")
            elif keyword is not None:
                self.file_resource(lx, RT_BITMAP if keyword == "BITMAP" else RT_RCDATA, rname, lang, base)
            else:
                self.file_resource(lx, rtype, rname, lang, base)

    def directive(self, text, base, where, line):
        m = re.match(r'#\s*define\s+([A-Za-z_]\w*)\s+(.+?)\s*(//.*)?$', text)
        if m:
            value = m.group(2).strip().strip("()").rstrip("uUlL")
            try:
                self.defines[m.group(1)] = int(value, 0)
            except ValueError:
                if value in self.defines:
                    self.defines[m.group(1)] = self.defines[value]
            return
        m = re.match(r'#\s*include\s+"([^"]+)"', text)
        if m:
            header = os.path.join(base, m.group(1))
            self.deps.append(os.path.abspath(header))
            with open(header, encoding="utf-8-sig") as f:
                for hline in f:
                    self.directive(hline.strip(), os.path.dirname(header), header, 0)
            return
        # other preprocessor lines (#pragma, #if ...) are ignored

    def stringtable(self, lx, lang):
        self.expect_begin(lx)
        table = self.strings.setdefault(lang, {})
        order = self.strings.setdefault("_order", [])
        if lang not in order:
            order.append(lang)
        while True:
            lx.skip_eol()
            if self.is_end(lx):
                lx.next()
                return
            sid = self.value(lx)
            if sid > 0xFFFF:
                lx.error("string id above 65535")
            self.comma(lx)
            kind, text, _ = lx.next()
            if kind != "string":
                lx.error("string expected")
            if sid in table:
                lx.error("string %d defined twice" % sid)
            table[sid] = text

    def file_resource(self, lx, rtype, name, lang, base):
        kind, path, _ = lx.next()
        if kind != "string" and kind != "ident":
            lx.error("file name expected")
        full = os.path.join(base, path)
        self.deps.append(os.path.abspath(full))
        with open(full, "rb") as f:
            data = f.read()
        if rtype == RT_BITMAP:
            if data[:2] != b"BM" or len(data) < 14 + 40:
                lx.error("%s is not a BMP file" % path)
            data = data[14:]
        self.entries.append((rtype, name, lang, data))

    MENU_OPTIONS = {"GRAYED": 0x1, "INACTIVE": 0x2, "CHECKED": 0x8, "MENUBARBREAK": 0x20, "MENUBREAK": 0x40,
                    "HELP": 0x4000}

    def menu_items(self, lx, extended):
        """The items of one BEGIN ... END level: (text, id, flags or (type, state), helpid, children)."""
        self.expect_begin(lx)
        items = []
        while True:
            lx.skip_eol()
            if self.is_end(lx):
                lx.next()
                return items
            kind, v, _ = lx.next()
            if kind != "ident" or v not in ("POPUP", "MENUITEM"):
                lx.error("POPUP or MENUITEM expected")
            if v == "MENUITEM" and lx.peek()[:2] == ("ident", "SEPARATOR"):
                lx.next()
                items.append(("", 0, 0x800 if extended else 0, 0, 0, None))
                continue
            tkind, text, _ = lx.next()
            if tkind != "string":
                lx.error("item text expected")
            cid, ftype, state, help_id, options = 0, 0, 0, 0, 0
            if extended:
                values = []
                while self.has_more(lx):
                    values.append(self.value(lx))
                values += [0] * (4 - len(values))
                cid, ftype, state, help_id = values[:4]
            else:
                if v == "MENUITEM":
                    self.comma(lx)
                    cid = self.value(lx)
                while lx.peek()[0] == "punct" and lx.peek()[1] == ",":
                    lx.next()
                    okind, ov, _ = lx.next()
                    if okind != "ident" or ov not in self.MENU_OPTIONS:
                        lx.error("menu option expected")
                    options |= self.MENU_OPTIONS[ov]
            children = self.menu_items(lx, extended) if v == "POPUP" else None
            items.append((text, cid, ftype if extended else options, state, help_id, children))

    def menu(self, lx, name, lang, extended):
        items = self.menu_items(lx, extended)
        out = bytearray()

        def classic(level):
            for i, (text, cid, flags, _state, _help, children) in enumerate(level):
                last = 0x80 if i == len(level) - 1 else 0
                if children is not None:
                    out.extend(struct.pack("<H", flags | 0x10 | last) + utf16(text) + b"\0\0")
                    classic(children)
                else:
                    out.extend(struct.pack("<HH", flags | last, cid & 0xFFFF) + utf16(text) + b"\0\0")

        def ex(level):
            for i, (text, cid, ftype, state, help_id, children) in enumerate(level):
                while len(out) % 4:
                    out.append(0)
                res = (0x80 if i == len(level) - 1 else 0) | (0x01 if children is not None else 0)
                out.extend(struct.pack("<IIIH", ftype, state, cid, res) + utf16(text) + b"\0\0")
                if children is not None:
                    while len(out) % 4:
                        out.append(0)
                    out.extend(struct.pack("<I", help_id))
                    ex(children)

        if extended:
            out += struct.pack("<HHI", 1, 4, 0)
            ex(items)
        else:
            out += struct.pack("<HH", 0, 0)
            classic(items)
        self.entries.append((RT_MENU, name, lang, bytes(out)))

    def resolve_twins(self):
        for name, source, lang, where in self.twins:
            found = [e for e in self.entries if e[0] == RT_DIALOG and e[1] == source and e[2] == lang]
            if not found:
                raise ScriptError("%s: RTLTWIN: no dialog %s" % (where, source))
            data = bytearray(found[0][3])
            extended = data[0:4] == b"\x01\x00\xff\xff"
            at = 8 if extended else 4
            ex_style = struct.unpack_from("<I", data, at)[0] | 0x00400000  # WS_EX_LAYOUTRTL
            struct.pack_into("<I", data, at, ex_style)
            self.entries.append((RT_DIALOG, name, lang, bytes(data)))
        self.twins = []

    def icon_resource(self, lx, name, lang, base, cursor):
        # An .ico or .cur file becomes one RT_ICON (RT_CURSOR) entry per image
        # and the group entry that lists them by id.
        kind, path, _ = lx.next()
        if kind != "string" and kind != "ident":
            lx.error("file name expected")
        full = os.path.join(base, path)
        self.deps.append(os.path.abspath(full))
        with open(full, "rb") as f:
            data = f.read()
        if len(data) < 6:
            lx.error("%s is not an icon file" % path)
        reserved, ftype, count = struct.unpack_from("<HHH", data, 0)
        if reserved != 0 or ftype != (2 if cursor else 1) or count == 0 or len(data) < 6 + 16 * count:
            lx.error("%s is not an %s file" % (path, "cursor" if cursor else "icon"))
        group = struct.pack("<HHH", 0, ftype, count)
        for i in range(count):
            w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
            if offset + size > len(data) or size < 40:
                lx.error("%s: image %d lies outside the file" % (path, i))
            image = data[offset:offset + size]
            self.next_image_id = getattr(self, "next_image_id", 0) + 1
            image_id = self.next_image_id
            if cursor:
                # The hotspot leads a cursor's image; the group gives its
                # size (the height of both masks) and the image's depth.
                hot_x, hot_y = planes, bits
                dib_planes, dib_bits = struct.unpack_from("<HH", image, 12) if image[:4] != b"\x89PNG" else (1, 32)
                self.entries.append((RT_CURSOR, image_id, lang, struct.pack("<HH", hot_x, hot_y) + image))
                group += struct.pack("<HHHHIH", w or 256, (h or 256) * 2, dib_planes, dib_bits, size + 4, image_id)
            else:
                self.entries.append((RT_ICON, image_id, lang, image))
                group += struct.pack("<BBBBHHIH", w, h, colours, 0, planes, bits, size, image_id)
        self.entries.append((RT_GROUP_CURSOR if cursor else RT_GROUP_ICON, name, lang, group))

    def dialog(self, lx, name, lang, extended):
        x = self.value(lx); self.comma(lx)
        y = self.value(lx); self.comma(lx)
        cx = self.value(lx); self.comma(lx)
        cy = self.value(lx)
        help_id = 0
        if self.has_more(lx):
            help_id = self.value(lx)
        style = 0x80000000 | 0x00C00000 | 0x00080000  # WS_POPUP | WS_CAPTION | WS_SYSMENU, as rc
        ex_style = 0
        caption = ""
        font = None
        style_given = False
        while True:
            lx.skip_eol()
            kind, v, _ = lx.peek()
            if kind == "ident" and v == "STYLE":
                lx.next()
                style = self.value(lx)
                style_given = True
            elif kind == "ident" and v == "EXSTYLE":
                lx.next()
                ex_style = self.value(lx)
            elif kind == "ident" and v == "CAPTION":
                lx.next()
                caption = lx.next()[1]
            elif kind == "ident" and v == "FONT":
                lx.next()
                size = self.value(lx)
                self.comma(lx)
                face = lx.next()[1]
                weight, italic, charset = 0, 0, 1
                if self.has_more(lx):
                    weight = self.value(lx)
                    if self.has_more(lx):
                        italic = self.value(lx)
                        if self.has_more(lx):
                            charset = self.value(lx)
                font = (size, face, weight, italic, charset)
            else:
                break
        if font is not None:
            style |= 0x40  # DS_SETFONT
        if caption and not style_given:
            style |= 0x00C00000
        self.expect_begin(lx)
        controls = []
        while True:
            lx.skip_eol()
            if self.is_end(lx):
                lx.next()
                break
            controls.append(self.control(lx))
        out = bytearray()
        if extended:
            out += struct.pack("<HHIII", 1, 0xFFFF, help_id, ex_style, style)
            out += struct.pack("<Hhhhh", len(controls), x, y, cx, cy)
        else:
            out += struct.pack("<IIH", style, ex_style, len(controls))
            out += struct.pack("<hhhh", x, y, cx, cy)
        out += b"\0\0"  # no menu
        out += b"\0\0"  # the standard dialog class
        out += utf16(caption) + b"\0\0"
        if font is not None:
            size, face, weight, italic, charset = font
            if extended:
                out += struct.pack("<HHBB", size, weight, italic, charset)
            else:
                out += struct.pack("<H", size)
            out += utf16(face) + b"\0\0"
        for c in controls:
            while len(out) % 4:
                out += b"\0"
            text, cid, cls, cstyle, ex, cx_, cy_, cw, ch, chelp = c
            if extended:
                out += struct.pack("<III", chelp, ex, cstyle)
                out += struct.pack("<hhhhI", cx_, cy_, cw, ch, cid)
            else:
                out += struct.pack("<II", cstyle, ex)
                out += struct.pack("<hhhhH", cx_, cy_, cw, ch, cid & 0xFFFF)
            atom = CLASS_ATOMS.get(cls.lower())
            if atom is not None:
                out += struct.pack("<HH", 0xFFFF, atom)
            else:
                out += utf16(cls) + b"\0\0"
            if isinstance(text, int):
                out += struct.pack("<HH", 0xFFFF, text)
            else:
                out += utf16(text) + b"\0\0"
            out += b"\0\0"  # no creation data
        self.entries.append((RT_DIALOG, name, lang, bytes(out)))

    def control(self, lx):
        kind, keyword, _ = lx.next()
        if kind != "ident":
            lx.error("control statement expected")
        help_id = 0
        ex_style = 0
        if keyword == "CONTROL":
            text = self.control_text(lx)
            self.comma(lx)
            cid = self.value(lx); self.comma(lx)
            cls = lx.next()[1]; self.comma(lx)
            style = WS_CHILD_VISIBLE | self.value(lx); self.comma(lx)
            x = self.value(lx); self.comma(lx)
            y = self.value(lx); self.comma(lx)
            cx = self.value(lx); self.comma(lx)
            cy = self.value(lx)
            if self.has_more(lx):
                ex_style = self.value(lx)
                if self.has_more(lx):
                    help_id = self.value(lx)
            return (text, cid, cls, style & 0xFFFFFFFF, ex_style, x, y, cx, cy, help_id)
        if keyword not in CONTROL_KINDS:
            lx.error("unknown control %s" % keyword)
        cls, style, has_text = CONTROL_KINDS[keyword]
        text = ""
        if has_text:
            text = self.control_text(lx)
            self.comma(lx)
        cid = self.value(lx); self.comma(lx)
        x = self.value(lx); self.comma(lx)
        y = self.value(lx); self.comma(lx)
        cx = self.value(lx); self.comma(lx)
        cy = self.value(lx)
        if self.has_more(lx):
            style = self.style_change(lx, style)
            if self.has_more(lx):
                ex_style = self.value(lx)
        return (text, cid, cls, style & 0xFFFFFFFF, ex_style, x, y, cx, cy, help_id)

    def style_change(self, lx, style):
        # "NOT X | Y": NOT clears bits of the default, the rest are added.
        while True:
            kind, v, _ = lx.peek()
            if kind == "ident" and v.upper() == "NOT":
                lx.next()
                style &= ~self.single(lx)
            else:
                style |= self.single(lx)
            kind, v, _ = lx.peek()
            if kind == "punct" and v == "|":
                lx.next()
                continue
            return style

    def single(self, lx):
        kind, v, _ = lx.next()
        if kind == "number":
            return v
        if kind == "ident" and (v in self.defines or v in STYLE_NAMES):
            return self.defines.get(v, STYLE_NAMES.get(v))
        lx.error("style expected, got %r" % (v,))

    def control_text(self, lx):
        kind, v, _ = lx.peek()
        if kind == "string":
            lx.next()
            return v
        return self.value(lx)  # an ordinal (icon or bitmap id)

    # ---- output ----
    def string_blocks(self):
        order = self.strings.get("_order", [])
        for lang in order:
            table = self.strings[lang]
            blocks = {}
            for sid, text in table.items():
                blocks.setdefault(sid // 16 + 1, {})[sid % 16] = text
            for block in sorted(blocks):
                data = bytearray()
                for i in range(16):
                    s = utf16(blocks[block].get(i, ""))
                    data += struct.pack("<H", len(s) // 2) + s
                self.entries.append((RT_STRING, block, lang, bytes(data)))

    def blob(self):
        self.resolve_twins()
        self.string_blocks()
        seen = set()
        for t, n, l, _ in self.entries:
            key = (t, n, l)
            if key in seen:
                raise ScriptError("resource %r/%r language %d defined twice" % (t, n, l))
            seen.add(key)
        header_size = 16 + 20 * len(self.entries)
        pool = bytearray()
        names = {}

        def align(b):
            while (header_size + len(b)) % 4:
                b += b"\0"

        def key(v):
            if isinstance(v, int):
                return v
            if v not in names:
                align(pool)
                names[v] = header_size + len(pool)
                pool.extend(utf16(v) + b"\0\0")
            return 0x80000000 | names[v]

        rows = []
        for t, n, l, data in self.entries:
            tk, nk = key(t), key(n)
            align(pool)
            offset = header_size + len(pool)
            pool.extend(data)
            rows.append(struct.pack("<IIHHII", tk, nk, l, 0, offset, len(data)))
        return b"TOVRSRC1" + struct.pack("<II", len(self.entries), 0) + b"".join(rows) + bytes(pool)


def emit(blob, out, sources):
    lines = ["// Generated by tools/rescomp from %s; do not edit." % ", ".join(os.path.basename(s) for s in sources),
             "#include <cstdint>",
             'extern "C" __attribute__((visibility("default"), aligned(8))) const unsigned char TovResourceBlob[%d] = {'
             % max(len(blob), 1)]
    for i in range(0, len(blob), 24):
        lines.append("  " + ",".join("0x%02x" % b for b in blob[i:i + 24]) + ",")
    lines.append("};")
    lines.append('extern "C" __attribute__((visibility("default"))) const uint32_t TovResourceBlobSize = %d;' % len(blob))
    text = "\n".join(lines) + "\n"
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, out)


def main(argv):
    out = None
    depfile = None
    sources = []
    i = 0
    while i < len(argv):
        if argv[i] == "-o":
            out = argv[i + 1]
            i += 2
        elif argv[i] == "--depfile":
            depfile = argv[i + 1]
            i += 2
        else:
            sources.append(argv[i])
            i += 1
    if not out or not sources:
        sys.stderr.write(__doc__)
        return 2
    c = Compiler()
    try:
        for s in sources:
            c.compile_file(s)
        blob = c.blob()
    except (ScriptError, OSError) as e:
        sys.stderr.write("rescomp: %s\n" % e)
        return 1
    emit(blob, out, sources)
    if depfile:
        with open(depfile, "w") as f:
            f.write("%s: %s\n" % (out, " ".join(d.replace(" ", "\\ ") for d in c.deps)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
