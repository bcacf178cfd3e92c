#!/usr/bin/env bash
# run_with_private_tmp: a file that one of the wrapped processes leaves in /tmp fails the pass and is named,
# while one that another program writes into the system's /tmp meanwhile is never counted.
set -uo pipefail
. "$1/private-tmp.sh"
failures=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi; }

out="$(run_with_private_tmp selftest sh -c 'touch /tmp/psqlodbc_1234.log; mkdir /tmp/qt_temp-x' 2>&1)"
status=$?
check "a trace file left by a test process fails the pass" '[ "$status" -ne 0 ]'
check "the leftovers are named" 'grep -q "psqlodbc_1234.log" <<<"$out" && grep -q "qt_temp-x" <<<"$out"'
dir="$(sed -n 's/.*temporary folder \(\/[^:]*\):$/\1/p' <<<"$out")"
[ -n "$dir" ] && rm -rf "$dir"

if [ "$(id -u)" -eq 0 ]; then
    other="/tmp/psqlodbc_other_$$.log"
    # Another program writes into the system's /tmp while the pass runs.
    out="$(run_with_private_tmp selftest sh -c "sleep 0.2; test ! -e $other" 2>&1 & sleep 0.1; touch "$other"; wait)"
    status=$?
    rm -f "$other"
    check "a file another program writes meanwhile does not count" '[ "$status" -eq 0 ]'
else
    echo "skipped: the private mount needs root"
fi

out="$(run_with_private_tmp selftest sh -c 'exit 7' 2>&1)"
status=$?
check "the command's own failure is kept" '[ "$status" -eq 7 ]'
[ "$failures" -eq 0 ]
