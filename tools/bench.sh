#!/usr/bin/env bash
# A benchmark of the driver's page output on this machine, not a timed test:
# prints the test page and page-sized pictures (Letter at 300, 600 and 1200
# dpi) through the whole driver into a fresh system root, and shows for each
# job the time, the peak memory of the printing process and the bytes of the
# job.
#
#   tools/bench.sh                   builds build/ (RelWithDebInfo, no tests) first
#   TOV_BENCH_NO_BUILD=1 TOV_BUILD_DIR=other tools/bench.sh   uses another build as it is
#   TOV_BENCH_CASES="test-page 600"  runs only these cases (test-page, mono-page, 300, 600, 1200, mpl)
#
# The mpl case reads a managed printer list of 10,000 printers in 100 groups
# into print paths (tovhost hub mpl dump); the aim is under 2 s and 200 MiB.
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

python3 - "$HOST" "$WORK" "${TOV_BENCH_CASES:-test-page mono-page 300 600 1200 mpl}" <<'EOF'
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

print("%-26s %9s %10s %12s" % ("job", "time s", "peak MiB", "job bytes"))
def managed_list(path, printers, groups):
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<jxmanagedprinting><Printers>\n')
        for i in range(printers):
            f.write("<Printer><GroupName>Floor %d</GroupName><PrinterName>Printer %05d</PrinterName>"
                    "<PrinterModel>JX Corrano %d</PrinterModel><IPAddress>10.%d.%d.%d</IPAddress>"
                    "<Location>Room %d</Location><duplexunit>Installed</duplexunit></Printer>\n"
                    % (i % groups, i, 4000 + i % 7, i >> 16 & 255, i >> 8 & 255, i & 255, i))
        f.write("</Printers></jxmanagedprinting>\n")

for case in cases:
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
            print("%-26s failed: %s" % (label, child.stderr.read().decode(errors="replace").strip()))
            continue
        print("%-26s %9.2f %10.0f %12s" % (label, elapsed, usage.ru_maxrss / 1024.0, "-"))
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
