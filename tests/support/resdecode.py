#!/usr/bin/env python3
"""An independent decoder of the resources of a PE file, for the tests.

It shares no code with the program under test: it walks the resource
directory itself (data directory entry 2, RVAs mapped through the section
table; PE32 and PE32+) and decodes the kinds that hold texts from their
documented layouts.

Usage:
  resdecode.py [decode] FILE [--code-page N]
      JSON list of every resource: type, name (number or string), language,
      and the decoded form of string tables (6), dialogs (5), menus (4),
      version information (16) and dialog init data (240); other types give
      their size and SHA-256.
  resdecode.py flat FILE [--code-page N]
      The same content, one leaf per line: TYPE/NAME/LANGUAGE/PATH = VALUE,
      VALUE in JSON (paths use indexes for lists).
  resdecode.py texts FILE [--code-page N]
      The texts a translator sees, per resource (kind, name) without the
      language: string table entries, dialog captions and control titles,
      menu item texts, version string values, dialog init data items.
  resdecode.py same-texts SOURCE TARGET [--target-language L [--source-language S]]
                         [--code-page N]
      Exit 0 when every handled resource of SOURCE has the same decoded
      content in TARGET, 1 with the differences printed otherwise, 2 on a
      file that cannot be read.

Rules of same-texts:
  * A resource is matched by (type, name).  With --target-language L the
    TARGET must hold each such resource exactly once, under language L, and
    under no other language; every SOURCE instance of it is compared with
    that one.  Without it, TARGET must hold the resource under exactly the
    languages SOURCE does, and instances are compared language by language.
    With --source-language S as well, only the SOURCE instances under S or
    the neutral language 0 go to L; those of every other language must stand
    in TARGET under their own language, unchanged.
  * Dialogs: a standard dialog (DLGTEMPLATE) may come back extended
    (DLGTEMPLATEEX).  Then only their common fields are compared (styles,
    geometry, menu, class, caption, font size and face, and each control's
    id, class, title, styles, geometry, extra data); the extended-only fields
    must hold the values a conversion gives: help ids 0, font weight 0 or
    400, italic 0, charset 0 or 1.  Two dialogs of the same form are
    compared field by field.
  * Dialog init data: the records' control ids, messages and texts (each
    decoded in its own resource's code page), not their bytes, so that a
    text written in another ANSI code page still compares equal.
  * Version information: fixed file info and the string keys and values, in
    order.  The string tables' keys and the Translation values name the
    language and code page, so they are compared only without
    --target-language.
  * String tables and menus: every decoded field.

Code pages for dialog init data: --code-page N for the whole file, else the
ANSI code page of the resource's language (a small table; neutral -> 1252).
"""

import codecs
import hashlib
import json
import struct
import sys

RT_MENU, RT_DIALOG, RT_STRING, RT_VERSION, RT_DLGINIT = 4, 5, 6, 16, 240
HANDLED = {RT_MENU: "menu", RT_DIALOG: "dialog", RT_STRING: "string",
           RT_VERSION: "version", RT_DLGINIT: "dlginit"}


class FormatError(Exception):
    pass


# --- Reading helpers ------------------------------------------------------

class Reader:
    """Little-endian reads from a bytes object with a position."""

    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def need(self, n):
        if self.pos + n > len(self.data):
            raise FormatError("truncated at offset %d (need %d bytes)" % (self.pos, n))

    def _unpack(self, fmt, size):
        self.need(size)
        v = struct.unpack_from(fmt, self.data, self.pos)[0]
        self.pos += size
        return v

    def u8(self):
        return self._unpack("<B", 1)

    def u16(self):
        return self._unpack("<H", 2)

    def i16(self):
        return self._unpack("<h", 2)

    def u32(self):
        return self._unpack("<I", 4)

    def take(self, n):
        self.need(n)
        v = self.data[self.pos:self.pos + n]
        self.pos += n
        return v

    def align(self, n):
        self.pos = (self.pos + n - 1) // n * n

    def sz(self):
        """A zero-terminated UTF-16LE string."""
        units = []
        while True:
            u = self.u16()
            if u == 0:
                break
            units.append(u)
        return struct.pack("<%dH" % len(units), *units).decode("utf-16-le", "surrogatepass")

    def sz_or_ord(self):
        """0x0000 -> None, 0xFFFF n -> the number n, else a string."""
        first = self.u16()
        if first == 0:
            return None
        if first == 0xFFFF:
            return self.u16()
        self.pos -= 2
        return self.sz()


