#!/usr/bin/env bash
# Boot with all content current, at the shipped frame rate (30 fps, no --fps): process start to the Lua
# start hook, minus the designed waits (the start-up scene's 0.25 s opening animation and the boot
# window's 0.3 s before the hand-over); and the peak memory of those runs (the hook quits). Two contents: the demo, and a realistic one (2 000 bundles in two modules, 5 MB of tables, 2 MB of
# scripts). Beside each, the same boot at 1000 fps, where a frame's rounding costs a millisecond: the
# boot's own work. Then an idle lobby: the main thread's cost per frame at 1000 fps, and the CPU time it
# takes per second at 30 fps. Content from tidepack served by nginx over HTTPS on loopback; no game server.
#
#   BUILD_DIR=build-release bash bench/boot.sh [ROUNDS]
#
# Wall time is the best of ROUNDS (default 5); the frame cost is CPU time of 10000 idle frames beyond the
# boot, per frame; the idle CPU is that of 10 s beyond the boot at 30 fps.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"
rounds="${1:-5}"
tidepack="$build/tools/tidepack/tidepack"
tideupdate="$build/tools/tideupdate/tideupdate"
shell="$build/src/tideshell"
for tool in "$tidepack" "$tideupdate" "$shell"; do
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

# The demo content with MAIN_LUA as the lobby's main module.
make_demo() { # NAME MAIN_LUA
  cp -r "$root/content/demo" "$work/src-$1"
  printf '%s\n' "$2" > "$work/src-$1/Lobby/Scripts/Main.lua"
}
# The demo plus what a shipped game carries: 1 000 bundles in the lobby and 1 000 in a game module, 5 MB
# of tables in five files and 2 MB of lobby scripts in 100 modules (loaded with the script package, run
# only when required).
make_realistic() { # NAME MAIN_LUA
  make_demo "$@"
  local src="$work/src-$1" module i
  for module in Lobby Fish; do
    mkdir -p "$src/$module/Scripts"
    [ -f "$src/$module/Scripts/Main.lua" ] || echo "return {}" > "$src/$module/Scripts/Main.lua"
    for i in $(seq -w 0 999); do
      mkdir -p "$src/$module/Bundles/b$i"
      printf '{"name": "%s %s", "size": [%s, %s], "children": []}\n' "$module" "$i" "$((10#$i))" "$((10#$i))" \
        > "$src/$module/Bundles/b$i/Item$i.json"
    done
  done
  for i in 1 2 3 4 5; do
    awk -v t="$i" 'BEGIN { printf "id,name,price,weight,description\n";
      for (n = 0; n < 16000; n++) printf "%d,item %d of table %d,%d,%d,a row of a realistic table of the game %07d\n", n, n, t, n * 7 % 1000, n % 97, n }' \
      > "$src/tables/Table$i.csv"
  done
  mkdir -p "$src/Lobby/Scripts/Data"
  for i in $(seq -w 0 99); do
    awk -v m="$i" 'BEGIN { printf "local M = {}\n";
      for (n = 0; n < 400; n++) printf "M[%d] = { id = %d, text = \"entry %d of data module %s with some words\" }\n", n, n, n, m;
      printf "return M\n" }' > "$src/Lobby/Scripts/Data/D$i.lua"
  done
}

build_content() { # NAME
  "$tidepack" build "$work/src-$1" "$work/out-$1" -q
}

run_shell() { # DATA_DIR EXTRA...
  local data="$1"; shift
  "$shell" --resource-url "https://127.0.0.1:$port" --ca-file "$ca" --data-dir "$data" --log-level error \
    "$@" > /dev/null 2>&1 < /dev/null
}

