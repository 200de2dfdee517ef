#!/usr/bin/env bash
# Starts a throwaway PostgreSQL server on loopback for the test suite and prints its URI.
# Usage: eval "$(scripts/pg-test-server.sh start)"   /   scripts/pg-test-server.sh stop
set -euo pipefail
dir=${QXR_PG_DIR:-/tmp/qxr-pg-test}
port=${QXR_PG_PORT:-55432}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
run_as() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

case "${1:-start}" in
start)
  if ! run_as "$bin/pg_ctl" -D "$dir" status >/dev/null 2>&1; then
    rm -rf "$dir"; mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres "$dir"
    run_as "$bin/initdb" -D "$dir" -U qxr --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
    run_as "$bin/pg_ctl" -D "$dir" -l "$dir/server.log" -w \
      -o "-p $port -k /tmp -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
  fi
  echo "export QXR_TEST_PG_URI=postgresql://qxr@127.0.0.1:$port/postgres"
  ;;
stop)
  run_as "$bin/pg_ctl" -D "$dir" -m fast stop >/dev/null 2>&1 || true
  ;;
esac
