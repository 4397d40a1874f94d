#!/usr/bin/env bash
# A static HTTPS resource server on loopback (nginx, HTTP/2), for tests and the demo.
#
#   tools/serve-https.sh certs DIR
#       Generates, once, a CA and a server certificate for 127.0.0.1 and localhost in DIR
#       (DIR/ca.pem, DIR/server.pem, DIR/server.key) and prints the CA file path. DIR/other-host.pem
#       is a certificate of the same CA for another host name only (tests of host name checks).
#   tools/serve-https.sh serve [--port PORT] [--tls DIR] [--run DIR] [--other-host] [--rate BYTES]
#                              [--requests-per-connection N] [--access-log FILE] ROOT
#       Serves the folder ROOT at https://127.0.0.1:PORT (default 8443) with the certificate of
#       --tls (generated if missing; default build/https/tls). nginx runs in the foreground as this
#       process (exec) with its config, pid, logs and temp files in --run (default build/https/run-PORT);
#       stop it with SIGTERM. --other-host serves DIR/other-host.pem instead. --rate sends each
#       response at most BYTES per second (a slow line); --requests-per-connection ends each
#       connection after N requests (nginx's keepalive_requests, 1000 by default); --access-log
#       writes one line per request: URI, status, body bytes sent. Point tideshell at it with --resource-url https://127.0.0.1:PORT
#       and --ca-file DIR/ca.pem.
#
# Besides the files of ROOT the server answers /status/204, /status/304 and /status/500 with that
# status, so clients can be tested against answers other than 200.
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

die() { echo "serve-https: $*" >&2; exit 2; }

make_certs() { # DIR
  local dir="$1"
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  # Test processes start in parallel: one generates, the others wait for it.
  exec 9>"$dir/.lock"
  flock 9
  if [ ! -s "$dir/ca.pem" ] || [ ! -s "$dir/server.pem" ] || [ ! -s "$dir/other-host.pem" ]; then
    local work
    work="$(mktemp -d "$dir/.gen.XXXXXX")"
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=tideshell test CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
      -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
    printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
      "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1,DNS:localhost" > "$work/server.ext"
    openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
      -days 3650 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=other-host.invalid" \
      -keyout "$work/other-host.key" -out "$work/other-host.csr" 2>/dev/null
    printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
      "extendedKeyUsage=serverAuth" "subjectAltName=DNS:other-host.invalid" > "$work/other-host.ext"
    openssl x509 -req -in "$work/other-host.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
      -days 3650 -extfile "$work/other-host.ext" -out "$work/other-host.pem" 2>/dev/null
    mv "$work/ca.key" "$work/server.key" "$work/server.pem" "$work/other-host.key" "$work/other-host.pem" "$dir/"
    mv "$work/ca.pem" "$dir/ca.pem"
    rm -rf "$work"
  fi
  flock -u 9
  exec 9>&-
  echo "$dir/ca.pem"
}

serve() {
  local port=8443 tls="$root_dir/build/https/tls" run="" files="" cert=server rate=0 access=off requests=1000
  while [ $# -gt 0 ]; do
    case "$1" in
      --port) port="${2:?}"; shift 2 ;;
      --tls) tls="${2:?}"; shift 2 ;;
      --run) run="${2:?}"; shift 2 ;;
      --other-host) cert=other-host; shift ;;
      --rate) rate="${2:?}"; shift 2 ;;
      --requests-per-connection) requests="${2:?}"; shift 2 ;;
      --access-log) access="${2:?}"; shift 2 ;;
      -*) die "unknown option $1" ;;
      *) [ -z "$files" ] || die "one ROOT folder only"; files="$1"; shift ;;
    esac
  done
  [ -n "$files" ] || die "usage: serve-https.sh serve [--port PORT] [--tls DIR] [--run DIR] [--other-host] ROOT"
  [ -d "$files" ] || die "no such folder: $files"
  [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || die "bad port: $port"
  [[ "$rate" =~ ^[0-9]+$ ]] || die "bad rate: $rate"
  [[ "$requests" =~ ^[1-9][0-9]*$ ]] || die "bad request count: $requests"
  [ "$access" = off ] || access="$access requests"
  files="$(cd "$files" && pwd)"
  [ -n "$run" ] || run="$root_dir/build/https/run-$port"
  make_certs "$tls" >/dev/null
  tls="$(cd "$tls" && pwd)"
  mkdir -p "$run/tmp"
  run="$(cd "$run" && pwd)"
  local user_line=""
  # Workers of a root master would switch to a system user that may not read the build tree.
  [ "$(id -u)" -eq 0 ] && user_line="user root;"
  cat > "$run/nginx.conf" <<CONF
$user_line
worker_processes 1;
daemon off;
pid $run/nginx.pid;
error_log $run/error.log warn;
events { worker_connections 256; }
http {
  log_format requests '\$request_uri \$status \$body_bytes_sent';
  access_log $access;
  limit_rate $rate;
  keepalive_requests $requests;
  client_body_temp_path $run/tmp/body;
  proxy_temp_path $run/tmp/proxy;
  fastcgi_temp_path $run/tmp/fastcgi;
  uwsgi_temp_path $run/tmp/uwsgi;
  scgi_temp_path $run/tmp/scgi;
  types { application/json json; text/plain txt; }
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port ssl http2;
    server_name localhost 127.0.0.1;
    ssl_certificate $tls/$cert.pem;
    ssl_certificate_key $tls/$cert.key;
    root $files;
    location = /status/204 { return 204; }
    location = /status/304 { return 304; }
    location = /status/500 { return 500; }
  }
}
CONF
  echo "serve-https: serving $files at https://127.0.0.1:$port (CA file $tls/ca.pem)" >&2
  exec nginx -p "$run" -c "$run/nginx.conf" -e "$run/error.log"
}

cmd="${1:-}"; shift || true
case "$cmd" in
  certs) [ $# -eq 1 ] || die "usage: serve-https.sh certs DIR"; make_certs "$1" ;;
  serve) serve "$@" ;;
  *) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
