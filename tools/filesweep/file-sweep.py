#!/usr/bin/env python3
"""Puts hostile files of at most 64 kB in place of each file the game reads from its program folder
and measures what the first main-menu frame then costs, against the shipped files.

It starts the menu probe (bench_menu_probe, which ends once the main menu's first frame is
presented) in copies of the program folder: once under strace, to learn which files of the folder
are opened up to that frame (Lua scripts, the program's own code, are left as they are), and then
once for each hostile replacement of each such file. Each run's processor time (user and system,
the probe and every process it waited for) and peak resident memory are taken from wait4, and set
against the shipped folder's runs of the same worker taken every few cases, so that a loaded machine
moves both alike. A case is flagged when it costs more than the limits (2 s of processor time,
300 MB), crashes, is stopped (processor time, memory or the wall's clock past the kill limits), or
never reaches the menu; the log lines it adds to the shipped run's log are kept beside it.

    tools/filesweep/file-sweep.py [--program build/release/bin] [--jobs 3] [--only REGEX] ...

Results go to WORK/results.tsv (every case, as it ends), the flagged ones to --findings as they
come, and the worst cases are printed at the end. See docs/testing.md ("Hostile files in the
program folder").
"""
import argparse
import os
import random
import re
import resource
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import threading
import time
import zlib
from concurrent.futures import ThreadPoolExecutor

LIMIT = 64 * 1024

# ----------------------------------------------------------------------------------------------
# Finding the files


def discover(program, work, probe_name, extra_args, env_base):
    """Runs the probe once under strace in a copy of the program folder; returns the folder's
    files it opened (paths relative to the folder), in the order first opened."""
    copy = os.path.join(work, "discover")
    make_copy(program, copy)
    home = os.path.join(work, "discover-home")
    trace = os.path.join(work, "discover.strace")
    make_home(home)
    probe = os.path.join(copy, probe_name)
    command = ["strace", "-f", "-qq", "-e", "trace=open,openat", "-e", "status=successful", "-o", trace,
               probe, "--multiple"] + extra_args
    subprocess.run(command, cwd=copy, env=probe_env(env_base, home), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600)
    real_copy = os.path.realpath(copy)
    seen = []
    pattern = re.compile(r'open(?:at)?\((?:[^,]+, )?"((?:[^"\\]|\\.)*)"')
    with open(trace, errors="replace") as lines:
        for line in lines:
            match = pattern.search(line)
            if not match:
                continue
            path = match.group(1).encode().decode("unicode_escape")
            full = os.path.realpath(os.path.join(copy, path))
            if not full.startswith(real_copy + os.sep) or not os.path.isfile(full):
                continue
            relative = os.path.relpath(full, real_copy)
            if relative.endswith(".lua") or os.access(full, os.X_OK) or relative in seen:
                continue
            seen.append(relative)
    return seen


# ----------------------------------------------------------------------------------------------
# Running the probe


def make_copy(program, copy):
    shutil.rmtree(copy, ignore_errors=True)
    os.makedirs(copy)
    subprocess.run(["cp", "-rL", os.path.join(program, "."), copy], check=True)


def make_home(home):
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(os.path.join(home, "data"))
    os.makedirs(os.path.join(home, "run"), mode=0o700)


def probe_env(base, home):
    env = dict(base)
    env["XDG_DATA_HOME"] = os.path.join(home, "data")
    env["XDG_RUNTIME_DIR"] = os.path.join(home, "run")
    env["HOME"] = home
    return env


