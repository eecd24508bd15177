#!/bin/sh
# The module in the real GNOME Files, on a headless X server with a private
# session bus, in a private mount namespace where the built module is bound
# over Nautilus's extension folder, so that no copy is left behind and two
# runs cannot collide: a choice in the submenu writes the request that the
# stand-in Finder writes, "Tax_2024" keeps its underscore, a republish
# shows at the next right-click, a second window's menu and the older
# window's write the destinations they show, the sample's repeated titles
# each open their own page, a menu left open across a republish writes
# what it shows, 200 selection changes and right-clicks leave Nautilus's
# memory within 48 MiB, and a right-click with 10,000 destinations in three shapes
# and with 100,000 stays within 150 ms of one without a snapshot, a
# selection change within 50 ms. Screenshots of the open menus go to
# build/logs/; the stage's folder is removed when it passes, kept and named
# when it fails.
#
# tools/nautilus-stage.sh [BUILD_DIR [MODULE]]
#
# BUILD_DIR (default: build/default) gives the tools; MODULE (default: the
# one built there) is the module Nautilus loads, such as a package's.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = --inside ]; then
  phase=$2
else
  build=$(cd "${1:-$root/build/default}" && pwd)
  missing=""
  for tool in nautilus Xvfb xdotool import dbus-run-session bwrap pkg-config; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
  done
  if [ -n "$missing" ]; then
    echo "skipped: not installed:$missing (tools/install-deps.sh --desktop installs them)"
    exit 0
  fi
  module=${2:-$build/frontends/nautilus/libskiffwise-nautilus.so}
  if [ ! -f "$module" ]; then
    echo "skipped: $module is missing (was libnautilus-extension-dev installed for the build?)"
    exit 0
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/skiffwise-nautilus-XXXXXX")
  # Removed when the stage passes, kept for a look when it fails.
  # The session's services may still be writing their caches there a
  # moment after the session ends.
  remove_work() {
    for try in 1 2 3 4 5; do
      rm -rf "$work" 2>/dev/null && return 0
      sleep 1
    done
    rm -rf "$work"
  }
  trap 'status=$?; if [ "$status" -eq 0 ]; then remove_work; else echo "kept for a look: $work"; fi; exit "$status"' EXIT
  mkdir -p "$work/extensions" "$work/home" "$work/data" "$work/config" "$work/cache" "$work/run" "$work/files" \
    "$work/tmp"
  chmod 700 "$work/run"
  cp "$module" "$work/extensions/"
  export SKIFFWISE_STAGE_WORK="$work" SKIFFWISE_STAGE_BUILD="$build" SKIFFWISE_STAGE_LOGS="$root/build/logs"
  mkdir -p "$SKIFFWISE_STAGE_LOGS"
  bwrap --dev-bind / / --bind "$work/extensions" "$(pkg-config --variable=extensiondir libnautilus-extension-4)" \
    --die-with-parent -- "$0" --inside display
  exit 0
fi

work=$SKIFFWISE_STAGE_WORK
build=$SKIFFWISE_STAGE_BUILD
logs=$SKIFFWISE_STAGE_LOGS
host="$build/tools/host/skiffwise-host"
finder="$build/tools/skiffwise-finder"

fail() {
  echo "FAILED: $*"
  exit 1
}

# until SECONDS COMMAND...: retries COMMAND until it succeeds.
until_true() {
  tries=$(($1 * 10))
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

case $phase in
display)
  # A display of its own: Xvfb picks a free number and writes it.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  until_true 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(cat "$work/display")" HOME="$work/home" XDG_DATA_HOME="$work/data"
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
  # The session's services leave their own temporary files there too.
  export TMPDIR="$work/tmp"
  export GDK_BACKEND=x11 GSK_RENDERER=cairo
  status=0
  dbus-run-session -- "$0" --inside session || status=$?
  kill "$xvfb" 2>/dev/null || true
  exit "$status"
  ;;
esac