# --- The PE file and its resource directory -------------------------------

class Image:
    def __init__(self, data):
        self.data = data
        r = Reader(data)
        r.need(64)
        if data[:2] != b"MZ":
            raise FormatError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise FormatError("no PE signature")
        coff = pe + 4
        sections, opt_size = struct.unpack_from("<H", data, coff + 2)[0], struct.unpack_from("<H", data, coff + 16)[0]
        opt = coff + 20
        magic = struct.unpack_from("<H", data, opt)[0]
        if magic == 0x10B:
            count_at, dirs_at = opt + 92, opt + 96
        elif magic == 0x20B:
            count_at, dirs_at = opt + 108, opt + 112
        else:
            raise FormatError("unknown optional header magic 0x%x" % magic)
        dir_count = struct.unpack_from("<I", data, count_at)[0]
        if dir_count > 2:
            self.rsrc_rva, self.rsrc_size = struct.unpack_from("<II", data, dirs_at + 2 * 8)
        else:
            self.rsrc_rva, self.rsrc_size = 0, 0
        self.sections = []
        table = opt + opt_size
        for i in range(sections):
            at = table + 40 * i
            vsize, va, raw_size, raw_ptr = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((va, max(vsize, raw_size), raw_ptr, raw_size))

    def read_rva(self, rva, size):
        """`size` bytes at `rva`; bytes past a section's raw data read as zero."""
        for va, span, raw_ptr, raw_size in self.sections:
            if va <= rva and rva + size <= va + span:
                start = rva - va
                avail = max(0, min(size, raw_size - start))
                chunk = self.data[raw_ptr + start:raw_ptr + start + avail]
                if len(chunk) < avail:
                    raise FormatError("RVA 0x%x runs past the end of the file" % rva)
                return chunk + b"\0" * (size - avail)
        raise FormatError("RVA 0x%x (+%d) lies in no section" % (rva, size))

    def resources(self):
        """[(type, name, language, data, code_page)]; names are int or str."""
        if self.rsrc_rva == 0:
            return []
        root = self.read_rva(self.rsrc_rva, self.rsrc_size)
        out = []

        def name_of(field):
            if field & 0x80000000:
                r = Reader(root, field & 0x7FFFFFFF)
                n = r.u16()
                return r.take(2 * n).decode("utf-16-le", "surrogatepass")
            return field

        def entries(offset):
            r = Reader(root, offset + 12)
            count = r.u16() + r.u16()
            for _ in range(count):
                name, target = r.u32(), r.u32()
                yield name_of(name), target

        def walk(offset, path, depth):
            if depth > 3:
                raise FormatError("resource directory deeper than three levels")
            for name, target in entries(offset):
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + [name], depth + 1)
                elif len(path) == 2:
                    rva, size, code_page = struct.unpack_from("<III", root, target)
                    out.append((path[0], path[1], name, self.read_rva(rva, size), code_page))
                else:
                    raise FormatError("data entry at level %d" % (len(path) + 1))

        walk(0, [], 1)
        return out


# --- Code pages -----------------------------------------------------------

