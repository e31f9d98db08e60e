#!/usr/bin/env bash
# Runs a command (a test binary, say) in a network namespace of its own that
# has only loopback, with every connect and send of it and its children
# traced, and fails when one went anywhere but loopback or to port 53: the
# tests' own name servers listen on free ports of 127.0.0.1, so a question
# to port 53 is one asked of the machine's resolver, which a test must never
# ask. Needs unshare (with the right to make a network namespace) and strace.
#   tools/offline-check.sh build-test/bin/bidi_tests --gtest_brief=1
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
unshare -n sh -c 'ip link set lo up 2>/dev/null || true; exec "$@"' sh \
  strace -f --seccomp-bpf -qq -e signal=none -e trace=connect,sendto,sendmsg,sendmmsg -s 0 -o "$trace" "$@"
status=$?
# Destinations other than loopback, and anything sent to port 53.
leaks=$(grep -E 'sin_port=htons\(53\)|sin6_port=htons\(53\)|inet_addr\("[^"]*"\)|inet_pton\(AF_INET6, "[^"]*"' "$trace" |
  grep -Ev 'inet_addr\("127\.[0-9.]+"\)|inet_addr\("0\.0\.0\.0"\)|inet_pton\(AF_INET6, "(::1|::ffff:127\.[0-9.]+|::)"' |
  grep -E . ; grep -E 'sin6?_port=htons\(53\)' "$trace")
if [ -n "$leaks" ]; then
  echo "== sent off loopback or asked of the machine's resolver:" >&2
  printf '%s\n' "$leaks" | sort -u | head -40 >&2
  exit 1
fi
exit $status
