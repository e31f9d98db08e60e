#!/usr/bin/env bash
# A benchmark of the driver's page output on this machine, not a timed test:
# prints the test page (in colour and in monochrome) and page-sized pictures
# (Letter at 300, 600 and 1200 dpi) on a colour model through the whole
# driver into a fresh system root, and shows for each job the time, the peak
# memory of the printing process and the bytes of the job.
#
#   tools/bench.sh                   builds build/ (RelWithDebInfo, no tests) first
#   TOV_BENCH_NO_BUILD=1 TOV_BUILD_DIR=other tools/bench.sh   uses another build as it is
#   TOV_BENCH_CASES="test-page 600"  runs only these cases (test-page, mono-page, 300, 600, 1200, sheet,
#                                    mpl, delivery-100mb, discovery, preview, chooser)
#   TOV_BENCH_RUNS=5                 runs each case (and its anchor, alternated) 5 times and shows medians
#
# Where netpbm (pngtopnm, pnmtopclxl) or Ghostscript (gs) is installed
# (`bash tools/install-deps.sh --bench` installs both), each
# picture and the test page are also made by them, as anchors, and the ratio
# of our time to the anchor's is shown.
#
# The mpl case reads a managed printer list of 10,000 printers in 100 groups
# into print paths (tovhost hub mpl dump); the aim is under 2 s and 200 MiB.
# delivery-100mb: a 100 MB job file waiting in the user's accounting outbox
# is sent by one run of the accounting launcher (tovhost rundll32) to a
# local server; the figure is that process's peak memory against the file
# size plus 32 MiB (the upload holds one body in memory).
# discovery: a DNS server (dnsmasq) on 127.0.0.1 answers for 200 network
# printers (and, as the machine's name server, for their addresses' names);
# one tovhost hub discover tcpip browses and resolves them all. The browse
# ends when the server has answered, so the figure is the whole run; the aim
# is all 200 print paths within 2 s.
# preview: the page preview's heaviest picture (16 pages per sheet, staples,
# punch holes and a fold) painted 200 times by tovhost preview draw, once
# with a text watermark and once with a 1600 x 1200 JPEG one; the figure is
# the time of one paint (the run of 201 paints less the run of 1, over 200)
# and the growth of the peak memory between the two runs; the aim is under
# 8 ms a paint and no growth.
# chooser: the destination chooser (tovhost hub choose) over 20 profiles of
# 10 destinations each, and the user's managed list of 2,000 printers in 50
# groups searched from it. The figures are read from the dialogs' window
# dumps: from the start of tovhost to the chooser's first idle (the aim is
# under 0.3 s); from the chooser's first idle to the list dialog's, and to
# the dump the list dialog's script takes once its group list shows the
# first group, "Floor 0", which comes in from the search's thread (the aim
# is under 0.5 s).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TOV_BUILD_DIR:-build}
if [ -z "${TOV_BENCH_NO_BUILD:-}" ]; then
  TOV_BUILD_DIR="$BUILD_DIR" bash tools/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOV_BUILD_TESTS=OFF
fi
HOST="$BUILD_DIR/bin/tovhost"
if [ ! -x "$HOST" ]; then
  echo "bench: $HOST is missing; build it first or unset TOV_BENCH_NO_BUILD" >&2
  exit 1
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tovbench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

python3 - "$HOST" "$WORK" "${TOV_BENCH_CASES:-test-page mono-page 300 600 1200 sheet mpl delivery-100mb discovery preview chooser}" <<'EOF'
import os, struct, subprocess, sys, time, zlib

host, work, cases = sys.argv[1], sys.argv[2], sys.argv[3].split()
root = os.path.join(work, "root")