_PRIMARY_CODE_PAGE = {
    # Central European
    0x05: 1250, 0x0E: 1250, 0x15: 1250, 0x18: 1250, 0x1B: 1250, 0x1C: 1250, 0x24: 1250,
    # Cyrillic
    0x02: 1251, 0x19: 1251, 0x22: 1251, 0x23: 1251, 0x28: 1251, 0x2F: 1251, 0x3F: 1251,
    0x40: 1251, 0x44: 1251, 0x50: 1251, 0x6D: 1251, 0x85: 1251,
    0x08: 1253,                      # Greek
    0x1F: 1254,                      # Turkish
    0x0D: 1255, 0x3D: 1255,          # Hebrew, Yiddish
    0x01: 1256, 0x20: 1256, 0x29: 1256, 0x8C: 1256,  # Arabic, Urdu, Persian, Dari
    0x25: 1257, 0x26: 1257, 0x27: 1257,              # Estonian, Latvian, Lithuanian
    0x2A: 1258,                      # Vietnamese
    0x1E: 874,                       # Thai
    0x11: 932,                       # Japanese
    0x12: 949,                       # Korean
}
_LANGUAGE_CODE_PAGE = {
    # Chinese: simplified (PRC, Singapore, neutral) and traditional.
    0x0004: 936, 0x0804: 936, 0x1004: 936, 0x0404: 950, 0x0C04: 950, 0x1404: 950, 0x7C04: 950,
    # Serbo-Croatian family (primary 0x1A): Cyrillic sublanguages use 1251.
    0x0C1A: 1251, 0x1C1A: 1251, 0x201A: 1251, 0x281A: 1251, 0x301A: 1251,
    # Azerbaijani and Uzbek: Latin 1254, Cyrillic 1251.
    0x042C: 1254, 0x082C: 1251, 0x0443: 1254, 0x0843: 1251,
}


def code_page_of(language):
    if language in _LANGUAGE_CODE_PAGE:
        return _LANGUAGE_CODE_PAGE[language]
    primary = language & 0x3FF
    if primary == 0x1A:
        return 1250
    if primary == 0x04:
        return 936
    return _PRIMARY_CODE_PAGE.get(primary, 1252)


# --- Decoders -------------------------------------------------------------

def decode_strings(data, name):
    r = Reader(data)
    base = (name - 1) * 16 if isinstance(name, int) else 0
    strings = []
    for i in range(16):
        n = r.u16() if r.pos < len(data) else 0
        strings.append({"id": base + i, "text": r.take(2 * n).decode("utf-16-le", "surrogatepass")})
    return {"strings": strings}


DS_SETFONT, DS_SHELLFONT = 0x40, 0x48


def decode_dialog(data):
    r = Reader(data)
    d = {}
    if len(data) >= 4 and struct.unpack_from("<HH", data, 0) == (1, 0xFFFF):
        r.pos = 4
        d["form"] = "extended"
        d["helpid"] = r.u32()
        d["exstyle"] = r.u32()
        d["style"] = r.u32()
    else:
        d["form"] = "standard"
        d["style"] = r.u32()
        d["exstyle"] = r.u32()
    count = r.u16()
    d["x"], d["y"], d["cx"], d["cy"] = r.i16(), r.i16(), r.i16(), r.i16()
    d["menu"] = r.sz_or_ord()
    d["class"] = r.sz_or_ord()
    d["caption"] = r.sz()
    extended = d["form"] == "extended"
    if d["style"] & DS_SETFONT:  # DS_SHELLFONT includes DS_SETFONT
        font = {"size": r.u16()}
        if extended:
            font["weight"] = r.u16()
            font["italic"] = r.u8()
            font["charset"] = r.u8()
        font["face"] = r.sz()
        d["font"] = font
    else:
        d["font"] = None
    controls = []
    for _ in range(count):
        r.align(4)
        c = {}
        if extended:
            c["helpid"] = r.u32()
            c["exstyle"] = r.u32()
            c["style"] = r.u32()
        else:
            c["style"] = r.u32()
            c["exstyle"] = r.u32()
        c["x"], c["y"], c["cx"], c["cy"] = r.i16(), r.i16(), r.i16(), r.i16()
        c["id"] = r.u32() if extended else r.u16()
        c["class"] = r.sz_or_ord()
        c["title"] = r.sz_or_ord()
        if c["title"] is None:
            c["title"] = ""
        # The creation data follows on a WORD boundary, which the position
        # already is.  Its count word counts the bytes after it in the
        # extended form, and itself as well in the standard form.
        extra = r.u16()
        if not extended:
            extra = max(0, extra - 2)
        c["extra"] = r.take(extra).hex() if extra else ""
        controls.append(c)
    d["controls"] = controls
    return d