def proc_figures(pid):
    """The process's processor seconds so far and resident kB now (0, 0 once it is gone)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        cpu = (int(fields[11]) + int(fields[12]) + int(fields[13]) + int(fields[14])) / ticks
        with open(f"/proc/{pid}/status") as status:
            rss = next((int(l.split()[1]) for l in status if l.startswith("VmRSS:")), 0)
        return cpu, rss
    except (OSError, StopIteration, IndexError, ValueError):
        return 0.0, 0


def group_rss(pgid):
    """Resident kB of every process of the group (the probe and any process it started)."""
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.getpgid(int(entry)) == pgid:
                total += proc_figures(int(entry))[1]
        except OSError:
            pass
    return total


class Run:
    __slots__ = ("status", "cpu", "peak_mb", "log", "wall")


def run_probe(copy, probe_name, home, args, env_base):
    make_home(home)
    out_path = os.path.join(home, "stdout")
    err_path = os.path.join(home, "stderr")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        start = time.monotonic()
        process = subprocess.Popen([os.path.join(copy, probe_name), "--multiple"], cwd=copy,
                                   env=probe_env(env_base, home), stdout=out, stderr=err,
                                   preexec_fn=lambda: (os.setpgid(0, 0), os.nice(args.nice)))
        pid = process.pid
        stopped = None
        usage = None
        status = 0
        while True:
            done, status, usage = os.wait4(pid, os.WNOHANG)
            if done == pid:
                break
            cpu, _ = proc_figures(pid)
            rss = group_rss(pid)
            wall = time.monotonic() - start
            if cpu > args.kill_cpu:
                stopped = f"stopped at {cpu:.0f} s CPU"
            elif rss > args.kill_mb * 1024:
                stopped = f"stopped at {rss // 1024} MB"
            elif wall > args.kill_wall:
                stopped = f"stopped at {wall:.0f} s wall"
            if stopped:
                try:
                    os.killpg(pid, signal.SIGKILL)
                except OSError:
                    pass
                _, status, usage = os.wait4(pid, 0)
                break
            time.sleep(0.1)
        process.returncode = 0  # reaped above; keeps Popen from waiting again
    run = Run()
    run.wall = time.monotonic() - start
    run.cpu = usage.ru_utime + usage.ru_stime
    run.peak_mb = usage.ru_maxrss / 1024.0
    with open(out_path, errors="replace") as out:
        menu = re.search(args.ready, out.read(), re.M)
    if stopped:
        run.status = stopped
    elif os.WIFSIGNALED(status):
        run.status = f"killed by signal {os.WTERMSIG(status)}"
    elif not menu:
        run.status = f"not ready (exit {os.WEXITSTATUS(status)})"
    elif os.WEXITSTATUS(status) != 0:
        run.status = f"ready, then exit {os.WEXITSTATUS(status)}"
    else:
        run.status = "ready"
    run.log = read_log(home) + read_stderr(err_path)
    return run


def read_log(home):
    lines = []
    for root, _, files in os.walk(home):
        for name in files:
            if name == "logfile.txt":
                with open(os.path.join(root, name), errors="replace") as log:
                    lines += [l.rstrip("\n") for l in log if l.strip()]
    return lines


def read_stderr(path):
    with open(path, errors="replace") as err:
        return ["stderr: " + l.rstrip("\n") for l in err if l.strip()][:200]


def shape(line):
    """A log line with its figures and time stamps taken out, to tell new lines from the shipped run's."""
    return re.sub(r"\d+", "#", line)


# ----------------------------------------------------------------------------------------------
# Hostile replacements. Each maker takes the shipped bytes and yields (case name, bytes); every
# result is cut to 64 kB.


def kind_of(path, data):
    name = path.lower()
    if data.startswith(b"\x89PNG"):
        return "png"
    if data.startswith(b"\xff\xd8"):
        return "jpeg"
    if data.startswith(b"\x00\x00\x00\x0cjP  ") or data.startswith(b"\xff\x4f\xff\x51"):
        return "jp2"
    if data.startswith(b"OggS"):
        return "ogg"
    if data.startswith(b"RIFF"):
        return "wav"
    if b"\0" in data[:4096]:
        return "binary"
    try:
        data[:4096].decode("utf-8")
    except UnicodeDecodeError:
        return "binary"
    if data.lstrip(b"\xef\xbb\xbf \t\r\n").startswith(b"<"):
        return "xml"
    if name.endswith(".csv"):
        return "csv"
    return "text"


