#!/usr/bin/env bash
# Side by side: a full content update by the shell (tideupdate at its shipped MaxDownloadTask 5) against
# `curl --parallel` (HTTP/2, one connection, as the shell) of the same files with the digest check running
# beside it (each file handed to md5sum as its transfer ends, the digests compared with the manifest's at the
# end), and against the download alone; curl runs with --parallel-max 5 and 20 and the faster counts, so the
# peer is curl at its fastest. All from nginx over HTTPS on loopback; the host's load is printed with the
# figures, as other work on a shared host moves them. One module of 2000 files of 16 KB and 10 files
# of 4 MB, built by tidepack. Also times a run in which everything is already current, and the same for a
# module of 20 000 small files (the current-content check at scale), beside `find` listing their sizes.
#
#   BUILD_DIR=build-release bash bench/update_vs_curl.sh [ROUNDS]
#
# Each measurement is the best of ROUNDS (default 5), the current run's of 4 x ROUNDS. Generated data
# lives in a temp dir that is removed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"
rounds="${1:-5}"
tidepack="$build/tools/tidepack/tidepack"
tideupdate="$build/tools/tideupdate/tideupdate"
for tool in "$tidepack" "$tideupdate"; do
  [ -x "$tool" ] || { echo "update_vs_curl: $tool is not built (build the release tree first)" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tideshell-bench.XXXXXX")"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

now_ns() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

# The content: one module, 2000 small bundles and 10 large ones.
src="$work/src"
mkdir -p "$src/Lobby/Scripts"
echo "return 'bench'" > "$src/Lobby/Scripts/Main.lua"
echo '{"AppUpdate": {"MaxDownloadTask": 5}}' > "$src/settings.json"
for i in $(seq -w 0 1999); do
  mkdir -p "$src/Lobby/Bundles/s$i"
done
# One stream cut into pieces is much faster than 2000 small reads of /dev/urandom.
head -c $((2000 * 16384)) /dev/urandom | split -b 16384 -a 4 -d - "$work/piece."
i=0
for piece in "$work"/piece.*; do
  mv "$piece" "$src/Lobby/Bundles/s$(printf %04d $i)/data.bin"
  i=$((i + 1))
done
for i in $(seq 0 9); do
  mkdir -p "$src/Lobby/Bundles/l$i"
  head -c $((4 * 1024 * 1024)) /dev/urandom > "$src/Lobby/Bundles/l$i/data.bin"
done
# The module at scale: 20 000 bundles of one small asset each.
(cd "$src" && mkdir -p Scale/Bundles && cd Scale/Bundles && seq -f 'b%05g' 0 19999 | xargs mkdir)
for i in $(seq -w 0 19999); do echo "$i" > "$src/Scale/Bundles/b$i/item.txt"; done
"$tidepack" build "$src" "$work/out" -q
rm -rf "$src"

# nginx on a free loopback port with the test CA.
tls="$build/https/tls"
ca="$("$root/tools/serve-https.sh" certs "$tls")"
port=""
for attempt in $(seq 1 20); do
  candidate=$((20000 + RANDOM % 40000))
  (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
  rm -rf "$work/run"
  "$root/tools/serve-https.sh" serve --port "$candidate" --tls "$tls" --run "$work/run" "$work/out" 2>/dev/null &
  nginx_pid=$!
  for wait in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port="$candidate"; break; fi
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$port" ] && break
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
done
[ -n "$port" ] || { echo "update_vs_curl: nginx did not start" >&2; exit 1; }
base="https://127.0.0.1:$port"
module_url="$base/res/assetbundles/android"

# The file list of the manifest (one item per line: name, size, md5).
manifest="$work/out/res/assetbundles/android/lobby/version.json"
sed -nE 's/.*"name":"([^"]*)".*"md5":"([^"]*)".*/\1 \2/p' "$manifest" > "$work/items"
count="$(wc -l < "$work/items")"
[ "$count" -eq 2011 ] || { echo "update_vs_curl: expected 2011 items, the manifest lists $count" >&2; exit 1; }
{
  echo "url = \"$module_url/lobby/version.json\""
  echo "output = \"$work/curl/lobby/version.json\""
  while read -r name md5; do
    echo "url = \"$module_url/$name\""
    echo "output = \"$work/curl/$name\""
  done < "$work/items"
} > "$work/curl.config"
while read -r name md5; do
  printf '%s  %s\n' "$(echo "$md5" | tr 'A-F' 'a-f')" "$work/curl/$name"
done < "$work/items" | sort > "$work/expected"

curl_download() { # PARALLEL_MAX EXTRA...
  local parallel="$1"; shift
  curl --silent --show-error --no-progress-meter --fail --http2 --parallel --parallel-max "$parallel" --create-dirs \
    --cacert "$ca" -K "$work/curl.config" "$@"
}
curl_parallels=(5 20)
load() { cut -d' ' -f1-3 /proc/loadavg; }

load_before="$(load)"
best_shell=""; declare -A best_curl best_download
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/data" "$work/curl"
  sync
  start=$(now_ns)
  "$tideupdate" "$work/data" --resource-url "$base" --ca-file "$ca" -q > "$work/shell.out"
  took=$(( $(now_ns) - start ))
  [ -z "$best_shell" ] || [ "$took" -lt "$best_shell" ] && best_shell=$took

  for parallel in "${curl_parallels[@]}"; do
    rm -rf "$work/curl"; mkdir -p "$work/curl"
    sync
    start=$(now_ns)
    # Each finished transfer's file goes to md5sum at once, a few files per call on a few processes.
    curl_download "$parallel" --write-out '%{filename_effective}\n' | grep -v '/version\.json$' |
      xargs -d '\n' -n 32 -P 4 md5sum | sort > "$work/computed"
    cmp -s "$work/computed" "$work/expected" || { echo "update_vs_curl: curl's files do not match the manifest" >&2; exit 1; }
    took=$(( $(now_ns) - start ))
    [ -z "${best_curl[$parallel]:-}" ] || [ "$took" -lt "${best_curl[$parallel]}" ] && best_curl[$parallel]=$took

    rm -rf "$work/curl"; mkdir -p "$work/curl"
    sync
    start=$(now_ns)
    curl_download "$parallel"
    took=$(( $(now_ns) - start ))
    [ -z "${best_download[$parallel]:-}" ] || [ "$took" -lt "${best_download[$parallel]}" ] && best_download[$parallel]=$took
  done
done
peer_curl=""; peer_download=""
for parallel in "${curl_parallels[@]}"; do
  [ -z "$peer_curl" ] || [ "${best_curl[$parallel]}" -lt "$peer_curl" ] && peer_curl=${best_curl[$parallel]}
  [ -z "$peer_download" ] || [ "${best_download[$parallel]}" -lt "$peer_download" ] && peer_download=${best_download[$parallel]}
done
cmp -s "$work/data/lobby/version.json" "$manifest" || { echo "update_vs_curl: the shell's update is incomplete" >&2; exit 1; }

# Everything current: the update's own time as the tool reports it, beside the whole process. Sets
# best_update (ms) and best_process (ns) over the rounds.
time_current_runs() { # ROUNDS TIDEUPDATE_ARGS...
  local runs="$1" round start took line update_ms; shift
  best_update=""; best_process=""
  for round in $(seq 1 "$runs"); do
    start=$(now_ns)
    line="$("$tideupdate" "$work/data" "$@" --resource-url "$base" --ca-file "$ca" -q | tail -n 1)"
    took=$(( $(now_ns) - start ))
    case "$line" in *" 0 bytes downloaded"*) ;; *) echo "update_vs_curl: the current run downloaded: $line" >&2; exit 1 ;; esac
    update_ms="$(echo "$line" | sed -nE 's/.*update ([0-9.]+) ms.*/\1/p')"
    if [ -z "$best_update" ] || awk -v a="$update_ms" -v b="$best_update" 'BEGIN { exit !(a < b) }'; then
      best_update="$update_ms"
    fi
    [ -z "$best_process" ] || [ "$took" -lt "$best_process" ] && best_process=$took
  done
  return 0
}