# The session: the snapshot, Nautilus, and the choices.
files="$work/files"
mkdir -p "$files/other"
touch "$files/a.txt" "$files/other/b.txt"
tree() {
  # $1: the folder the destinations lie in, $2: the last root's name
  printf '{"generated":"2026-12-18T09:00:00Z","roots":[{"name":"Work","path":"%s/Work","children":[{"name":"Invoices","path":"%s/Work/Invoices","children":[]}]},{"name":"Photos","path":"%s/Photos","children":[]},{"name":"%s","path":"%s/%s","children":[]}]}' \
    "$1" "$1" "$1" "$2" "$1" "$2"
}
tree /home/me Tax_2024 >"$work/first.json"
"$host" publish "$work/first.json" >/dev/null || fail "cannot publish the first snapshot"

nautilus --select "$files/a.txt" >"$logs/nautilus-app.log" 2>&1 &
nautilus=$!
trap 'nautilus -q >/dev/null 2>&1 || kill "$nautilus" 2>/dev/null || true' EXIT

windows() { xdotool search --onlyvisible --class nautilus 2>/dev/null | sort; }
# new_window KNOWN: the one visible Nautilus window not in KNOWN.
new_window() {
  for each in $(windows); do
    case " $1 " in *" $each "*) ;; *) echo "$each" && return 0 ;; esac
  done
  return 1
}
until_true 30 new_window "" || fail "no Nautilus window appeared"
first=$(new_window "")

# open_entry WINDOW: opens the selection's menu with the keyboard and goes
# into "Skiffwise" (the extensions' place, just above Properties, the last
# item).
open_entry() {
  # No window manager: raised and focused by hand, both windows lying at 0,0.
  xdotool windowraise "$1"
  xdotool windowfocus --sync "$1"
  # Out of the menu's way: an item under the pointer takes the keyboard.
  xdotool mousemove 1279 799
  sleep 0.5
  xdotool key --clearmodifiers shift+F10
  sleep 0.8
  xdotool key Up Up Right
  sleep 0.8
}

# choose WINDOW DOWNS SHOT: in "Skiffwise", photographs the page and
# activates the item DOWNS below the submenu's header.
choose() {
  open_entry "$1"
  import -window root "$logs/$3"
  i=0
  while [ "$i" -lt "$2" ]; do
    xdotool key Down
    i=$((i + 1))
  done
  sleep 0.3
  xdotool key Return
}

# take: the one request that the last choice wrote, without its file name.
take() {
  until_true 10 sh -c "ls '$XDG_DATA_HOME/Skiffwise/Requests/' | grep -q '\\.json\$'" || fail "no request was written"
  "$host" take | sed 's/^{"file":"[^"]*",/{/'
}

# Window and menus are ready a moment after the window maps.
sleep 2
choose "$first" 3 nautilus-menu.png
chosen=$(take)
"$finder" choose --tag 3 -- "$files/a.txt" >/dev/null || fail "the stand-in Finder wrote no request"
expected=$(take)
[ "$chosen" = "$expected" ] || fail "Nautilus wrote $chosen, the stand-in Finder $expected"
case $chosen in *'"dest":"\/home\/me\/Tax_2024"'*) ;; *) fail "Tax_2024 wrote $chosen" ;; esac
echo "first window: $chosen"

# A republish shows at the next right-click on the same selection, since
# the module tells Nautilus that its items changed.
tree /srv/new Archive_2025 >"$work/second.json"
"$host" publish "$work/second.json" >/dev/null || fail "cannot publish the second snapshot"
sleep 1
choose "$first" 3 nautilus-after-republish.png
chosen=$(take)
case $chosen in *'"dest":"\/srv\/new\/Archive_2025","sources":["'*'\/a.txt"]'*) ;; *) fail "after the republish the window wrote $chosen" ;; esac
echo "same window after a republish: $chosen"

# A second window, whose menu is built after the republish.
nautilus --select "$files/other/b.txt" >>"$logs/nautilus-app.log" 2>&1 || fail "no second window"
until_true 30 new_window "$first" || fail "no second Nautilus window appeared"
second=$(new_window "$first")
sleep 2
choose "$second" 3 nautilus-second-window.png
chosen=$(take)
case $chosen in *'"dest":"\/srv\/new\/Archive_2025","sources":["'*'\/b.txt"]'*) ;; *) fail "the second window wrote $chosen" ;; esac
echo "second window: $chosen"

# Back in the older window, whose item still writes the tree it shows.
choose "$first" 2 nautilus-older-window.png
chosen=$(take)
case $chosen in *'"dest":"\/srv\/new\/Photos","sources":["'*'\/a.txt"]'*) ;; *) fail "the older window wrote $chosen" ;; esac
echo "older window: $chosen"