# Best time from process start to the Lua start hook (ms, designed waits taken off) and peak RSS (kB)
# over the rounds: sets best_ms, peak_kb. The start hook writes a line to stderr (unbuffered), which a
# reader in this shell stamps as it arrives.
measure_boot() { # DATA_DIR EXTRA...
  local data="$1"; shift
  best_ms=""; peak_kb=0
  local round start_us started_us ms kb
  for round in $(seq 1 "$rounds"); do
    rm -f "$work/started"
    start_us="${EPOCHREALTIME/./}"
    /usr/bin/time -f '%M' -o "$work/mem" "$shell" --resource-url "https://127.0.0.1:$port" --ca-file "$ca" \
      --data-dir "$data" --log-level error "$@" 2>&1 > /dev/null < /dev/null |
      while IFS= read -r line; do [ "$line" = "lua start" ] && echo "${EPOCHREALTIME/./}" > "$work/started"; done
    [ -f "$work/started" ] || { echo "boot: the Lua start hook did not run" >&2; exit 1; }
    started_us="$(cat "$work/started")"
    ms=$(awk -v a="$start_us" -v b="$started_us" 'BEGIN { printf "%.1f", (b - a) / 1e3 - 550 }')
    kb=$(tail -1 "$work/mem")
    [ "$kb" -gt "$peak_kb" ] && peak_kb="$kb"
    if [ -z "$best_ms" ] || awk -v a="$ms" -v b="$best_ms" 'BEGIN { exit !(a < b) }'; then best_ms="$ms"; fi
  done
}

quit_lua='function start() io.stderr:write("lua start\n") Host.GameController.Instance:DoQuitGame() end'
make_demo quit "$quit_lua"
make_demo idle "function update() end"
make_realistic big "$quit_lua"
for name in quit idle big; do build_content "$name"; done

boot_lines=()
for name in quit big; do
  start_server "$work/out-$name"
  # Downloads once (both modules of the realistic content); the measured runs find everything current.
  modules=(-m Lobby); [ "$name" = big ] && modules+=(-m Fish)
  "$tideupdate" "$work/data-$name" "${modules[@]}" --resource-url "https://127.0.0.1:$port" --ca-file "$ca" -q > /dev/null
  run_shell "$work/data-$name"
  measure_boot "$work/data-$name" --fps 1000
  unrounded="$best_ms"
  measure_boot "$work/data-$name"
  label="demo"; [ "$name" = big ] && label="realistic"
  boot_lines+=("the same boot at 1000 fps (no frame rounding), $label content: ${unrounded} ms beyond the designed waits")
  boot_lines+=("goal boot-to-lua-start-$label-30fps: ${best_ms} ms beyond the designed waits (target <= 100 ms)")
  boot_lines+=("goal boot-peak-memory-$label: $(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }') MB (target < 40 MB)")
  stop_server
done

start_server "$work/out-idle"
run_shell "$work/data-idle" --fps 1000 --max-frames 10 || true
cpu() { # EXTRA...: user+sys seconds of an idle run
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$shell" --resource-url "https://127.0.0.1:$port" --ca-file "$ca" \
    --data-dir "$work/data-idle" --log-level error "$@" > /dev/null 2>&1 < /dev/null || true
  # A run ended by a run limit exits with 4, which time reports on a line of its own first.
  tail -1 "$work/cpu" | awk '{ printf "%.4f", $1 + $2 }'
}
short=$(cpu --fps 1000 --max-frames 400)
long=$(cpu --fps 1000 --max-frames 10400)
frame_us=$(awk -v a="$short" -v b="$long" 'BEGIN { v = (b - a) / 10000 * 1e6; if (v < 0) v = 0; printf "%.1f", v }')
short=$(cpu --max-seconds 2)
long=$(cpu --max-seconds 12)
idle_percent=$(awk -v a="$short" -v b="$long" 'BEGIN { v = (b - a) / 10 * 100; if (v < 0) v = 0; printf "%.2f", v }')
stop_server

for line in "${boot_lines[@]}"; do echo "$line"; done
echo "idle lobby frame at 1000 fps x 30 frames: $(awk -v f="$frame_us" 'BEGIN { printf "%.2f", f * 30 / 1e4 }') % of a core"
echo "goal idle-lobby-frame-cost: ${frame_us} us per frame (target < 1000 us)"
echo "goal idle-lobby-cpu-30fps: ${idle_percent} % of a core (target < 2 %)"