def common_cases(data, rng):
    yield "random-64k", bytes(rng.getrandbits(8) for _ in range(LIMIT))
    yield "empty", b""
    yield "cut-to-half", data[: min(len(data) // 2, LIMIT)]
    yield "cut-to-32-bytes", data[:32]
    if len(data) > LIMIT:
        yield "cut-to-64k", data[:LIMIT]


def fill(head, element, tail, limit=LIMIT):
    """head, then element as often as fits in limit with tail after it."""
    count = max(1, (limit - len(head) - len(tail)) // max(1, len(element)))
    return head + element * count + tail


# PNG ---------------------------------------------------------------------------------------------


def png_chunks(data):
    chunks, at = [], 8
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at : at + 8])
        chunks.append((kind, data[at + 8 : at + 8 + length]))
        at += 12 + length
        if kind == b"IEND":
            break
    return chunks


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png_cases(data, rng):
    chunks = png_chunks(data)
    if not chunks or chunks[0][0] != b"IHDR":
        return
    join = lambda cs: data[:8] + b"".join(png_chunk(k, b) for k, b in cs)
    ihdr = chunks[0][1]
    for name, width, height in (("width-height-max", 0x7FFFFFFF, 0x7FFFFFFF), ("width-max", 0x7FFFFFFF, None),
                                ("height-max", None, 0x7FFFFFFF), ("width-height-65535", 65535, 65535)):
        w = width if width is not None else struct.unpack(">I", ihdr[0:4])[0]
        h = height if height is not None else struct.unpack(">I", ihdr[4:8])[0]
        yield "png-" + name, join([(b"IHDR", struct.pack(">II", w, h) + ihdr[8:])] + chunks[1:])
    # Every chunk's length field at its largest, the bytes after it unchanged.
    out, at = bytearray(data[:8]), 8
    while at + 12 <= len(data):
        length = struct.unpack(">I", data[at : at + 4])[0]
        out += struct.pack(">I", 0x7FFFFFFF) + data[at + 4 : at + 12 + length]
        at += 12 + length
    yield "png-chunk-lengths-max", bytes(out)
    first_idat = next((i for i, (k, _) in enumerate(chunks) if k == b"IDAT"), None)
    if first_idat is None:
        return
    idat = b"".join(b for k, b in chunks if k == b"IDAT")
    head = [c for c in chunks[:first_idat]]
    tail = b"".join(png_chunk(k, b) for k, b in chunks[first_idat:])
    yield "png-text-chunks-fill", fill(join(head), png_chunk(b"tEXt", b"k\0v"), tail)
    yield "png-unknown-chunks-fill", fill(join(head), png_chunk(b"zzZz", b"x" * 4), tail)
    yield "png-empty-idats-fill", fill(join(head), png_chunk(b"IDAT", b""), png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b""))
    # The picture's own data in one-byte IDAT chunks, as many as fit.
    pieces = [png_chunk(b"IDAT", idat[i : i + 1]) for i in range(0, min(len(idat), LIMIT // 13))]
    yield "png-one-byte-idats", join(head) + b"".join(pieces) + png_chunk(b"IEND", b"")
    # Deflate stream that inflates without end: a picture of largest size whose data is 64 kB of zeros compressed.
    bomb = zlib.compress(b"\0" * (LIMIT * 900), 9)[: LIMIT - 200]
    yield "png-inflate-bomb", data[:8] + png_chunk(b"IHDR", struct.pack(">II", 16384, 16384) + ihdr[8:]) + png_chunk(
        b"IDAT", bomb) + png_chunk(b"IEND", b"")


# JPEG --------------------------------------------------------------------------------------------


def jpeg_segments(data):
    """(marker, segment bytes including the marker) up to and including the first SOS; then the rest."""
    segments, at = [], 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2 : at + 4])[0]
        segments.append((marker, data[at : at + 2 + length]))
        at += 2 + length
        if marker == 0xDA:
            break
    return segments, data[at:]


def jpeg_cases(data, rng):
    segments, rest = jpeg_segments(data)
    if not segments:
        return
    join = lambda segs: b"\xff\xd8" + b"".join(s for _, s in segs) + rest
    sof = next((i for i, (m, _) in enumerate(segments) if m in (0xC0, 0xC1, 0xC2)), None)
    if sof is not None:
        for name, value in (("size-65535", 0xFFFF), ("size-16384", 0x4000)):
            s = bytearray(segments[sof][1])
            s[5:9] = struct.pack(">HH", value, value)
            yield "jpeg-" + name, join(segments[:sof] + [(0xC0, bytes(s))] + segments[sof + 1 :])
    lengths = [(m, s[:2] + b"\xff\xff" + s[4:]) for m, s in segments]
    yield "jpeg-segment-lengths-max", join(lengths)
    dht = next((s for m, s in segments if m == 0xC4), None)
    if dht:
        yield "jpeg-tables-fill", fill(b"\xff\xd8", dht, b"".join(s for _, s in segments) + rest)
    yield "jpeg-comments-fill", fill(b"\xff\xd8", b"\xff\xfe\x00\x04ab", b"".join(s for _, s in segments) + rest)
    # Scans repeated: the entropy-coded data after the first scan header, again and again.
    if rest:
        sos = segments[-1][1]
        body = rest[:-2] if rest.endswith(b"\xff\xd9") else rest
        yield "jpeg-scans-fill", fill(b"\xff\xd8" + b"".join(s for _, s in segments[:-1]), sos + body[:512], b"\xff\xd9")


# Ogg ---------------------------------------------------------------------------------------------


def ogg_crc(page):
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else (crc << 1)
            crc &= 0xFFFFFFFF
    return crc


def ogg_pages(data):
    pages, at = [], 0
    while at + 27 <= len(data) and data[at : at + 4] == b"OggS":
        count = data[at + 26]
        size = 27 + count + sum(data[at + 27 : at + 27 + count])
        pages.append(bytearray(data[at : at + size]))
        at += size
    return pages


def ogg_seal(page, sequence=None):
    page = bytearray(page)
    if sequence is not None:
        page[18:22] = struct.pack("<I", sequence)
    page[22:26] = b"\0\0\0\0"
    page[22:26] = struct.pack("<I", ogg_crc(page))
    return bytes(page)


def ogg_cases(data, rng):
    pages = ogg_pages(data[: 4 * LIMIT])
    if not pages:
        return
    first = pages[0]
    body_at = 27 + first[26]
    ident = bytes(first[body_at : body_at + 30])
    if ident[1:7] == b"vorbis":
        # channels (11), rate (12-15), bitrates (16-27), block sizes (28)
        for name, at, value in (("channels-255", 11, b"\xff"), ("rate-max", 12, b"\xff\xff\xff\xff"),
                                ("rate-1", 12, struct.pack("<I", 1)), ("block-sizes-max", 28, b"\xdd"),
                                ("bitrates-max", 16, b"\xff" * 12)):
            page = bytearray(first)
            page[body_at + at : body_at + at + len(value)] = value
            yield "ogg-" + name, (ogg_seal(page) + b"".join(bytes(p) for p in pages[1:]))[:LIMIT]
    granule = [bytearray(p) for p in pages]
    for p in granule[1:]:
        p[6:14] = b"\xff" * 8
    yield "ogg-granules-max", b"".join(ogg_seal(p) for p in granule)[:LIMIT]
    if len(pages) > 3:
        head = b"".join(bytes(p) for p in pages[:3])
        audio = pages[3]
        out, sequence = bytearray(head), 3
        while len(out) + len(audio) <= LIMIT:
            out += ogg_seal(audio, sequence)
            sequence += 1
        yield "ogg-audio-page-fill", bytes(out)
    # Every packet in pages of one-byte segments is not possible; the shortest pages are: many empty ones.
    empty = bytearray(b"OggS\0\0" + b"\0" * 8 + bytes(first[14:18]) + b"\0" * 8 + b"\x01\x00")
    out, sequence = bytearray(bytes(pages[0])), 1
    while len(out) + len(empty) <= LIMIT - 4096:
        out += ogg_seal(empty, sequence)
        sequence += 1
    yield "ogg-empty-pages-fill", bytes(out) + b"".join(bytes(p) for p in pages[1:])[: LIMIT - len(out)]


# Text: XML and line-based files ------------------------------------------------------------------


def numbers_cases(text, prefix):
    for name, value in (("numbers-int-max", "2147483647"), ("numbers-huge", "9" * 40),
                        ("numbers-negative-max", "-2147483648"), ("numbers-float-max", "1e308")):
        yield f"{prefix}-{name}", re.sub(r"(?<![\w.])\d+(?:\.\d+)?", value, text).encode()[:LIMIT]


def xml_cases(data, rng):
    text = data.decode("utf-8", "replace")
    prolog = text.find("?>") + 2 if text.lstrip().startswith("<?xml") else 0
    for name, payload in numbers_cases(text[prolog:], "xml"):
        yield name, (text[:prolog].encode() + payload)[:LIMIT]
    root = re.search(r"<([A-Za-z_][\w.:-]*)[^>]*>", re.sub(r"<\?.*?\?>|<!--.*?-->", lambda m: " " * len(m.group()), text, flags=re.S))
    if not root:
        return
    root_end = root.end()
    close = text.rfind("</")
    close = close if close > root_end else len(text)
    child = re.compile(r"<([A-Za-z_][\w.:-]*)\b[^>]*?(/>|>)", re.S).search(text, root_end)
    if child:
        tag = child.group(1)
        end = child.end()
        if child.group(2) == ">":
            closing = text.find(f"</{tag}>", end)
            end = closing + len(tag) + 3 if closing >= 0 else end
        element = text[child.start() : end]
        head, tail = text[: child.start()], text[end:]
        yield "xml-child-repeated-fill", fill(head.encode(), element.encode() + b"\n", tail.encode())
        opening = text[child.start() : child.end()].replace("/>", ">")
        n = (LIMIT - len(head) - len(tail)) // (len(opening) + len(tag) + 3)
        yield "xml-child-nested-deep", (head + opening * n + f"</{tag}>" * n + tail).encode()[:LIMIT]
        attribute = re.search(r'=\s*"([^"]*)"', text[child.start() : child.end()])
        if attribute:
            at = child.start() + attribute.start(1)
            long_value = "A" * (LIMIT - len(text) - 16)
            yield "xml-long-attribute", (text[:at] + long_value + text[child.start() + attribute.end(1) :]).encode()
            many = " ".join(f'a{i}="1"' for i in range(LIMIT // 12))
            yield "xml-many-attributes", (text[: child.start() + 1 + len(tag)] + " " + many + text[child.start() + 1 + len(tag) :]).encode()[:LIMIT]
    n = (LIMIT - len(text)) // 7
    yield "xml-deep-unknown", (text[:root_end] + "<x>" * n + "</x>" * n + text[root_end:]).encode()[:LIMIT]
    yield "xml-long-text", (text[:root_end] + "x" * (LIMIT - len(text) - 8) + text[root_end:]).encode()
    yield "xml-long-name", (text[:root_end] + "<" + "n" * (LIMIT - len(text) - 8) + "/>" + text[root_end:]).encode()
    laughs = ['<!ENTITY l0 "lollollollollol">'] + [f'<!ENTITY l{i} "{("&l%d;" % (i - 1)) * 10}">' for i in range(1, 10)]
    doctype = f"<!DOCTYPE {root.group(1)} [{''.join(laughs)}]>\n"
    yield "xml-entity-expansion", (text[: root.start()] + doctype + text[root.start() : root_end] + "&l9;" + text[root_end:]).encode()[:LIMIT]
    yield "xml-unclosed", text[:close].encode()[:LIMIT]


def text_cases(data, rng, kind):
    text = data.decode("utf-8", "replace")
    lines = text.splitlines(keepends=True) or ["x\n"]
    yield from numbers_cases(text, kind)
    line = max(lines, key=len)
    yield f"{kind}-longest-line-repeated-fill", fill(b"", line.encode(), b"")
    joined = "".join(lines).replace("\r", "").replace("\n", "," if kind == "csv" else " ")
    yield f"{kind}-one-long-line", (joined * (LIMIT // max(1, len(joined)) + 1)).encode()[:LIMIT]
    yield f"{kind}-no-line-end-64k", b"x" * LIMIT
    yield f"{kind}-line-ends-64k", b"\n" * LIMIT
    brackets = [(o, c) for o, c in ("{}", "[]", "()", "<>") if o in text] or [("(", ")")]
    for o, c in brackets:
        yield f"{kind}-nested-{o}{c}", (o * (LIMIT // 2) + c * (LIMIT // 2)).encode()
    if kind == "csv":
        yield "csv-open-quote", (text[: len(text) // 2] + '"' + "x" * LIMIT).encode()[:LIMIT]
        yield "csv-many-columns", ("," * LIMIT).encode()
    yield f"{kind}-control-bytes", bytes(rng.choice(b"\0\x01\x1b\x7f\xff\xfe\xc0\x80") if c in b"aeiou" else c
                                          for c in data[:LIMIT])


def binary_cases(data, rng):
    body = bytearray(data[:LIMIT])
    for name, width, largest in (("words32-max", 4, 0x7FFFFFFF), ("words16-max", 2, 0xFFFF)):
        out = bytearray(body)
        form = "<I" if width == 4 else "<H"
        for at in range(0, len(out) - width + 1, width):
            value = struct.unpack_from(form, out, at)[0]
            if 1 <= value <= 0xFFFF:
                struct.pack_into(form, out, at, largest)
        yield "binary-" + name, bytes(out)
    yield "binary-repeated-fill", (data * (LIMIT // max(1, len(data)) + 1))[:LIMIT]


def cases_for(path, data, seeds, rng, harnesses=None):
    kind = kind_of(path, data)
    makers = {"png": png_cases, "jpeg": jpeg_cases, "ogg": ogg_cases, "xml": xml_cases,
              "csv": lambda d, r: text_cases(d, r, "csv"), "text": lambda d, r: text_cases(d, r, "text"),
              "binary": binary_cases}
    cases = list(common_cases(data, rng))
    maker = makers.get(kind)
    if maker:
        try:
            cases += list(maker(data, rng))
        except Exception as error:  # a shipped file the makers misread: say so, keep the rest
            print(f"{path}: {kind} maker failed: {error}", file=sys.stderr)
    for seed in seeds_for(path, kind, seeds, harnesses):
        with open(seed, "rb") as f:
            cases.append(("seed " + os.path.relpath(seed, seed_root(seed)), f.read()[:LIMIT]))
    return kind, [(name, payload[:LIMIT]) for name, payload in cases]


# ----------------------------------------------------------------------------------------------
# Seeds: the fuzz harnesses' seed folders of the format of each file


# (pattern on the file's path, harness names whose seeds replace it), first match wins; then by kind.
SEEDS_BY_PATH = [
    (r"assets\.csv$", ["assetlist", "csv"]),
    (r"transitions\.csv$", ["transitions", "csv"]),
    (r"drawspecification.*\.xml$", ["drawspec", "xml", "xmlincludes"]),
    (r"tutorial.*\.xml$", ["tutorial", "xml"]),
    (r"settings\.xml$", ["postsettings", "xml"]),
    (r"strings.*\.xml$|stringtable", ["stringtable", "xml"]),
    (r"credits.*\.txt$", ["credits", "richtext"]),
    (r"\.font$|fonts/", ["font"]),
    (r"\.anm$", ["animanm"]),
    (r"animations/.*\.xml$", ["animxml", "xml"]),
    (r"\.z3d$", ["z3d"]),
    (r"\.dae$", ["dae"]),
    (r"levels?/", ["level", "xml"]),
    (r"mask", ["mask"]),
    (r"screen.*\.xml$", ["screenscript", "xml"]),
    (r"shop", ["shoplist"]),
    (r"particle", ["particlescript", "particleprogram"]),
    (r"sheet", ["spritesheet"]),
]
SEEDS_BY_KIND = {"png": ["png"], "jpeg": ["jpeg"], "jp2": ["jpeg2000"], "ogg": ["ogg"], "xml": ["xml"],
                 "csv": ["csv"], "text": ["str", "richtext"], "binary": [], "wav": []}
SEED_ROOTS = []


def seed_root(path):
    return next((r for r in SEED_ROOTS if path.startswith(r + os.sep)), os.path.dirname(path))


def seeds_for(path, kind, seed_dirs, harnesses=None):
    names = harnesses or next((n for p, n in SEEDS_BY_PATH if re.search(p, path)), None) or SEEDS_BY_KIND.get(kind, [])
    found = []
    for name in names:
        for folder in seed_dirs.get(name, []):
            for root, _, files in os.walk(folder):
                for f in sorted(files):
                    full = os.path.join(root, f)
                    if os.path.getsize(full) <= LIMIT and not f.endswith(".made"):
                        found.append(full)
    return found


def seed_folders(roots):
    """harness name -> its seed folders, from fuzz/<name>/seeds and <root>/<name> for each made-seeds root."""
    folders = {}
    for root in roots:
        if not os.path.isdir(root):
            continue
        SEED_ROOTS.append(os.path.abspath(root))
        for name in sorted(os.listdir(root)):
            for candidate in (os.path.join(root, name, "seeds"), os.path.join(root, name)):
                if os.path.isdir(candidate) and (candidate.endswith("seeds") or root.endswith("seeds")):
                    folders.setdefault(name, []).append(os.path.abspath(candidate))
                    break
    return folders


# ----------------------------------------------------------------------------------------------
# The sweep


class Sweep:
    def __init__(self, args, env_base):
        self.args = args
        self.env = env_base
        self.lock = threading.Lock()
        self.results = []
        self.base_log = set()
        self.results_file = open(os.path.join(args.work, "results.tsv"), "a")
        self.results_file.write("file\tcase\tbytes\tstatus\tcpu_s\tcpu_base_s\tpeak_mb\tpeak_base_mb\tnew_log_lines\tfirst_new_line\n")
        self.findings = args.findings

    def baseline(self, worker):
        run = run_probe(worker.copy, self.args.probe, worker.home, self.args, self.env)
        if run.status != "ready":
            raise SystemExit(f"the shipped folder did not get ready: {run.status}")
        worker.base.append(run)
        with self.lock:
            self.base_log.update(shape(l) for l in run.log)
        return run

    def case(self, worker, path, name, payload):
        args = self.args
        if worker.since_base >= args.base_every or not worker.base:
            self.baseline(worker)
            worker.since_base = 0
        worker.since_base += 1
        shipped = os.path.join(worker.copy, path)
        original = os.path.join(args.program_real, path)
        target = os.path.splitext(shipped)[0] + "." + args.as_ext if args.as_ext else shipped
        os.unlink(shipped)
        with open(target, "wb") as f:
            f.write(payload)
        try:
            run = run_probe(worker.copy, args.probe, worker.home, args, self.env)
        finally:
            os.unlink(target)
            shutil.copyfile(original, shipped)
        recent = worker.base[-3:]
        base_cpu = statistics.median(r.cpu for r in recent)
        base_mb = statistics.median(r.peak_mb for r in recent)
        with self.lock:
            new = [l for l in run.log if shape(l) not in self.base_log]
        flags = []
        if run.status != "ready":
            flags.append(run.status)
        if run.cpu - base_cpu > args.cpu_limit:
            flags.append(f"+{run.cpu - base_cpu:.1f} s CPU")
        if run.peak_mb - base_mb > args.mb_limit:
            flags.append(f"+{run.peak_mb - base_mb:.0f} MB")
        if len(new) > args.log_lines_limit:
            flags.append(f"{len(new)} new log lines")
        row = dict(file=path, case=name, size=len(payload), status=run.status, cpu=run.cpu, base_cpu=base_cpu,
                   mb=run.peak_mb, base_mb=base_mb, new=new, flags=flags)
        with self.lock:
            self.results.append(row)
            first = new[0] if new else ""
            self.results_file.write(f"{path}\t{name}\t{len(payload)}\t{run.status}\t{run.cpu:.2f}\t{base_cpu:.2f}\t"
                                    f"{run.peak_mb:.0f}\t{base_mb:.0f}\t{len(new)}\t{first}\n")
            self.results_file.flush()
            if new:
                logs = os.path.join(args.work, "logs")
                os.makedirs(logs, exist_ok=True)
                with open(os.path.join(logs, re.sub(r"[^\w.-]+", "_", f"{path}__{name}") + ".txt"), "w") as f:
                    f.write("\n".join(new) + "\n")
            mark = "FLAG " + "; ".join(flags) if flags else "ok"
            print(f"{path} | {name} | {len(payload)} B | {run.status} | {run.cpu:.2f} s (shipped {base_cpu:.2f}) | "
                  f"{run.peak_mb:.0f} MB (shipped {base_mb:.0f}) | {len(new)} new log lines | {mark}", flush=True)
            if flags and self.findings:
                with open(self.findings, "a") as f:
                    said = " / ".join(l.strip()[:200] for l in new[:3]) or "nothing new"
                    f.write(f"| `{path}` | {name} ({len(payload)} B) | {run.cpu:.2f} s ({base_cpu:.2f}) | "
                            f"{run.peak_mb:.0f} MB ({base_mb:.0f}) | {run.status}; {'; '.join(flags)} | {said} |\n")
        return row


class Worker:
    def __init__(self, sweep, index):
        args = sweep.args
        self.copy = os.path.join(args.work, f"copy-{index}")
        self.home = os.path.join(args.work, f"home-{index}")
        make_copy(args.program, self.copy)
        self.base = []
        self.since_base = 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default="build/release/bin", help="the program folder (Release build)")
    parser.add_argument("--probe", default="bench_menu_probe", help="the probe's name in the program folder")
    parser.add_argument("--work", default="/tmp/file-sweep", help="copies, user folders and results go here")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--nice", type=int, default=10)
    parser.add_argument("--ready", default=r"^menu \d+",
                        help="regex: the probe's line that says it got where it was sent (bench_level_probe: '^(no )?frames')")
    parser.add_argument("--only", default="", help="regex: sweep only the files whose path matches")
    parser.add_argument("--cases", default="", help="regex: only the cases whose name matches")
    parser.add_argument("--files", nargs="*", help="sweep these files (paths in the folder) instead of finding them")
    parser.add_argument("--harnesses", help="comma-separated: take the seeds of these harnesses for every file")
    parser.add_argument("--as-ext", help="write each replacement under this extension, the shipped file taken out "
                        "(a .jp2 as the menu's background in place of its .png)")
    parser.add_argument("--list", action="store_true", help="print the files the probe reads and stop")
    parser.add_argument("--seeds", action="append", default=[],
                        help="a folder of seed folders by harness name (default: fuzz, build/fuzz/fuzz/seeds, build/test/fuzz/seeds)")
    parser.add_argument("--cpu-limit", type=float, default=2.0, help="flag past this many s of CPU over the shipped run")
    parser.add_argument("--mb-limit", type=float, default=300.0, help="flag past this many MB over the shipped run")
    parser.add_argument("--log-lines-limit", type=int, default=3, help="flag past this many new log lines")
    parser.add_argument("--kill-cpu", type=float, default=30.0, help="stop a run past this many s of CPU")
    parser.add_argument("--kill-mb", type=float, default=3000.0, help="stop a run past this many MB resident")
    parser.add_argument("--kill-wall", type=float, default=240.0, help="stop a run past this many s on the wall")
    parser.add_argument("--base-every", type=int, default=10, help="a shipped run every this many cases")
    parser.add_argument("--findings", help="append the flagged cases to this markdown file as they come")
    parser.add_argument("--seed", type=int, default=89, help="the random bytes' seed")
    args = parser.parse_args()

    args.program = os.path.abspath(args.program)
    args.program_real = os.path.join(args.work, "shipped")
    os.makedirs(args.work, exist_ok=True)
    env = dict(os.environ)
    if "SDL_VIDEODRIVER" not in env and "DISPLAY" not in env:
        env["SDL_VIDEODRIVER"] = "offscreen"
    env.setdefault("ALSOFT_DRIVERS", "null")
    env.setdefault("LP_NUM_THREADS", "0")  # the rasteriser on the main thread: processor time is the work

    files = args.files or discover(args.program, args.work, args.probe, [], env)
    if args.list:
        for f in files:
            print(f)
        return
    files = [f for f in files if re.search(args.only, f)]
    make_copy(args.program, args.program_real)
    seeds = seed_folders(args.seeds or ["fuzz", "build/fuzz/fuzz/seeds", "build/test/fuzz/seeds"])
    rng = random.Random(args.seed)
    work = []
    for path in files:
        with open(os.path.join(args.program_real, path), "rb") as f:
            data = f.read()
        kind, cases = cases_for(path, data, seeds, rng, args.harnesses.split(",") if args.harnesses else None)
        cases = [(n, p) for n, p in cases if re.search(args.cases, n)]
        print(f"{path}: {kind}, {len(data)} B, {len(cases)} cases", flush=True)
        work += [(path, n, p) for n, p in cases]

    sweep = Sweep(args, env)
    workers = [Worker(sweep, i) for i in range(args.jobs)]
    free = list(workers)
    free_lock = threading.Lock()

    def one(item):
        with free_lock:
            worker = free.pop()
        try:
            return sweep.case(worker, *item)
        finally:
            with free_lock:
                free.append(worker)

    with ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(one, work))

    base_cpu = statistics.median(r.cpu for w in workers for r in w.base)
    base_mb = statistics.median(r.peak_mb for w in workers for r in w.base)
    print(f"\n{len(sweep.results)} cases; shipped folder: {base_cpu:.2f} s CPU, {base_mb:.0f} MB (median of "
          f"{sum(len(w.base) for w in workers)} runs)")
    flagged = [r for r in sweep.results if r["flags"]]
    print(f"{len(flagged)} flagged")
    silent = [r for r in sweep.results if not r["new"] and re.match(r"random|empty|cut", r["case"])]
    if silent:
        print("broken files that added no log line (refused silently, or read as they were):")
        for r in silent:
            print(f"  {r['file']} | {r['case']} | {r['status']}")
    print("\nworst by CPU over the shipped run:")
    for r in sorted(sweep.results, key=lambda r: r["base_cpu"] - r["cpu"])[:15]:
        print(f"  {r['cpu'] - r['base_cpu']:+6.2f} s  {r['mb'] - r['base_mb']:+7.0f} MB  {r['status']:<24} {r['file']} | {r['case']}")
    print("worst by memory over the shipped run:")
    for r in sorted(sweep.results, key=lambda r: r["base_mb"] - r["mb"])[:15]:
        print(f"  {r['mb'] - r['base_mb']:+7.0f} MB  {r['cpu'] - r['base_cpu']:+6.2f} s  {r['status']:<24} {r['file']} | {r['case']}")


if __name__ == "__main__":
    main()
