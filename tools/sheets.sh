#!/usr/bin/env bash
# Draws every page of each model's printing preferences and printer
# properties to PNG: the package installed into a fresh system root, a queue
# of each of the four models and one of the class driver, bound to the
# package's print processor, each sheet opened headless once to read its tab
# row and once for each page it names, and each page pictured as it shows.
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
# queue|driver (empty: the class driver)
MODELS=(
  "Office|TOV Office 4600 Color"
  "Finisher|TOV Office 7200 MFP"
  "Simple|TOV Office 3300 Color"
  "Mono|TOV Office 4000"
  "Class|"
)
# The titles of the sheet's tabs, one a line, as its window dump names them.
pages_of() {
  local queue=$1
  shift
  local script="$ROOT/tabs.ui" dump="$ROOT/tabs"
  rm -rf "$dump"
  echo "sheet caption~\"$queue\" : dump; click IDCANCEL" >"$script"
  run properties "$queue" "$@" --ui-script "$script" --ui-dump "$dump" >/dev/null
  grep -ho 'SysTabControl32 .* tabs=\[[^]]*\]' "$dump"/* | head -n 1 |
    sed -e 's/.*tabs=\[//' -e 's/\]$//' | grep -o '"[^"]*"' | tr -d '"'
}
for entry in "${MODELS[@]}"; do
  IFS='|' read -r queue driver <<<"$entry"
  add=(printer add "$queue" --port LPT1: --print-processor tovproc)
  [ -n "$driver" ] && add+=(--driver "$driver")
  run "${add[@]}" >/dev/null
  # The queue's start-up fills its shortcut pools from the helper XML.
  run quickset rebuild "$queue" >/dev/null
  for kind in document device; do
    options=()
    [ "$kind" = device ] && options=(--device)
    mapfile -t list < <(pages_of "$queue" "${options[@]}")
    for page in "${list[@]}"; do
      # One opening a page: the sheet is pictured as it ends, on that page.
      script="$ROOT/page.ui"
      shots="$ROOT/shots"
      rm -rf "$shots"
      echo "sheet caption~\"$queue\" : page \"$page\"; click IDCANCEL" >"$script"
      run properties "$queue" "${options[@]}" --ui-script "$script" --ui-png "$shots" >/dev/null
      picture=$(ls "$shots"/*-end.png | head -n 1)
      cp "$picture" "$OUT/$queue-$kind-$(echo "$page" | tr ' /' '-_' | tr -d '&').png"
    done
  done
done
ls "$OUT"/*.png | wc -l | xargs echo "pictures in $OUT:"