MF_POPUP, MF_END = 0x10, 0x80


def decode_menu(data):
    r = Reader(data)
    version, header = r.u16(), r.u16()
    if version == 0:
        r.pos += header

        def items():
            level = []
            while True:
                flags = r.u16()
                item = {"flags": flags}
                if not flags & MF_POPUP:
                    item["id"] = r.u16()
                item["text"] = r.sz()
                if flags & MF_POPUP:
                    item["items"] = items()
                level.append(item)
                if flags & MF_END:
                    return level

        return {"form": "standard", "items": items() if r.pos < len(data) else []}
    if version == 1:
        helpid_at = r.pos
        r.pos = helpid_at + header
        menu_help = struct.unpack_from("<I", data, helpid_at)[0] if header >= 4 else 0

        def items_ex():
            level = []
            while True:
                r.align(4)
                item = {"type": r.u32(), "state": r.u32(), "id": r.u32()}
                flags = r.u16()
                item["flags"] = flags
                item["text"] = r.sz()
                if flags & 0x01:
                    r.align(4)
                    item["helpid"] = r.u32()
                    item["items"] = items_ex()
                level.append(item)
                if flags & 0x80:
                    return level

        return {"form": "extended", "helpid": menu_help, "items": items_ex() if r.pos < len(data) else []}
    raise FormatError("menu template version %d" % version)


def _version_block(data, pos, end):
    """One version block at `pos`: (key, wType, value bytes, children, next)."""
    r = Reader(data, pos)
    length, value_length, kind = r.u16(), r.u16(), r.u16()
    if length == 0:
        raise FormatError("empty version block at %d" % pos)
    block_end = min(pos + length, end)
    key = r.sz()
    r.align(4)
    value_at = r.pos
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[value_at:min(value_at + value_bytes, block_end)]
    child = (value_at + value_bytes + 3) // 4 * 4
    children = []
    while child + 6 <= block_end:
        children.append(_version_block(data, child, block_end))
        child = (children[-1][4] + 3) // 4 * 4
    return key, kind, value, children, pos + length


def _utf16_text(raw):
    text = raw.decode("utf-16-le", "surrogatepass")
    end = text.find("\0")
    return text if end < 0 else text[:end]


FIXED_FIELDS = ["signature", "struc_version", "file_version_ms", "file_version_ls",
                "product_version_ms", "product_version_ls", "file_flags_mask", "file_flags",
                "file_os", "file_type", "file_subtype", "file_date_ms", "file_date_ls"]


def decode_version(data):
    key, _, value, children, _ = _version_block(data, 0, len(data))
    out = {"key": key, "fixed": None, "string_tables": [], "translations": []}
    if len(value) >= 52:
        out["fixed"] = dict(zip(FIXED_FIELDS, struct.unpack_from("<13I", value, 0)))
    for ckey, _, _, grand, _ in children:
        if ckey == "StringFileInfo":
            for tkey, _, _, strings, _ in grand:
                out["string_tables"].append({
                    "key": tkey,
                    "strings": [{"key": skey, "value": _utf16_text(sval)} for skey, _, sval, _, _ in strings],
                })
        elif ckey == "VarFileInfo":
            for vkey, _, vval, _, _ in grand:
                if vkey == "Translation":
                    for i in range(0, len(vval) - 3, 4):
                        lang, cp = struct.unpack_from("<HH", vval, i)
                        out["translations"].append([lang, cp])
    return out