def picture(path, dpi):
    # A Letter-sized picture: colour ramps across and down and a diagonal
    # wave, so that neighbouring rows differ as a photograph's do.
    w, h = dpi * 17 // 2, dpi * 11
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    red = bytes(x * 255 // (w - 1) for x in range(w))
    wave = bytes((i * 3) & 0xFF for i in range(w + h))
    row = bytearray(1 + w * 3)
    row[1::3] = red
    packer = zlib.compressobj(1)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        pending = []
        for y in range(h):
            row[2::3] = bytes([y * 255 // (h - 1)]) * w
            row[3::3] = wave[y:y + w]
            pending.append(packer.compress(bytes(row)))
            if len(pending) > 64:
                f.write(chunk(b"IDAT", b"".join(pending)))
                pending = []
        pending.append(packer.flush())
        f.write(chunk(b"IDAT", b"".join(pending)) + chunk(b"IEND", b""))
    return w, h

def run(args):
    return subprocess.run([host, "--root", root] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)

run(["driver", "install", "--from", "drivers"])
run(["printer", "add", "Bench", "--port", "FILE:"])
# The pages go to a colour model: the family's default model prints in colour
# only when its device says it can, and FILE: has no device.
run(["printer", "add", "BenchColour", "--driver", "TOV Office 4600 Color", "--port", "FILE:"])
ports = os.path.join(root, "ports", "FILE_")

def measure(argv, out=None):
    # One run of a command: wall time, the peak memory of its largest
    # process, and (for a command that writes a file) that file's bytes.
    start = time.monotonic()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.monotonic() - start
    error = child.stderr.read().decode(errors="replace").strip()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(error or "exit status %d" % os.waitstatus_to_exitcode(status))
    size = os.path.getsize(out) if out else 0
    return elapsed, usage.ru_maxrss / 1024.0, size

def ours(args, queue="Bench"):
    before = set(os.listdir(ports)) if os.path.isdir(ports) else set()
    elapsed, peak, _ = measure([host, "--root", root, "print", queue] + args)
    made = sorted(set(os.listdir(ports)) - before)
    size = sum(os.path.getsize(os.path.join(ports, name)) for name in made)
    for name in made:
        os.remove(os.path.join(ports, name))
    return elapsed, peak, size

def postscript_page(path):
    # A page like the driver's test page, for the PostScript anchor: the
    # frame, a heading and two lines of text, seven colour bars, a rule and
    # a 64 x 64 colour gradient drawn two inches square.
    ramp = bytearray()
    for y in range(64):
        for x in range(64):
            ramp += bytes([255 * x // 63, 255 * (63 - x) // 63, 255 * y // 63])
    bars = ["1 0 0", "0 1 0", "0 0 1", "0 1 1", "1 0 1", "1 1 0", "0 0 0"]
    body = ["%!PS-Adobe-3.0", "<< /PageSize [612 792] >> setpagedevice",
            "1.44 setlinewidth 36 36 540 720 rectstroke",
            "/Helvetica-Bold findfont 24 scalefont setfont 72 684 moveto (Test page) show",
            "/Helvetica findfont 10 scalefont setfont",
            "72 648 moveto (Printer: Bench) show 72 630 moveto (Resolution: 600 dpi) show"]
    for i, rgb in enumerate(bars):
        body.append("%s setrgbcolor %d 540 66 36 rectfill" % (rgb, 72 + i * 66))
    body += ["0 setgray 36 72 moveto 576 72 lineto stroke",
             "gsave 72 396 translate 144 144 scale",
             "64 64 8 [64 0 0 -64 0 64] currentfile /ASCIIHexDecode filter false 3 colorimage",
             ramp.hex() + ">", "grestore showpage"]
    with open(path, "w") as f:
        f.write("\n".join(body) + "\n")

def managed_list(path, printers, groups):
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<jxmanagedprinting><Printers>\n')
        for i in range(printers):
            f.write("<Printer><GroupName>Floor %d</GroupName><PrinterName>Printer %05d</PrinterName>"
                    "<PrinterModel>JX Corrano %d</PrinterModel><IPAddress>10.%d.%d.%d</IPAddress>"
                    "<Location>Room %d</Location><duplexunit>Installed</duplexunit></Printer>\n"
                    % (i % groups, i, 4000 + i % 7, i >> 16 & 255, i >> 8 & 255, i & 255, i))
        f.write("</Printers></jxmanagedprinting>\n")

def delivery(megabytes):
    # A server that takes any POST, reading the body in pieces.
    import http.server, threading
    seen = []
    class Take(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            left = int(self.headers.get("Content-Length", "0"))
            got = 0
            while left > 0:
                piece = self.rfile.read(min(left, 1 << 20))
                if not piece:
                    break
                got += len(piece)
                left -= len(piece)
            seen.append(got)
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()
        def log_message(self, *args):
            pass
    server = http.server.HTTPServer(("127.0.0.1", 0), Take)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    users = os.path.join(root, "drive_c", "Users")
    local = [os.path.join(users, u, "AppData", "Local") for u in sorted(os.listdir(users))
             if u not in ("Public", "Default") and os.path.isdir(os.path.join(users, u, "AppData", "Local"))]
    entry = os.path.join(local[0], "Morvane-Tessaly", "Accounting", "Outbox", "20000101000000000-00000000-0000")
    os.makedirs(entry, mode=0o700)
    size = megabytes * 1024 * 1024
    with open(os.path.join(entry, "job.bin"), "wb") as f:
        block = bytes(range(256)) * 4096
        for _ in range(size // len(block)):
            f.write(block)
    with open(os.path.join(entry, "entry.ini"), "w") as f:
        f.write("[entry]\nurl=http://127.0.0.1:%d/deliver\nsecure=0\nkind=job file\nname=job.bin\n"
                "kept=2000-01-01 00:00:00\nerror=bench\nattempts=1\n" % server.server_address[1])
    env = dict(os.environ, TOV_COMMAND_LINE='rundll32.exe tovacct,JobAccountingA job=1 prn="Bench"')
    start = time.monotonic()
    child = subprocess.Popen([host, "--root", root, "rundll32", "tovacct,JobAccountingA"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.monotonic() - start
    server.shutdown()
    label = "delivery %d MB upload" % megabytes
    if seen != [] and seen[0] > size and not os.path.exists(entry):
        peak = usage.ru_maxrss / 1024.0
        limit = size / 1048576.0 + 32
        print("%-30s %9.2f %10.0f %12d  (limit %.0f MiB: %s)" % (label, elapsed, peak, seen[0], limit,
                                                                "within" if peak <= limit else "OVER"))
    else:
        print("%-30s failed: the server saw %s" % (label, seen))

def discovery(count):
    import socket
    label = "discovery %d printers" % count
    if not os.access("/usr/sbin/dnsmasq", os.X_OK):
        print("%-30s skipped: dnsmasq is not installed" % label)
        return
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    wire = lambda name: b"".join(bytes([len(p)]) + p.encode() for p in name.split(".") if p) + b"\0"
    service = "_pdl-datastream._tcp.local"
    conf = os.path.join(work, "dnsmasq.conf")
    with open(conf, "w") as f:
        f.write("listen-address=127.0.0.1\nbind-interfaces\nno-resolv\nno-hosts\nno-poll\nlocal=/local/\n"
                "pid-file=\nport=%d\n" % port)
        for i in range(count):
            name = "Bench Printer %03d [%06X]" % (i, i)
            f.write("dns-rr=%s,12,%s\n" % (service, wire(name + "." + service).hex()))
            f.write('srv-host="%s.%s",bench%03d.local,9100\n' % (name, service, i))
            f.write('txt-record="%s.%s","ty=Bench Model %d"\n' % (name, service, i % 7))
            f.write("host-record=bench%03d.local,127.1.%d.%d\n" % (i, i // 250, i % 250 + 1))
    server = subprocess.Popen(["/usr/sbin/dnsmasq", "--keep-in-foreground", "-C", conf],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        subprocess.run([host, "--root", root, "reg", "set",
                        "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", "NameServer", "REG_SZ",
                        "127.0.0.1:%d" % port], check=True, stdout=subprocess.DEVNULL)
        for _ in range(50):  # until the server answers
            q = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            q.settimeout(0.1)
            q.sendto(b"\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00" + wire(service) + b"\x00\x0c\x00\x01",
                     ("127.0.0.1", port))
            try:
                q.recv(65536)
                break
            except socket.timeout:
                pass
            finally:
                q.close()
        start = time.monotonic()
        child = subprocess.Popen([host, "--root", root, "hub", "discover", "tcpip", "--timeout", "19000"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out = child.stdout.read().decode(errors="replace")
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.monotonic() - start
        # Each printer by its host name (its address names it back) or, where
        # the name did not come back, by its address.
        found = [l for l in out.splitlines() if "\t127.1." in l or l.endswith(".local")]
        if os.waitstatus_to_exitcode(status) != 0 or len(found) != count:
            print("%-30s failed: %d of %d resolved; %s" % (label, len(found), count,
                                                          child.stderr.read().decode(errors="replace").strip()))
            return
        print("%-30s %9.2f %10.0f %12s" % (label, elapsed, usage.ru_maxrss / 1024.0, "-"))
    finally:
        server.terminate()
        server.wait()

def flat_jpeg(path, w, h):
    # A baseline JPEG whose 8 x 8 blocks are each of one colour (only the DC
    # coefficient is coded), in colour ramps across and down.
    def codes(bits, values):
        table, code, k = {}, 0, 0
        for length in range(1, 17):
            for _ in range(bits[length - 1]):
                table[values[k]] = (code, length)
                code, k = code + 1, k + 1
            code <<= 1
        return table
    dc_bits = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
    dc = codes(dc_bits, list(range(12)))
    ac_bits = [1] + [0] * 15  # one symbol, the end of block, coded "0"
    ac = codes(ac_bits, [0])
    out, acc, n = bytearray(), 0, 0
    def put(value, length):
        nonlocal acc, n
        acc, n = (acc << length) | (value & ((1 << length) - 1)), n + length
        while n >= 8:
            byte = (acc >> (n - 8)) & 0xFF
            out.append(byte)
            if byte == 0xFF:
                out.append(0)
            n -= 8
    prev = [0, 0, 0]
    bw, bh = (w + 7) // 8, (h + 7) // 8
    for by in range(bh):
        for bx in range(bw):
            # Y, Cb, Cr of the block, as DC coefficients (8 x level - 1024).
            ycc = (bx * 255 // bw, by * 255 // bh, 255 - (bx + by) * 255 // (bw + bh))
            for c in range(3):
                value = ycc[c] * 8 - 1024
                diff = value - prev[c]
                prev[c] = value
                size = abs(diff).bit_length()
                put(*dc[size])
                if size:
                    put(diff if diff > 0 else diff - 1, size)
                put(*ac[0])
    if n:
        put(0xFF, 8 - n)
    seg = lambda marker, data: bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data
    head = b"\xff\xd8" + seg(0xDB, b"\x00" + b"\x01" * 64)
    head += seg(0xC0, struct.pack(">BHHB", 8, h, w, 3) + b"\x01\x11\x00\x02\x11\x00\x03\x11\x00")
    head += seg(0xC4, b"\x00" + bytes(dc_bits) + bytes(range(12)))
    head += seg(0xC4, b"\x10" + bytes(ac_bits) + b"\x00")
    head += seg(0xDA, b"\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00")
    with open(path, "wb") as f:
        f.write(head + bytes(out) + b"\xff\xd9")

def preview_bench():
    # The image lies on the root's drive C, where the platform finds C:\\stamp.jpg.
    drive = os.path.join(root, "drive_c")
    os.makedirs(drive, exist_ok=True)
    flat_jpeg(os.path.join(drive, "stamp.jpg"), 1600, 1200)
    jpeg = "C:\\stamp.jpg"
    common = ("pagesPerSheetCode = 6\npageBorders = 1\ndocumentWidth = 2159\ndocumentHeight = 2794\n"
              "stapleCode = 3\npunchEdge = 1\npunchLayout = 2\nfoldCode = 1\nduplex = 2\n"
              "watermarkSize = 400\nshade = 5\ncolorIndex = 1\n")
    for label, extra in (("preview, text watermark", "watermarkText = Confidential\n"),
                         ("preview, 1600x1200 JPEG", "isImage = 1\nimageLayer = 0\nimagePath = %s\n" % jpeg)):
        case = os.path.join(work, "heavy.case")
        with open(case, "w") as f:
            f.write(common + extra)
        png = os.path.join(work, "heavy.png")
        try:
            one = [measure([host, "--root", root, "preview", "draw", case, "--png", png, "--canvas", "300x400"])
                   for _ in range(runs)]
            many = [measure([host, "--root", root, "preview", "draw", case, "--png", png, "--canvas", "300x400",
                             "--repeat", "201"]) for _ in range(runs)]
        except RuntimeError as e:
            print("%-30s failed: %s" % (label, e))
            continue
        per_paint = (median([r[0] for r in many]) - median([r[0] for r in one])) / 200 * 1000
        growth = median([r[1] for r in many]) - median([r[1] for r in one])
        print("%-30s %9.2f %10.0f %12s   %.2f ms a paint, peak memory %+.1f MiB over 200 paints (aim 8 ms, no growth)" %
              (label, median([r[0] for r in many]), median([r[1] for r in many]), "-", per_paint, growth))

def chooser_bench():
    settings = "HKEY_CURRENT_USER\\Software\\Morvane-Tessaly\\JX Print Settings"
    def entry(name):
        xml = ('<?xml version="1.0" encoding="UTF-8"?> <print-path><device/>'
               "<discovery>00000000-0000-0000-0000-000000000000</discovery><attributes><attribute>"
               "<name>DisplayString</name><value-string>%s</value-string></attribute></attributes></print-path>" % name)
        return '"' + xml.replace('"', '\\"') + '"'
    profiles = ["Profile %02d" % i for i in range(20)]
    lines = ["Windows Registry Editor Version 5.00", "", "[%s]" % settings,
             '"CustomProfiles"="%s"' % "".join(p + ";" for p in profiles), ""]
    for profile in ["Default"] + profiles:
        lines += ["[%s\\%s\\Target History]" % (settings, profile), '"HistoryLimit"=dword:0000000a',
                  '"HistoryLength"=dword:0000000a']
        for k in range(10):
            lines += ['"Target%d"=%s' % (k, entry("%s printer %d" % (profile, k))), '"TargetAge%d"=dword:%08x' % (k, k)]
        lines.append("")
    lines += ["[%s\\MPL]" % settings, '"Bench list"="C:\\\\Lists\\\\chooser.xml"', ""]
    reg = os.path.join(work, "chooser.reg")
    with open(reg, "w") as f:
        f.write("\n".join(lines) + "\n")
    lists = os.path.join(root, "drive_c", "Lists")
    os.makedirs(lists, exist_ok=True)
    managed_list(os.path.join(lists, "chooser.xml"), 2000, 50)
    run(["reg", "import", reg])
    scripts = {
        "open": "dialog module=tovhubres id=102 : click IDCANCEL\n",
        "list": 'dialog module=tovhubres id=102 : treeitem 1065 "Search for Printers/Bench list"; click IDCANCEL\n'
                'dialog module=tovhubres id=107 : waitfor 1030 "Floor 0"; dump; click IDCANCEL\n',
    }
    def idle(dumps, template, when="first"):
        found = [n for n in os.listdir(dumps) if n.split("-")[2:] == [str(template), when + ".txt"]]
        return os.path.join(dumps, sorted(found)[0]) if found else None
    opened, shown, grouped, first = [], [], [], True
    try:
        for _ in range(runs):
            for kind, text in scripts.items():
                script = os.path.join(work, "chooser-%s.ui" % kind)
                with open(script, "w") as f:
                    f.write(text)
                dumps = os.path.join(work, "chooser-dumps")
                subprocess.run(["rm", "-rf", dumps], check=True)
                start = time.time()
                measure([host, "--root", root, "hub", "choose", "Bench", "--ui-script", script, "--ui-dump", dumps])
                chooser = idle(dumps, 102)
                if not chooser:
                    raise RuntimeError("the chooser did not come up")
                if kind == "open":
                    opened.append(os.path.getmtime(chooser) - start)
                    continue
                found = idle(dumps, 107)
                if not found:
                    continue
                shown.append(os.path.getmtime(found) - os.path.getmtime(chooser))
                # The dump after the wait; the wait ends at its bound when
                # the group never comes.
                group = idle(dumps, 107, "step2")
                with open(group, errors="replace") if group else open(os.devnull) as f:
                    if '"Floor 0"' in f.read():
                        grouped.append(os.path.getmtime(group) - os.path.getmtime(chooser))
                    else:
                        first = False
    except RuntimeError as e:
        print("%-30s failed: %s" % ("chooser", e))
        return
    print("%-30s %9.3f %10s %12s   (aim 0.3 s; runs %s)" % ("chooser 20x10, first idle", median(opened), "-", "-",
                                                          " ".join("%.3f" % t for t in opened)))
    if not shown:
        print("%-30s failed: the list dialog did not come up" % "list 2000/50, first idle")
        return
    print("%-30s %9.3f %10s %12s   (runs %s)" % ("list 2000/50, first idle", median(shown), "-", "-",
                                              " ".join("%.3f" % t for t in shown)))
    if not grouped or not first:
        print("%-30s failed: the first group was not shown" % "list 2000/50, first group")
        return
    print("%-30s %9.3f %10s %12s   (aim 0.5 s; runs %s)" % ("list 2000/50, first group", median(grouped), "-", "-",
                                                           " ".join("%.3f" % t for t in grouped)))

def median(values):
    values = sorted(values)
    return values[len(values) // 2]

runs = max(1, int(os.environ.get("TOV_BENCH_RUNS", "3")))
have = lambda tool: any(os.access(os.path.join(d, tool), os.X_OK) for d in os.environ.get("PATH", "").split(":"))

print("%-30s %9s %10s %12s   %-30s %9s %10s %12s %7s" %
      ("job", "time s", "peak MiB", "job bytes", "anchor", "time s", "peak MiB", "bytes", "ratio"))
for case in cases:
    anchor = None
    if case == "delivery-100mb":
        delivery(100)
        continue
    if case == "discovery":
        discovery(200)
        continue
    if case == "preview":
        preview_bench()
        continue
    if case == "chooser":
        chooser_bench()
        continue
    if case == "mpl":
        lists = os.path.join(root, "drive_c", "Lists")
        os.makedirs(lists, exist_ok=True)
        managed_list(os.path.join(lists, "bench.xml"), 10000, 100)
        label = "list 10000 printers/100 groups"
        start = time.monotonic()
        child = subprocess.Popen([host, "--root", root, "hub", "mpl", "dump", "C:\\Lists\\bench.xml", "--reload"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out = child.stdout.read().decode(errors="replace")
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.monotonic() - start
        if os.waitstatus_to_exitcode(status) != 0 or "10000 printers in 100 groups" not in out:
            print("%-30s failed: %s" % (label, child.stderr.read().decode(errors="replace").strip()))
            continue
        print("%-30s %9.2f %10.0f %12s" % (label, elapsed, usage.ru_maxrss / 1024.0, "-"))
        continue
    # Pages in colour, against colour anchors.
    queue = "BenchColour"
    if case in ("test-page", "mono-page"):
        if case == "test-page":
            label, args, device = "test page", ["--test-page"], "pxlcolor"
        else:
            # The same page in a monochrome job: a public DEVMODE that asks
            # for monochrome and nothing else.
            mono = bytearray(220)
            struct.pack_into("<HHHHI", mono, 64, 0x401, 0, 220, 0, 0x800)  # DM_COLOR
            struct.pack_into("<h", mono, 92, 1)  # DMCOLOR_MONOCHROME
            path = os.path.join(work, "mono.devmode")
            with open(path, "wb") as f:
                f.write(mono)
            label, args, device = "test page, monochrome", ["--test-page", "--devmode", path], "pxlmono"
        if have("gs"):
            ps = os.path.join(work, "page.ps")
            postscript_page(ps)
            out = os.path.join(work, device + ".pxl")
            anchor = ("gs %s -r600" % device, ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device,
                                               "-r600", "-sOutputFile=" + out, ps], out)
    elif case == "sheet":
        # The printing preferences opened and OK pressed, as a person does.
        script = os.path.join(work, "ok.ui")
        with open(script, "w") as f:
            f.write('sheet caption~"Bench" : click IDOK\n')
        label = "preferences opened, OK"
        try:
            times = [measure([host, "--root", root, "properties", "Bench", "--ui-script", script]) for _ in range(runs)]
        except RuntimeError as e:
            print("%-30s failed: %s" % (label, e))
            continue
        print("%-30s %9.2f %10.0f %12s" % (label, median([r[0] for r in times]), median([r[1] for r in times]), "-"))
        continue
    else:
        dpi = int(case)
        path = os.path.join(work, "picture%d.png" % dpi)
        w, h = picture(path, dpi)
        label, args = "picture %dx%d (%d dpi)" % (w, h, dpi), ["--image", path]
        if have("pngtopnm") and have("pnmtopclxl"):
            out = os.path.join(work, "netpbm.pxl")
            anchor = ("pngtopnm | pnmtopclxl -dpi %d" % dpi,
                      ["bash", "-c", 'pngtopnm "$1" | pnmtopclxl -dpi %d -colorok > "$2"' % dpi, "-", path, out], out)
    mine, theirs = [], []
    try:
        for _ in range(runs):
            # Alternated, so that a change in the machine's load falls on both.
            mine.append(ours(args, queue))
            if anchor:
                theirs.append(measure(anchor[1], anchor[2]))
    except RuntimeError as e:
        print("%-30s failed: %s" % (label, e))
        continue
    t = median([r[0] for r in mine])
    line = "%-30s %9.2f %10.0f %12d" % (label, t, median([r[1] for r in mine]), median([r[2] for r in mine]))
    if anchor:
        a = median([r[0] for r in theirs])
        line += "   %-30s %9.2f %10.0f %12d %7.2f" % (anchor[0], a, median([r[1] for r in theirs]),
                                                      median([r[2] for r in theirs]), t / a)
    print(line)
EOF
