#!/usr/bin/env bash
# Measures the processor time the real client takes while it waits: at the login stage
# (nothing to do) and in the demo world of the local test shard (walking creatures, a
# fire), each for SECONDS seconds, headless (SDL's dummy drivers) and under Xvfb when
# xvfb-run is installed. The share of one core comes from /proc/PID/stat (utime + stime).
# Prints one `ratio: NAME VALUE` line per measurement, like the benchmarks.
# Usage: tools/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
zn="$build/src/app/zn"
shard="$build/tools/shard/zn-shard"
datagen="$build/tools/datagen/zn-datagen"
for program in "$zn" "$shard" "$datagen"; do
  [ -x "$program" ] || { echo "idle_cpu: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/zn-idle-cpu-XXXXXX)
shard_pid=
client_pid=
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$shard_pid" ] && kill "$shard_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$datagen" "$work/data" > /dev/null
# The demo account: "demo" with the password "demo", remembered in the legacy rotated form.
printf '\r\nAcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\n' >> "$work/data/zn.cfg"
"$shard" --accounts "$work/accounts.cfg" --create-account demo demo > /dev/null 2>&1
"$shard" --login-port 0 --game-port 0 --accounts "$work/accounts.cfg" --log "$work/shard.log" > "$work/shard.out" 2>&1 &
shard_pid=$!
port=
for _ in $(seq 500); do
  port=$(sed -n 's/^zn-shard: login port \([0-9]*\).*/\1/p' "$work/shard.out")
  [ -n "$port" ] && break
  sleep 0.01
done
[ -n "$port" ] || { echo "idle_cpu: the shard did not start" >&2; exit 1; }
printf 'LoginServer=127.0.0.1,%s\r\n' "$port" > "$work/data/login.cfg"

# Waits (at most 60 s) for a line in the client's output.
wait_for() {
  local end=$((SECONDS + 60))
  while [ $SECONDS -lt $end ]; do
    grep -q "$1" "$work/zn.out" 2>/dev/null && return 0
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "idle_cpu: no '$1' from the client" >&2
  tail -20 "$work/zn.out" >&2
  return 1
}

# Processor ticks (user + system) of a process so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME READY_LINE [xvfb] [autologin]
measure() {
  local name=$1 ready=$2 display=$3 autologin=$4 launcher
  # One home for every run: the client keeps the remembered password protected with a key
  # in its config folder from its first save on.
  mkdir -p "$work/home/config" "$work/home/run" "$work/home/log"
  : > "$work/zn.out"
  local -a env=(ZN_TRACE=1 ZN_EXEPATH="$work/data/zn" XDG_CONFIG_HOME="$work/home/config"
                XDG_RUNTIME_DIR="$work/home/run" ZN_LOG_DIR="$work/home/log" SDL_AUDIODRIVER=dummy)
  [ "$autologin" = autologin ] && env+=(ZN_AUTOLOGIN=1)
  if [ "$display" = xvfb ]; then
    # The client writes its own process id, since xvfb-run starts it as a grandchild.
    env "${env[@]}" xvfb-run -a sh -c 'echo $$ > "$0"; exec "$1" > "$2" 2>&1' \
      "$work/zn.pid" "$zn" "$work/zn.out" &
    launcher=$!
    local end=$((SECONDS + 30))
    while [ ! -s "$work/zn.pid" ] && [ $SECONDS -lt $end ]; do sleep 0.05; done
    client_pid=$(cat "$work/zn.pid")
    rm -f "$work/zn.pid"
  else
    env "${env[@]}" SDL_VIDEODRIVER=dummy "$zn" > "$work/zn.out" 2>&1 &
    client_pid=$!
    launcher=$client_pid
  fi
  wait_for "$ready"
  sleep 1  # let the start-up work settle before the measured stretch
  local ticks_per_second before after
  ticks_per_second=$(getconf CLK_TCK)
  before=$(cpu_ticks "$client_pid")
  sleep "$seconds"
  after=$(cpu_ticks "$client_pid")
  kill -TERM "$client_pid"
  wait "$launcher" 2>/dev/null || true
  client_pid=
  awk -v d=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" -v n="$name" \
    'BEGIN { printf "ratio: %s %.2f\n", n, 100 * d / hz / s }'
}

measure idle_login_cpu_percent "WinMain: just before main program loop." dummy none
measure demo_world_cpu_percent "CLoginSession::LoginComplete: entered the world" dummy autologin
if command -v xvfb-run > /dev/null; then
  measure idle_login_cpu_percent_xvfb "WinMain: just before main program loop." xvfb none
  measure demo_world_cpu_percent_xvfb "CLoginSession::LoginComplete: entered the world" xvfb autologin
fi
