#!/usr/bin/env bash
# Draws every page of each model's printing preferences and printer
# properties to PNG: the package installed into a fresh system root, a queue
# of each model bound to the package's print processor, each sheet opened
# headless once for each of its pages, and each page pictured as it shows.
#   tools/sheets.sh [OUT]   (OUT defaults to sheets/; TOV_BUILD_DIR picks the build)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-sheets}
HOST=${TOV_BUILD_DIR:-build}/bin/tovhost
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
rm -rf "$OUT"
mkdir -p "$OUT"
run() { "$HOST" --root "$ROOT" "$@"; }
run driver install --from drivers >/dev/null
# queue|driver|document pages|device pages
MODELS=(
  "Office|TOV Office 4600 Color|Printing Shortcuts,Paper/Quality,Effects,Finishing,Output,Job Storage,Color,Services,Advanced|Device Settings"
  "Finisher|TOV Office 7200 MFP|Paper/Quality,Effects,Finishing,Output,Job Storage,Job Accounting,Advanced|Device Settings"
  "Simple|TOV Office 3300 Color|Printing Shortcuts,Color,Advanced|Device Settings"
)
port=1
for entry in "${MODELS[@]}"; do
  IFS='|' read -r queue driver docPages devPages <<<"$entry"
  run printer add "$queue" --driver "$driver" --port "LPT$port:" --print-processor tovproc >/dev/null
  port=$((port + 1))
  # The queue's start-up fills its shortcut pools from the helper XML.
  run quickset rebuild "$queue" >/dev/null
  for kind in document device; do
    pages=$docPages
    options=()
    if [ "$kind" = device ]; then
      pages=$devPages
      options=(--device)
    fi
    IFS=',' read -ra list <<<"$pages"
    for page in "${list[@]}"; do
      # One opening a page: the sheet is pictured as it ends, on that page.
      script="$ROOT/page.ui"
      shots="$ROOT/shots"
      rm -rf "$shots"
      echo "sheet caption~\"$queue\" : page \"$page\"; click IDCANCEL" >"$script"
      run properties "$queue" "${options[@]}" --ui-script "$script" --ui-png "$shots" >/dev/null
      picture=$(ls "$shots"/*-end.png | head -n 1)
      cp "$picture" "$OUT/$queue-$kind-$(echo "$page" | tr ' /' '-_').png"
    done
  done
done
ls "$OUT"/*.png | wc -l | xargs echo "pictures in $OUT:"