# A run takes some 40 ms, so it gets four times the rounds: a slow spell of the host lasts seconds and
# would otherwise cover all of them.
time_current_runs $((4 * rounds))
best_current="$best_update"; best_current_process="$best_process"

# The current-content check at scale: downloaded once, then timed the same way, beside find.
"$tideupdate" "$work/data" -m Scale --resource-url "$base" --ca-file "$ca" -q > /dev/null
time_current_runs $((2 * rounds)) -m Scale
best_scale="$best_update"; best_scale_process="$best_process"
best_find=""
for round in $(seq 1 $((2 * rounds))); do
  start=$(now_ns)
  find "$work/data/scale" -type f -printf '%s\n' > /dev/null
  took=$(( $(now_ns) - start ))
  [ -z "$best_find" ] || [ "$took" -lt "$best_find" ] && best_find=$took
done

per_parallel() { # NAME-OF-ARRAY
  local -n figures="$1"; local parallel text=""
  for parallel in "${curl_parallels[@]}"; do text+="${text:+, }$(seconds "${figures[$parallel]}") s at --parallel-max $parallel"; done
  echo "$text"
}
ratio="$(awk -v s="$best_shell" -v c="$peer_curl" 'BEGIN { printf "%.2f", s / c }')"
echo "host load (1, 5, 15 min): $load_before before, $(load) after"
echo "shell full update (tideupdate, MaxDownloadTask 5): $(seconds "$best_shell") s ($(awk -v s="$best_shell" -v c="$peer_download" 'BEGIN { printf "%.2f", s / c }')x curl's download alone)"
echo "curl --parallel, download alone: $(per_parallel best_download)"
echo "curl --parallel with md5sum beside it (the faster is the peer): $(per_parallel best_curl)"
echo "goal update-full-vs-curl: ${ratio}x (target <= 1.0x)"
echo "current run, whole process (start, settings fetch, check): $(seconds "$best_current_process") s"
echo "goal update-current-run: $(awk -v m="$best_current" 'BEGIN { printf "%.2f", m }') ms (target < 10 ms)"
echo "find listing the sizes of the 20 000 files: $(awk -v n="$best_find" 'BEGIN { printf "%.2f", n / 1e6 }') ms; whole tideupdate process at scale: $(seconds "$best_scale_process") s"
echo "goal update-current-check-20000-files: $(awk -v m="$best_scale" 'BEGIN { printf "%.2f", m }') ms (target < 20 ms)"
