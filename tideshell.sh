#!/usr/bin/env bash
# One entry point for everything a user of the checkout does.
#   ./tideshell.sh setup            install the Debian packages the project uses
#   ./tideshell.sh build            configure and build (build/)
#   ./tideshell.sh test [REGEX]     set up, build and run the tests (CTest)
#   ./tideshell.sh bench            build and run every benchmark
#   ./tideshell.sh fuzz [SECONDS]   build the libFuzzer targets with clang and run each for SECONDS (default 60)
#   ./tideshell.sh sanitize address|thread [REGEX]   sanitizer build (build-asan/ or build-tsan/) and its tests
#   ./tideshell.sh demo             set up, pack the demo content, start the servers and run tideshell
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"
jobs="${TIDESHELL_JOBS:-$(nproc)}"

packages=(
  build-essential cmake pkg-config ccache clang libclang-rt-14-dev
  zlib1g-dev libssl-dev openssl libcurl4 libcurl4-openssl-dev libasio-dev nlohmann-json3-dev
  liblua5.4-dev libcli11-dev libqrencode-dev libpng-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev libuv1-dev
  nginx-light curl zbar-tools valgrind
)

setup() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo="sudo"
    else
      echo "tideshell: these Debian packages are missing: ${missing[*]}" >&2
      echo "tideshell: run './tideshell.sh setup' as root (or with sudo) to install them." >&2
      exit 1
    fi
  fi
  echo "tideshell: installing ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  # The Debian package starts a system nginx on port 80; the project runs its own.
  if command -v service >/dev/null 2>&1; then $sudo service nginx stop >/dev/null 2>&1 || true; fi
}

ccache_env() {
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tideshell-ccache}"
}

configure() { # DIR [cmake args...]
  local dir="$1"; shift
  ccache_env
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
}

build() { # DIR [cmake args...]
  local dir="$1"; shift
  configure "$dir" "$@"
  cmake --build "$dir" -j "$jobs"
}

run_tests() { # DIR [REGEX]
  local dir="$1" regex="${2:-}"
  local args=(--test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600)
  [ -n "$regex" ] && args+=(-R "$regex")
  ctest "${args[@]}"
}

cmd="${1:-help}"; shift || true
case "$cmd" in
  setup) setup ;;
  build) setup; build build ;;
  test) setup; build build; run_tests build "${1:-}" ;;
  bench)
    setup; BUILD_TYPE=Release build build-release
    status=0
    for b in build-release/bench/bench_*; do
      [ -x "$b" ] || continue
      echo "== ${b##*/}"
      "$b" --benchmark_min_time=0.1 || status=1
    done
    for s in bench/*.sh; do
      [ -f "$s" ] || continue
      echo "== ${s##*/}"
      BUILD_DIR="$root/build-release" bash "$s" || status=1
    done
    exit $status ;;
  fuzz)
    setup
    seconds="${1:-60}"
    CC=clang CXX=clang++ build build-fuzz -DTIDESHELL_FUZZ=ON -DTIDESHELL_TESTS=OFF -DTIDESHELL_BENCH=OFF
    status=0
    for f in build-fuzz/fuzz/fuzz_*; do
      [ -x "$f" ] || continue
      name="${f##*/}"; corpus="build-fuzz/corpus/$name"; mkdir -p "$corpus"
      seeds="fuzz/seeds/${name#fuzz_}"; [ -d "$seeds" ] || seeds=""
      echo "== $name for ${seconds}s"
      "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" $seeds || status=1
    done
    exit $status ;;
  sanitize)
    kind="${1:-address}"; shift || true
    case "$kind" in
      address) dir=build-asan ;;
      thread) dir=build-tsan ;;
      *) echo "tideshell: sanitize takes address or thread" >&2; exit 2 ;;
    esac
    setup; BUILD_TYPE=Debug build "$dir" -DTIDESHELL_SANITIZE="$kind" -DTIDESHELL_BENCH=OFF
    run_tests "$dir" "${1:-}" ;;
  demo)
    setup; build build
    if [ -x tools/demo.sh ] || [ -f tools/demo.sh ]; then
      BUILD_DIR="$root/build" bash tools/demo.sh "$@"
    else
      echo "tideshell: the demo is not built yet (the executable and demo content are still in progress)." >&2
      exit 1
    fi ;;
  help|-h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' ;;
  *) echo "tideshell: unknown command '$cmd' (try ./tideshell.sh help)" >&2; exit 2 ;;
esac