def decode_dlginit(data, code_page):
    r = Reader(data)
    records = []
    codec = "cp%d" % code_page
    while r.pos + 2 <= len(data):
        control = r.u16()
        if control == 0:
            break
        message = r.u16()
        length = r.u32()
        raw = r.take(length)
        text = raw.split(b"\0", 1)[0].decode(codec, "replace")
        records.append({"id": control, "message": message, "length": length,
                        "data": raw.hex(), "text": text})
    return {"code_page": code_page, "records": records}


def decode_file(path, code_page=None):
    with open(path, "rb") as f:
        image = Image(f.read())
    out = []
    for type_, name, language, data, _ in image.resources():
        res = {"type": type_, "name": name, "language": language}
        try:
            if type_ == RT_STRING:
                res.update(decode_strings(data, name))
            elif type_ == RT_DIALOG:
                res.update(decode_dialog(data))
            elif type_ == RT_MENU:
                res.update(decode_menu(data))
            elif type_ == RT_VERSION:
                res.update(decode_version(data))
            elif type_ == RT_DLGINIT:
                res.update(decode_dlginit(data, code_page or code_page_of(language)))
            else:
                res["size"] = len(data)
                res["sha256"] = hashlib.sha256(data).hexdigest()
        except (FormatError, struct.error, LookupError) as e:
            res["error"] = str(e)
            res["size"] = len(data)
            res["sha256"] = hashlib.sha256(data).hexdigest()
        out.append(res)
    return out


# --- Texts and comparison -------------------------------------------------

def _menu_texts(items):
    for item in items:
        if item["text"]:
            yield item["text"]
        yield from _menu_texts(item.get("items", []))


def texts_of(res):
    t = res["type"]
    if "error" in res:
        return []
    if t == RT_STRING:
        return [s["text"] for s in res["strings"] if s["text"]]
    if t == RT_DIALOG:
        out = [res["caption"]] if res["caption"] else []
        return out + [c["title"] for c in res["controls"] if isinstance(c["title"], str) and c["title"]]
    if t == RT_MENU:
        return list(_menu_texts(res["items"]))
    if t == RT_VERSION:
        return [s["value"] for table in res["string_tables"] for s in table["strings"]]
    if t == RT_DLGINIT:
        return [rec["text"] for rec in res["records"]]
    return []


def _id_key(value):
    # Numbers before names, as in a resource directory.
    return (isinstance(value, str), value if isinstance(value, str) else "%010d" % value)


def _sort_key(res):
    return (_id_key(res["type"]), _id_key(res["name"]))


def texts_document(resources):
    out = []
    for res in sorted(resources, key=_sort_key):
        if res["type"] in HANDLED:
            out.append({"kind": HANDLED[res["type"]], "name": res["name"], "texts": texts_of(res)})
    return out


def _dialog_common(res, other_form):
    """The fields of a dialog compared with a dialog of `other_form`."""
    d = {k: v for k, v in res.items() if k not in ("type", "name", "language")}
    problems = []
    if d["form"] == "extended" and other_form == "standard":
        if d.get("helpid", 0) != 0:
            problems.append(("helpid", d["helpid"], "0 (the standard form has none)"))
        font = d.get("font")
        if font:
            if font.get("weight") not in (0, 400):
                problems.append(("font.weight", font["weight"], "0 or 400"))
            if font.get("italic") != 0:
                problems.append(("font.italic", font["italic"], "0"))
            if font.get("charset") not in (0, 1):
                problems.append(("font.charset", font["charset"], "0 or 1"))
            d["font"] = {"size": font["size"], "face": font["face"]}
        controls = []
        for i, c in enumerate(d["controls"]):
            if c.get("helpid", 0) != 0:
                problems.append(("controls[%d].helpid" % i, c["helpid"], "0"))
            controls.append({k: v for k, v in c.items() if k != "helpid"})
        d["controls"] = controls
        d.pop("helpid", None)
    if d["form"] != other_form:
        d.pop("form")
    return d, problems


