#!/usr/bin/env bash
# Installs what is missing, builds, and prints a test page through the whole
# driver (render plug-in included), with a text watermark, into a PJL/PCL XL
# file in a fresh system root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOV_BUILD_TESTS=OFF
ROOT=${TOV_DEMO_ROOT:-$PWD/demo-root}
rm -rf "$ROOT"
HOST=${TOV_BUILD_DIR:-build}/bin/tovhost
"$HOST" --root "$ROOT" driver install --from drivers
# The queue takes the family's colour office model, one of the drivers
# `driver install` registered (`driver list` names them).
"$HOST" --root "$ROOT" printer add Demo --driver "TOV Office 4600 Color" --port FILE:
"$HOST" --root "$ROOT" print Demo --test-page --watermark "${TOV_DEMO_WATERMARK:-Demo}"
OUT=$(ls -t "$ROOT"/ports/FILE_/*.prn | head -n 1)
echo "The job's PJL/PCL XL stream is in $OUT ($(stat -c %s "$OUT") bytes); its page carries the watermark"
