#!/usr/bin/env bash
# The installed program, started from a DESTDIR installation of this build with nothing of the build tree
# on its way (no TAVROLIN_RES_DIR, a private home): its files are where a desktop and the program look for
# them, its window opens on a private Xvfb with the connections page drawn and closes on SIGTERM, and an
# import from the command line brings two messages from a private Dovecot into an SQLite table.
# Usage: installed_program_test.sh CMAKE BUILD_DIR BINDIR LIBDIR DATADIR SEED_TOOL SCRIPTS_LIB
# (BINDIR, LIBDIR and DATADIR as the build's full install paths).
set -euo pipefail
cmake=$1 build=$2 bindir=$3 libdir=$4 datadir=$5 seed=$6 scripts_lib=$7
source "$scripts_lib/mailbox.sh"
source "$scripts_lib/orders.sh"

work=$(mktemp -d /tmp/tavrolin-install.XXXXXX)
root="$work/root"
program="$root$bindir/tavrolin"
xvfb_pid="" display_number="" window_pid=""

# Ends a process of ours by pid, at once when it does not end within the seconds given.
stop_process() {  # PID SECONDS
  local pid=$1 tries=$(($2 * 10))
  kill -TERM "$pid" 2>/dev/null || return 0
  while kill -0 "$pid" 2>/dev/null && ((tries-- > 0)); do sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}

# Dovecot's master ends its processes as it ends.
stop_mailbox() {
  local master
  master=$(cat "${MAILBOX_DIR:-/nonexistent}/run/master.pid" 2>/dev/null) || return 0
  stop_process "$master" 10
}

