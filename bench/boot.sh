#!/usr/bin/env bash
# Boot with all content current: process start to the Lua start hook, minus the designed waits (the
# start-up scene's 0.25 s opening animation and the boot window's 0.3 s before the hand-over), the
# process's exit after the start hook included; and the peak memory of that run; then the main thread's cost per frame
# of an idle lobby. Content from tidepack served by nginx over HTTPS on loopback; no game server.
#
#   BUILD_DIR=build-release bash bench/boot.sh [ROUNDS]
#
# Wall time is the best of ROUNDS (default 5); the frame cost is CPU time of 10000 idle frames beyond the
# boot, per frame.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"
rounds="${1:-5}"
tidepack="$build/tools/tidepack/tidepack"
shell="$build/src/tideshell"
for tool in "$tidepack" "$shell"; do
  [ -x "$tool" ] || { echo "boot: $tool is not built (build the release tree first)" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tideshell-boot.XXXXXX")"
nginx_pid=""
stop_server() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  nginx_pid=""
}
trap 'stop_server; rm -rf "$work"' EXIT

tls="$build/https/tls"
ca="$("$root/tools/serve-https.sh" certs "$tls")"
port=""
start_server() { # ROOT
  port=""
  for attempt in $(seq 1 20); do
    candidate=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
    rm -rf "$work/run"
    "$root/tools/serve-https.sh" serve --port "$candidate" --tls "$tls" --run "$work/run" "$1" 2>/dev/null &
    nginx_pid=$!
    for wait in $(seq 1 100); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port="$candidate"; return 0; fi
      kill -0 "$nginx_pid" 2>/dev/null || break
      sleep 0.05
    done
    stop_server
  done
  echo "boot: nginx did not start" >&2
  exit 1
}

# The demo content with a lobby that quits in its start hook, and one that idles.
make_content() { # NAME MAIN_LUA
  cp -r "$root/content/demo" "$work/src-$1"
  printf '%s\n' "$2" > "$work/src-$1/Lobby/Scripts/Main.lua"
  "$tidepack" build "$work/src-$1" "$work/out-$1" -q
}
make_content quit "function start() Host.GameController.Instance:DoQuitGame() end"
make_content idle "function update() end"

run_shell() { # DATA_DIR EXTRA...
  local data="$1"; shift
  "$shell" --resource-url "https://127.0.0.1:$port" --ca-file "$ca" --data-dir "$data" --log-level error \
    --fps 1000 "$@" > /dev/null 2>&1 < /dev/null
}

start_server "$work/out-quit"
run_shell "$work/data-quit"  # downloads once; the measured runs find everything current
best_ms=""
peak_kb=0
for round in $(seq 1 "$rounds"); do
  start_ns=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/mem" "$shell" --resource-url "https://127.0.0.1:$port" --ca-file "$ca" \
    --data-dir "$work/data-quit" --log-level error --fps 1000 > /dev/null 2>&1 < /dev/null
  end_ns=$(date +%s%N)
  ms=$(awk -v a="$start_ns" -v b="$end_ns" 'BEGIN { printf "%.1f", (b - a) / 1e6 - 550 }')
  kb=$(tail -1 "$work/mem")
  [ "$kb" -gt "$peak_kb" ] && peak_kb="$kb"
  if [ -z "$best_ms" ] || awk -v a="$ms" -v b="$best_ms" 'BEGIN { exit !(a < b) }'; then best_ms="$ms"; fi
done
stop_server

start_server "$work/out-idle"
run_shell "$work/data-idle" --max-frames 10 || true
cpu() { # FRAMES: user+sys seconds of a run of that many frames
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$shell" --resource-url "https://127.0.0.1:$port" --ca-file "$ca" \
    --data-dir "$work/data-idle" --log-level error --fps 1000 --max-frames "$1" > /dev/null 2>&1 < /dev/null || true
  # A run ended by --max-frames exits with 4, which time reports on a line of its own first.
  tail -1 "$work/cpu" | awk '{ printf "%.4f", $1 + $2 }'
}
short=$(cpu 400)
long=$(cpu 10400)
frame_us=$(awk -v a="$short" -v b="$long" 'BEGIN { v = (b - a) / 10000 * 1e6; if (v < 0) v = 0; printf "%.1f", v }')
stop_server

peak_mb=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
echo "goal boot-to-lua-start-current-content: ${best_ms} ms (target < 150 ms)"
echo "goal boot-peak-memory: ${peak_mb} MB (target < 40 MB)"
echo "goal idle-lobby-frame-cost: ${frame_us} us per frame (target < 1000 us)"
