#!/usr/bin/env bash
# Runs the client against the local test shard on the synthetic data set.
# Usage: tools/demo.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
data="$build/data"
if [ -x "$build/tools/datagen/zn-datagen" ] && [ ! -f "$data/manifest.txt" ]; then
  "$build/tools/datagen/zn-datagen" "$data"
fi
mkdir -p "$data"
# The demo account: "demo" with the password "demo", remembered by the client. The password
# line uses the legacy rotated form, which the client reads and stores protected on its
# next save.
if [ -f "$data/zn.cfg" ] && ! grep -qi '^AcctID=' "$data/zn.cfg"; then
  printf '\r\nAcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n' >> "$data/zn.cfg"
fi
shard_pid=
if [ -x "$build/tools/shard/zn-shard" ]; then
  [ -f "$data/accounts.cfg" ] || "$build/tools/shard/zn-shard" --data "$data" --create-account demo demo
  "$build/tools/shard/zn-shard" --data "$data" &
  shard_pid=$!
  trap '[ -n "$shard_pid" ] && kill "$shard_pid" 2>/dev/null || true' EXIT
fi
# The install folder is the data folder; the client keeps its settings and logs in the
# user's usual folders (see the README).
export ZN_EXEPATH="$(cd "$data" && pwd)/zn"
# The demo logs in by itself; ZN_AUTOLOGIN=0 opens the login window instead.
export ZN_AUTOLOGIN=${ZN_AUTOLOGIN:-1}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    echo "no display: running under xvfb-run" >&2
    xvfb-run -a "$build/src/app/zn"
    exit $?
  fi
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
fi
"$build/src/app/zn"