# keys WINDOW SHOT KEY...: in "Skiffwise", presses each KEY (a page opening
# at each Right), photographs the page reached and presses Return.
keys() {
  open_entry "$1"
  shot=$2
  shift 2
  for key in "$@"; do
    xdotool key "$key"
    if [ "$key" = Right ]; then sleep 0.6; else sleep 0.1; fi
  done
  import -window root "$logs/$shot"
  xdotool key Return
}

# The sample, whose branches repeat titles ("2025" under Work > Invoices
# and under Photos): each opens its own page.
"$host" publish "$root/samples/menu-snapshot.json" >/dev/null || fail "cannot publish the sample"
sleep 1
keys "$first" nautilus-sample.png Down Right Down Down Right Down Down Down Right Down Down Down Down
chosen=$(take)
case $chosen in *'"dest":"\/Users\/robin\/Work\/Invoices\/2025\/03 March"'*) ;; *) fail "Work > Invoices > 2025 > 03 March wrote $chosen" ;; esac
echo "sample: $chosen"

# A menu left open while the host republishes: its item writes what it
# shows, though Nautilus rebuilds the items under it.
tree /srv/new Archive_2025 >"$work/second.json"
"$host" publish "$work/second.json" >/dev/null || fail "cannot publish the second snapshot again"
sleep 1
open_entry "$first"
xdotool key Down Down
printf '{"generated":"2026-12-18T09:00:00Z","roots":[{"name":"Alpha","path":"/b/Xray","children":[]},{"name":"Beta","path":"/b/Yankee","children":[]},{"name":"Gamma","path":"/b/Zulu","children":[]}]}' >"$work/third.json"
"$host" publish "$work/third.json" >/dev/null || fail "cannot publish the third snapshot"
sleep 1.5
import -window root "$logs/nautilus-open-across-republish.png"
xdotool key Return
chosen=$(take)
case $chosen in *'"dest":"\/srv\/new\/Photos"'*) ;; *) fail "the menu left open across a republish wrote $chosen" ;; esac
echo "menu left open across a republish: $chosen"