def comparable(res, other, with_language):
    """Both resources reduced to the fields same-texts compares."""
    t = res["type"]
    a = {k: v for k, v in res.items() if k not in ("type", "name", "language")}
    b = {k: v for k, v in other.items() if k not in ("type", "name", "language")}
    problems = []
    if t == RT_DIALOG and "error" not in a and "error" not in b:
        a, pa = _dialog_common(res, other["form"])
        b, pb = _dialog_common(other, res["form"])
        problems = [("source " + f, v, w) for f, v, w in pa] + [("target " + f, v, w) for f, v, w in pb]
    elif t == RT_DLGINIT:
        for x in (a, b):
            x.pop("code_page", None)
            x["records"] = [{"id": r["id"], "message": r["message"], "text": r["text"]}
                            for r in x.get("records", [])]
    elif t == RT_VERSION and not with_language:
        pass
    elif t == RT_VERSION:
        for x in (a, b):
            x.pop("translations", None)
            x["string_tables"] = [t_["strings"] for t_ in x.get("string_tables", [])]
    return a, b, problems


def differences(a, b, path=""):
    if isinstance(a, dict) and isinstance(b, dict):
        for k in list(a) + [k for k in b if k not in a]:
            sub = "%s.%s" % (path, k) if path else k
            if k not in a or k not in b:
                yield sub, a.get(k, "<absent>"), b.get(k, "<absent>")
            else:
                yield from differences(a[k], b[k], sub)
    elif isinstance(a, list) and isinstance(b, list):
        for i in range(max(len(a), len(b))):
            sub = "%s[%d]" % (path, i)
            if i >= len(a) or i >= len(b):
                yield sub, a[i] if i < len(a) else "<absent>", b[i] if i < len(b) else "<absent>"
            else:
                yield from differences(a[i], b[i], sub)
    elif a != b or type(a) is not type(b):
        yield path, a, b


def _label(res):
    return "%s %s (language %d)" % (HANDLED.get(res["type"], res["type"]), json.dumps(res["name"]), res["language"])


def same_texts(source, target, language, source_language=None):
    """The list of difference lines (empty when the files agree)."""
    by_key = {}
    for res in target:
        if res["type"] in HANDLED:
            by_key.setdefault((res["type"], res["name"]), []).append(res)
    lines = []
    source_keys = {}
    for res in source:
        if res["type"] in HANDLED:
            source_keys.setdefault((res["type"], res["name"]), []).append(res)
    for key, sources in sorted(source_keys.items(), key=lambda kv: _sort_key(kv[1][0])):
        found = by_key.get(key, [])
        label = "%s %s" % (HANDLED[key[0]], json.dumps(key[1]))
        pairs = []
        # With --source-language, the instances of the other languages stay
        # as they were, each under its own language.
        kept = []
        if language is not None and source_language is not None:
            kept = [r for r in sources if r["language"] not in (source_language, 0)]
            sources = [r for r in sources if r["language"] in (source_language, 0)]
            for k in kept:
                match = [r for r in found if r["language"] == k["language"]]
                if len(match) != 1:
                    lines.append("%s: languages: the kept language %d is held %d times"
                                 % (label, k["language"], len(match)))
                else:
                    pairs.append((k, match[0]))
        if language is not None and sources:
            wanted = [r for r in found if r["language"] == language]
            kept_languages = set(r["language"] for r in kept)
            others = sorted(r["language"] for r in found
                            if r["language"] != language and r["language"] not in kept_languages)
            if len(wanted) != 1:
                lines.append("%s: languages: source has it, target holds it %d times under language %d"
                             % (label, len(wanted), language))
            if others:
                lines.append("%s: languages: target also holds it under %s" % (label, others))
            if len(wanted) == 1:
                pairs += [(s, wanted[0]) for s in sources]
        elif language is None:
            src_langs = sorted(r["language"] for r in sources)
            tgt_langs = sorted(r["language"] for r in found)
            if src_langs != tgt_langs:
                lines.append("%s: languages: %s != %s" % (label, src_langs, tgt_langs))
            for s in sources:
                match = [r for r in found if r["language"] == s["language"]]
                if len(match) == 1:
                    pairs.append((s, match[0]))
        for s, t in pairs:
            a, b, problems = comparable(s, t, language is None or s in kept)
            where = "%s -> %s" % (_label(s), _label(t))
            for field, value, expected in problems:
                lines.append("%s: %s: %s, expected %s" % (where, field, json.dumps(value, ensure_ascii=False), expected))
            for field, va, vb in differences(a, b):
                lines.append("%s: %s: %s != %s" % (where, field, json.dumps(va, ensure_ascii=False),
                                                   json.dumps(vb, ensure_ascii=False)))
    return lines


