#!/usr/bin/env bash
# A benchmark of the driver's page output on this machine, not a timed test:
# prints the test page and page-sized pictures (Letter at 300, 600 and 1200
# dpi) through the whole driver into a fresh system root, and shows for each
# job the time, the peak memory of the printing process and the bytes of the
# job.
#
#   tools/bench.sh                   builds build/ (RelWithDebInfo, no tests) first
#   TOV_BENCH_NO_BUILD=1 TOV_BUILD_DIR=other tools/bench.sh   uses another build as it is
#   TOV_BENCH_CASES="test-page 600"  runs only these cases (test-page, mono-page, 300, 600, 1200,
#                                    delivery-100mb)
#
# delivery-100mb: a 100 MB job file waiting in the user's accounting outbox
# is sent by one run of the accounting launcher (tovhost rundll32) to a
# local server; the figure is that process's peak memory against the file
# size plus 32 MiB (the upload holds one body in memory).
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

python3 - "$HOST" "$WORK" "${TOV_BENCH_CASES:-test-page mono-page 300 600 1200 delivery-100mb}" <<'EOF'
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
ports = os.path.join(root, "ports", "FILE_")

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
        print("%-26s %9.2f %10.0f %12d  (limit %.0f MiB: %s)" % (label, elapsed, peak, seen[0], limit,
                                                                "within" if peak <= limit else "OVER"))
    else:
        print("%-26s failed: the server saw %s" % (label, seen))

print("%-26s %9s %10s %12s" % ("job", "time s", "peak MiB", "job bytes"))
for case in cases:
    if case == "delivery-100mb":
        delivery(100)
        continue
    if case == "test-page":
        label, args = "test page", ["--test-page"]
    elif case == "mono-page":
        # The same page in a monochrome job: a public DEVMODE that asks for
        # monochrome and nothing else.
        mono = bytearray(220)
        struct.pack_into("<HHHHI", mono, 64, 0x401, 0, 220, 0, 0x800)  # DM_COLOR
        struct.pack_into("<h", mono, 92, 1)  # DMCOLOR_MONOCHROME
        path = os.path.join(work, "mono.devmode")
        with open(path, "wb") as f:
            f.write(mono)
        label, args = "test page, monochrome", ["--test-page", "--devmode", path]
    else:
        dpi = int(case)
        path = os.path.join(work, "picture%d.png" % dpi)
        w, h = picture(path, dpi)
        label, args = "picture %dx%d (%d dpi)" % (w, h, dpi), ["--image", path]
    before = set(os.listdir(ports)) if os.path.isdir(ports) else set()
    start = time.monotonic()
    child = subprocess.Popen([host, "--root", root, "print", "Bench"] + args,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    error = child.stderr.read().decode(errors="replace").strip()
    if child.returncode != 0:
        print("%-26s failed: %s" % (label, error))
        continue
    made = sorted(set(os.listdir(ports)) - before)
    size = sum(os.path.getsize(os.path.join(ports, name)) for name in made)
    print("%-26s %9.2f %10.0f %12d" % (label, elapsed, usage.ru_maxrss / 1024.0, size))
EOF