cleanup() {
  [ -z "$window_pid" ] || stop_process "$window_pid" 10
  [ -z "$xvfb_pid" ] || stop_process "$xvfb_pid" 10
  stop_mailbox
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Waits up to SECONDS for COMMAND to succeed.
wait_for() {  # SECONDS COMMAND...
  local tries=$(($1 * 10))
  shift
  until "$@"; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
}

activity_log() { cat "$XDG_DATA_HOME/Dravik Tavrolin/logs/"*/*.txt 2>/dev/null; }

echo "== Installing with DESTDIR=$root"
DESTDIR="$root" "$cmake" --install "$build" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
entry="$root$datadir/applications/tavrolin.desktop"
for file in "$program" "$root$libdir/tavrolin/tavrolin-window.so" "$root$datadir/tavrolin/res/english.lang" \
    "$root$datadir/tavrolin/res/pictures/connections.svg" "$entry" \
    "$root$datadir/icons/hicolor/scalable/apps/tavrolin.svg"; do
  [ -f "$file" ] || fail "not installed: ${file#"$root"}"
done
[ -x "$program" ] || fail "the installed program is not executable"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
# The entry names the program and the icon as they are installed, found through PATH and the icon theme.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$root$bindir/$exec_name" ] || fail "the entry's Exec=$exec_name is not the installed program"
[ -f "$root$datadir/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "the entry's Icon=$icon_name is not installed"

# A private home, and no way out: the update check goes to a closed loopback port, the session bus to none.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset TAVROLIN_RES_DIR QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
export QTWEBENGINE_DISABLE_SANDBOX=1 TAVROLIN_UPDATE_URL=http://127.0.0.1:1
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-bus"

echo "== A mailbox and a connection into an SQLite table"
# A port found free may be taken before Dovecot listens on it (the machine runs other tests): try again.
for attempt in 1 2 3; do
  mailbox_start "$work/mail-$attempt" && break
  [ "$attempt" -lt 3 ] || fail "Dovecot did not start"
done
mailbox_add_user orders smoke-password
target="$work/orders.db"
sqlite3 "$target" "CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, order_number INTEGER)"
export SMOKE_PASSWORD=smoke-password
account=$("$seed" account email=orders@smoke.example type=0 host=127.0.0.1 port="$MAILBOX_IMAP_PORT" \
  user=orders password-env=SMOKE_PASSWORD)
"$seed" connection name="Shop orders" account="$account" odbc="DRIVER={SQLite3};Database=$target" \
  table=orders "field=order_number|Order number:" >/dev/null

echo "== The window on a private X server"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -nolisten unix 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
# Xvfb writes its display number once it accepts clients.
wait_for 30 grep -q . "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
display_number=$(head -n 1 "$work/display")
export DISPLAY=":$display_number"

# A session of its own, so that the browser engine's helper processes can be checked for after the exit.
# As root (CI) the window turns the engine's sandbox off itself: it starts without the variable.
as_root=false
window_environment=()
if [ "$(id -u)" -eq 0 ]; then
  as_root=true
  window_environment=(-u QTWEBENGINE_DISABLE_SANDBOX)
fi
QT_QPA_PLATFORM=xcb setsid env "${window_environment[@]}" "$program" >"$work/window.out" 2>&1 &
window_pid=$!
window_id() { xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Dravik Tavrolin [0-9].*/\1/p' | head -n 1; }
window_shown() {
  kill -0 "$window_pid" 2>/dev/null || { cat "$work/window.out"; fail "the window's process ended"; }
  local id
  id=$(window_id)
  [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'
}
wait_for 60 window_shown || { cat "$work/window.out"; fail "no window titled 'Dravik Tavrolin' appeared"; }
activity_log | grep -q 'Starting Dravik Tavrolin' || fail "the window's start is not in the activity log"
if $as_root; then
  activity_log | grep -q "Running as root: the pages are shown without the browser engine's sandbox." ||
    fail "the window as root does not say that the engine's sandbox is off"
fi

# The page area (below the 60-pixel band of buttons, above the 150-pixel log: ui/MainWindowLayout) holds
# more than one colour once the connections page is drawn.
page_drawn() {
  xwd -silent -id "$(window_id)" >"$work/window.xwd" || return 1
  python3 - "$work/window.xwd" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", data[:100])
header_size, width, height = fields[0], fields[4], fields[5]
bits_per_pixel, bytes_per_line, masks, colours = fields[11], fields[12], fields[14:17], fields[19]
if bits_per_pixel != 32:
    sys.exit("unexpected XWD format: %d bits a pixel" % bits_per_pixel)
mask = masks[0] | masks[1] | masks[2]
pixels = data[header_size + 12 * colours:]
seen = set()
for y in range(61, height - 150, 3):
    row = pixels[y * bytes_per_line:(y + 1) * bytes_per_line]
    for x in range(0, width, 3):
        seen.add(struct.unpack_from("<I", row, 4 * x)[0] & mask)
sys.exit(0 if len(seen) > 1 else 1)
PYTHON
}
wait_for 60 page_drawn || fail "the window's page area stayed blank"
echo "   window $(window_id) shows its page"

stop_process "$window_pid" 60
code=0
wait "$window_pid" || code=$?
session=$window_pid
window_pid=""
# It closes as its Exit does and then ends by the signal, as a service manager expects.
activity_log | grep -q 'Stop requested by SIGTERM; the window closes.' || fail "the window's stop is not in the activity log"
[ "$code" -eq $((128 + 15)) ] || { cat "$work/window.out"; fail "the window ended with code $code, not by SIGTERM"; }
no_session_left() { ! pgrep -s "$session" >/dev/null; }
wait_for 10 no_session_left || fail "processes of the window are left: $(pgrep -s "$session" | tr '\n' ' ')"

stop_process "$xvfb_pid" 10
wait "$xvfb_pid" || true
xvfb_pid=""
[ ! -e "/tmp/.X11-unix/X$display_number" ] && [ ! -e "/tmp/.X$display_number-lock" ] || fail "Xvfb left its files behind"
unset DISPLAY

echo "== A command-line import"
for number in 1001 1002; do
  order_message "$number" >"$work/order.eml"
  mailbox_add_message orders "$work/order.eml"
done
code=0
"$program" /silent >"$work/import.out" 2>&1 || code=$?
cat "$work/import.out"
[ "$code" -eq 0 ] || { activity_log; fail "tavrolin /silent ended with code $code"; }
[ ! -s "$work/import.out" ] || fail "tavrolin /silent wrote to its output"
activity_log | grep -q 'Command-line run finished.' || { activity_log; fail "the import's end is not in the activity log"; }
rows=$(sqlite3 "$target" "SELECT group_concat(order_number, ' ') FROM (SELECT order_number FROM orders ORDER BY order_number)")
[ "$rows" = "1001 1002" ] || { activity_log; fail "imported order numbers: '$rows', expected '1001 1002'"; }
echo "   imported orders: $rows"
echo "== The installed program works"