# Snapshots of many destinations, in three shapes: wide ROOTS CHILDREN,
# ROOTS branches of CHILDREN leaves; tree ARITY DEPTH, ARITY children a
# branch, DEPTH levels; chains COUNT DEPTH, COUNT branches of one child,
# DEPTH levels.
snapshot_of() {
  awk -v shape="$1" -v a="$2" -v b="$3" '
    function node(name, path, depth, arity,   i) {
      printf "{\"name\":\"%s\",\"path\":\"%s\",\"children\":[", name, path
      if (depth > 1) for (i = 0; i < arity; i++) { if (i) printf ","; node("Node " i, path "/" i, depth - 1, arity) }
      printf "]}"
    }
    BEGIN {
      printf "{\"generated\":\"2026-12-18T09:00:00Z\",\"roots\":["
      for (r = 0; r < a; r++) {
        if (r) printf ","
        if (shape == "wide") node("Root " r, "/big/" r, 2, b)
        else if (shape == "tree") node("Root " r, "/big/" r, b, a)
        else {
          # Without recursion, which awk bounds.
          path = "/big/" r
          for (d = 0; d < b; d++) {
            printf "{\"name\":\"Level %d\",\"path\":\"%s\",\"children\":[", d, path
            path = path "/" d
          }
          for (d = 0; d < b; d++) printf "]}"
        }
      }
      printf "]}"
    }'
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# reselect: selects the other of the folder's two items, a.txt and other.
side=Left
reselect() {
  if [ "$side" = Left ]; then side=Right; else side=Left; fi
  xdotool key "$side"
}
popups() { xdotool search --onlyvisible --class nautilus 2>/dev/null | wc -l; }
# menu_ms: from the key that opens the selection's menu to its popover
# showing, in milliseconds; the menu is closed again.
menu_ms() {
  before=$(popups)
  start=$(now_ms)
  xdotool key --clearmodifiers shift+F10
  tries=3000
  while [ "$(popups)" -le "$before" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "no menu showed within a minute"
  done
  end=$(now_ms)
  sleep 0.2
  xdotool key Escape
  sleep 0.2
  echo $((end - start))
}
# stall_ms: the longest that Nautilus's main loop takes to answer on the
# bus in the moments after the selection changes, in milliseconds.
stall_ms() {
  reselect
  longest=0
  for ping in 1 2 3 4 5 6 7 8 9 10; do
    start=$(now_ms)
    gdbus call --session --dest org.gnome.Nautilus --object-path /org/gnome/Nautilus \
      --method org.gtk.Actions.List >/dev/null || fail "Nautilus does not answer on the bus"
    took=$(($(now_ms) - start))
    [ "$took" -le "$longest" ] || longest=$took
  done
  echo "$longest"
}
# median COMMAND: the median of five runs of COMMAND's figure.
median() {
  for run in 1 2 3 4 5; do "$@"; done | sort -n | sed -n 3p
}
rss_kib() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$nautilus/status"; }

xdotool windowraise "$first"
xdotool windowfocus --sync "$first"
rm -f "$XDG_DATA_HOME/Skiffwise/menu-snapshot.json"
sleep 1
bare_menu=$(median menu_ms)
bare_stall=$(median stall_ms)
echo "no snapshot: menu shown in $bare_menu ms, selection change answered in $bare_stall ms"

for shape in "wide 100 99" "tree 10 4" "chains 40 250"; do
  # shellcheck disable=SC2086
  snapshot_of $shape >"$work/many.json"
  "$host" publish "$work/many.json" >/dev/null || fail "cannot publish $shape"
  sleep 1
  menu=$(median menu_ms)
  stall=$(median stall_ms)
  echo "$shape: menu shown in $menu ms, selection change answered in $stall ms"
  [ "$menu" -le $((bare_menu + 150)) ] || fail "with $shape the menu took $menu ms, $bare_menu ms without"
  [ "$stall" -le $((bare_stall + 50)) ] || fail "with $shape a selection change took $stall ms, $bare_stall ms without"
done
snapshot_of wide 100 99 >"$work/many.json"
"$host" publish "$work/many.json" >/dev/null || fail "cannot publish 10,000 destinations"
sleep 1

# A long session on the same snapshot, after the same session without one
# for comparison: what each menu took is given back. The module's items
# and states stay bounded there (about 113 items and 3 states alive at
# any time), but GTK and Nautilus 43 keep some 160 KiB a popup of a fresh
# menu of that size, some 32 MiB over the session; a module that kept its
# menus adds more than 60 MiB to that.
rm -f "$XDG_DATA_HOME/Skiffwise/menu-snapshot.json"
sleep 1
session=200
# The session: a selection change and a right-click, again and again.
click_session() {
  i=0
  while [ "$i" -lt "$session" ]; do
    reselect
    sleep 0.05
    xdotool key --clearmodifiers shift+F10
    sleep 0.15
    xdotool key Escape
    sleep 0.05
    i=$((i + 1))
  done
  sleep 1
}
rss_start=$(rss_kib)
click_session
echo "$session selection changes and right-clicks without a snapshot: Nautilus's RSS $rss_start KiB, then $(rss_kib) KiB"
"$host" publish "$work/many.json" >/dev/null || fail "cannot publish 10,000 destinations again"
sleep 1
for warm in 1 2 3 4 5 6 7 8 9 10; do menu_ms >/dev/null; done
rss_before=$(rss_kib)
click_session
rss_after=$(rss_kib)
echo "$session selection changes and right-clicks with 10,000 destinations: Nautilus's RSS $rss_before KiB, then $rss_after KiB"
[ "$rss_after" -le $((rss_before + 48 * 1024)) ] || fail "Nautilus grew from $rss_before KiB to $rss_after KiB"

snapshot_of wide 1000 99 >"$work/many.json"
"$host" publish "$work/many.json" >/dev/null || fail "cannot publish 100,000 destinations"
sleep 1
menu=$(median menu_ms)
echo "100,000 destinations: menu shown in $menu ms"
[ "$menu" -le $((bare_menu + 150)) ] || fail "with 100,000 destinations the menu took $menu ms, $bare_menu ms without"
open_entry "$first"
import -window root "$logs/nautilus-100000.png"
xdotool key Escape Escape
echo "nautilus: every choice wrote the destination its item showed"
