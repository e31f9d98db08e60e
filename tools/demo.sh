#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo job in a fresh system root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo
ROOT=${TOV_DEMO_ROOT:-$PWD/demo-root}
rm -rf "$ROOT"
HOST=build/bin/tovhost
"$HOST" --root "$ROOT" root