def flat_lines(resources):
    def leaves(value, path):
        if isinstance(value, dict):
            for k, v in value.items():
                yield from leaves(v, path + [str(k)])
        elif isinstance(value, list) and not (len(value) == 2 and all(isinstance(x, int) for x in value)):
            for i, v in enumerate(value):
                yield from leaves(v, path + [str(i)])
        else:
            yield "/".join(path), value

    for res in resources:
        prefix = [str(res["type"]), str(res["name"]), str(res["language"])]
        body = {k: v for k, v in res.items() if k not in ("type", "name", "language")}
        for path, value in leaves(body, prefix):
            yield "%s = %s" % (path, json.dumps(value, ensure_ascii=False))


# --- Command line ---------------------------------------------------------

def _parse_number(text):
    return int(text, 0)


def main(argv):
    args = list(argv)
    options = {}
    positional = []
    i = 0
    while i < len(args):
        if args[i] in ("--code-page", "--target-language", "--source-language"):
            if i + 1 >= len(args):
                raise SystemExit("resdecode: %s needs a value" % args[i])
            options[args[i]] = _parse_number(args[i + 1])
            i += 2
        elif args[i] in ("-h", "--help"):
            print(__doc__)
            return 0
        else:
            positional.append(args[i])
            i += 1
    if not positional:
        sys.stderr.write(__doc__)
        return 2
    mode = positional[0] if positional[0] in ("decode", "flat", "texts", "same-texts") else "decode"
    files = positional[1:] if mode == positional[0] else positional
    want = 2 if mode == "same-texts" else 1
    if len(files) != want:
        sys.stderr.write("resdecode: %s takes %d file(s)\n" % (mode, want))
        return 2
    code_page = options.get("--code-page")
    try:
        decoded = [decode_file(f, code_page) for f in files]
    except (OSError, FormatError, struct.error) as e:
        sys.stderr.write("resdecode: %s\n" % e)
        return 2
    if mode == "decode":
        json.dump(decoded[0], sys.stdout, ensure_ascii=False, indent=1)
        print()
    elif mode == "flat":
        for line in flat_lines(decoded[0]):
            print(line)
    elif mode == "texts":
        json.dump(texts_document(decoded[0]), sys.stdout, ensure_ascii=False, indent=1)
        print()
    else:
        lines = same_texts(decoded[0], decoded[1], options.get("--target-language"),
                           options.get("--source-language"))
        for line in lines:
            print(line)
        return 1 if lines else 0
    return 0


def _escape_surrogates(error):
    # A lone surrogate (a string cut between the halves of a pair) only ever
    # stands inside a JSON string, where the \uXXXX escape keeps it exact.
    return "".join("\\u%04x" % ord(c) for c in error.object[error.start:error.end]), error.end


if __name__ == "__main__":
    codecs.register_error("resdecode-json", _escape_surrogates)
    sys.stdout.reconfigure(encoding="utf-8", errors="resdecode-json")
    try:
        status = main(sys.argv[1:])
        sys.stdout.flush()
    except BrokenPipeError:
        # A reader that stops early (| head) is no failure of the decoder.
        sys.stderr.close()
        status = 0
    sys.exit(status)
