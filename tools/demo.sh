#!/usr/bin/env bash
# The demo: packs content/demo with tidepack, serves it over HTTPS on
# 127.0.0.1:8443 (nginx, tools/serve-https.sh), starts tideserver on
# 127.0.0.1:7301, boots tideshell twice with a fresh data directory (the
# first run downloads the lobby, the second finds everything current), then
# stops both servers. BUILD_DIR names the build tree (default build/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
work="$build/demo"
resource_port=8443
game_port=7301

for tool in "$build/tools/tidepack/tidepack" "$build/tools/tideserver/tideserver" "$build/src/tideshell"; do
  [ -x "$tool" ] || { echo "demo: $tool is missing; run ./tideshell.sh build first" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

echo "== packing content/demo"
"$build/tools/tidepack/tidepack" build "$root/content/demo" "$work/out" -q

echo "== starting the resource server (https://127.0.0.1:$resource_port) and the game server (127.0.0.1:$game_port)"
"$root/tools/serve-https.sh" serve --port "$resource_port" --tls "$build/https/tls" --run "$work/nginx" "$work/out" \
  2> "$work/nginx.log" &
pids+=($!)
"$build/tools/tideserver/tideserver" --port "$game_port" > "$work/tideserver.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  if grep -q listening "$work/tideserver.log" 2>/dev/null && [ -s "$build/https/tls/ca.pem" ] &&
     curl -fsS --cacert "$build/https/tls/ca.pem" "https://127.0.0.1:$resource_port/res/appsettings/android.txt" >/dev/null 2>&1; then
    break
  fi
  sleep 0.1
done

run_shell() {
  "$build/src/tideshell" --resource-url "https://127.0.0.1:$resource_port" --ca-file "$build/https/tls/ca.pem" \
    --data-dir "$work/data" --log-level info --max-seconds 60 --answer cancel 2>&1 |
    grep -v '^\[info\] \(Downloading\|Comparing\|Loading\|Entering\)' || true
  return "${PIPESTATUS[0]}"
}

echo "== first run: a fresh data directory, so the lobby is downloaded"
status=0; run_shell || status=$?
echo "== tideshell exited with $status"
[ "$status" -eq 0 ] || exit "$status"

echo
echo "== second run: the content is current, nothing is downloaded"
status=0; run_shell || status=$?
echo "== tideshell exited with $status"
exit "$status"
