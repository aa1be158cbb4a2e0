#!/usr/bin/env bash
# Starts the program from a build folder (`make run` calls this after building):
#   bash scripts/run.sh <build-dir>
# On a desktop it simply runs the program. With no display at all (no DISPLAY, no
# WAYLAND_DISPLAY) it shows that the program works anyway: it runs it on a private Xvfb
# screen, waits until the page has been drawn, saves a screenshot of the window,
# says where, and closes the program again.
set -euo pipefail
build=${1:-build}
program=$build/launcher/tallimore
[ -x "$program" ] || { echo "run.sh: no program at $program (build first)" >&2; exit 1; }
# The program's name (its window title) as this build has it.
name=$(sed -n 's/^inline constexpr const char \*name = "\(.*\)";$/\1/p' "$build/generated/app_info.hpp")
[ -n "$name" ] || { echo "run.sh: no app name in $build/generated/app_info.hpp" >&2; exit 1; }

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "run.sh: no display, and no $tool to make one" >&2; exit 1; }
done

# Asks window $1 to close the way a window manager does: a WM_DELETE_WINDOW message,
# then a round trip so that it has reached the server before perl exits.
close_window() {
  perl -MX11::Protocol -e '
    my $x = X11::Protocol->new;
    my $window = $ARGV[0];
    my $delete = pack("L5", $x->atom("WM_DELETE_WINDOW"), 0, 0, 0, 0);
    $x->SendEvent($window, 0, 0, $x->pack_event(name => "ClientMessage", window => $window,
      format => 32, type => $x->atom("WM_PROTOCOLS"), data => $delete));
    $x->GetInputFocus;
  ' "$1"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/tallimore-run.XXXXXX")
xvfb_pid='' app_pid=''
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: the server picks a free display number and writes it to us.
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
# Limits are generous: a busy machine may take a while for each step.
for _ in $(seq 600); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "run.sh: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
echo "No display here: running $name on a virtual screen ($DISPLAY)."
# The program is started once the screen lets a client in (once, the program found no
# display right after Xvfb had named it).
for _ in $(seq 600); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done

"$program" &
app_pid=$!
# xdotool ends with an X error when a window goes while it searches (a start makes and drops
# a few), so it is asked again until the window is there, or the program has ended.
window=''
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n1) || true
  [ -n "$window" ] && break
  if ! kill -0 "$app_pid" 2>/dev/null; then
    status=0
    wait "$app_pid" || status=$?
    app_pid=''
    echo "run.sh: $name ended (exit status $status) before its window appeared" >&2
    exit 1
  fi
  sleep 0.1
done
[ -n "$window" ] || { echo "run.sh: the window did not appear within 60 s" >&2; exit 1; }

# The page has been drawn once two shots in a row are the same and show more than a
# blank window.
shot=$build/tallimore-screenshot.png
previous='' drawn=''
for _ in $(seq 120); do
  sleep 0.5
  import -window "$window" "$work/shot.png" 2>/dev/null || continue
  colours=$(identify -format '%k' "$work/shot.png")
  current=$(md5sum <"$work/shot.png")
  if [ "$colours" -gt 16 ] && [ "$current" = "$previous" ]; then
    drawn=yes
    break
  fi
  previous=$current
done
[ -n "$drawn" ] || { echo "run.sh: the page did not settle within 60 s" >&2; exit 1; }
cp "$work/shot.png" "$shot"
echo "$name is running; a screenshot of its window is at $(realpath "$shot")"

# True once the program has ended, waiting up to $1 seconds for it.
ended_within() {
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$app_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Close it as a window manager's close button does (WM_DELETE_WINDOW). Should that
# fail, SIGTERM: the program closes the same way on it. (It may have ended already.)
if ! close_window "$window"; then
  echo "run.sh: could not ask the window to close; sending SIGTERM instead" >&2
  kill -TERM "$app_pid" 2>/dev/null || true
fi
# A program that ignores the close must not keep `make run` waiting for ever.
if ! ended_within 10; then
  echo "run.sh: $name did not close within 10 s; sending SIGTERM" >&2
  kill -TERM "$app_pid" 2>/dev/null || true
  if ! ended_within 5; then
    echo "run.sh: $name did not end within 5 s of SIGTERM; sending SIGKILL" >&2
    kill -KILL "$app_pid" 2>/dev/null || true
  fi
fi
status=0
wait "$app_pid" || status=$?
app_pid=''
echo "$name closed (exit status $status)."
exit "$status"
