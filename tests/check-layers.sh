#!/usr/bin/env bash
# Reads the includes of src/ and fails on any that points up the layer order
# written in the README's layout section (the lines of its "layers:" block,
# lowest first; folders on one line form one layer and may not include each
# other either). Usage: check-layers.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
readme="$root/README.md"
# The order: "  N. folder[, folder...]  what belongs there" lines between the
# markers, lowest first.
order=$(sed -n '/^<!-- layers: lowest first -->$/,/^<!-- end of layers -->$/p' "$readme" |
        sed -n -E 's/^ *[0-9]+\. +`([a-z/ ,`]+)`.*$/\1/p' | tr -d '`')
[ -n "$order" ] || { echo "check-layers: no layer order found in $readme" >&2; exit 2; }
declare -A rank
level=0
while IFS= read -r line; do
  level=$((level + 1))
  IFS=', ' read -r -a folders <<<"$line"
  for f in "${folders[@]}"; do [ -n "$f" ] && rank[$f]=$level; done
done <<<"$order"
status=0
for dir in "$root"/src/*/; do
  folder=$(basename "$dir")
  if [ -z "${rank[$folder]:-}" ]; then
    echo "check-layers: src/$folder is not in the README's layer order" >&2; status=1; continue
  fi
  while IFS=: read -r file lineno target; do
    [ -n "$target" ] || continue
    [ "$target" = "$folder" ] && continue
    if [ -z "${rank[$target]:-}" ]; then continue; fi
    if [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "${file#"$root"/}:$lineno: includes \"$target/...\", which is not below $folder" >&2
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[A-Za-z0-9_]+/' "$dir" |
           sed -E 's/^([^:]+):([0-9]+):.*#[[:space:]]*include[[:space:]]+"([A-Za-z0-9_]+)\/.*$/\1:\2:\3/')
done
[ $status -eq 0 ] && echo "check-layers: every include of src/ points down"
exit $status
