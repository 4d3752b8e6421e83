#!/bin/bash
# Installs what is missing, checks the format of the C++ lines the change touches, builds,
# starts a throwaway PostgreSQL on loopback and runs every test offscreen on both database
# engines. With TEST_PG_HOST (and the other TEST_PG_*) set, that server is used instead; with
# neither, the PostgreSQL cases are skipped and the summary counts them.
set -euo pipefail
cd "$(dirname "$0")/.."
t0=$SECONDS
step() { echo "== [$((SECONDS - t0))s] $*"; }

step "packages"
bash scripts/deps.sh
step "format"
# reported at the end, so one run shows the tests too; without clang-format only a warning
format_rc=0
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    bash scripts/check-format.sh || format_rc=$?
    if [ "$format_rc" = 2 ]; then
        echo "warning: the format was not checked"
        format_rc=0
    fi
fi
step "build"
bash scripts/build.sh

PGBIN=/usr/lib/postgresql/15/bin
PGPORT=8829
if [ -n "${TEST_PG_HOST:-}" ]; then
    step "postgres: the server of TEST_PG_HOST ($TEST_PG_HOST)"
elif [ ! -x "$PGBIN/pg_ctl" ]; then
    step "postgres: none ($PGBIN/pg_ctl missing); its cases are skipped"
else
    PGTMP=$(mktemp -d /tmp/pgqm.XXXXXX)
    AS_PG=()
    if [ "$(id -u)" = 0 ]; then
        chown postgres:postgres "$PGTMP"
        AS_PG=(runuser -u postgres --)    # initdb and pg_ctl refuse to run as root
    fi
    pg_stop() {
        "${AS_PG[@]}" "$PGBIN/pg_ctl" -D "$PGTMP/data" -m fast -w stop >/dev/null 2>&1 || true
        rm -rf "$PGTMP"
    }
    trap pg_stop EXIT
    "${AS_PG[@]}" "$PGBIN/initdb" -D "$PGTMP/data" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth-local=peer --auth-host=scram-sha-256 >"$PGTMP/initdb.log"
    # another run on this machine may take the port between the probe and the start: try on
    for attempt in $(seq 1 20); do
        while (exec 3<>"/dev/tcp/127.0.0.1/$PGPORT") 2>/dev/null; do PGPORT=$((PGPORT + 1)); done
        step "postgres on 127.0.0.1:$PGPORT"
        if "${AS_PG[@]}" "$PGBIN/pg_ctl" -D "$PGTMP/data" -l "$PGTMP/server.log" -w -t 60 \
            -o "-p $PGPORT -c listen_addresses=127.0.0.1 -c unix_socket_directories=$PGTMP -c fsync=off -c max_connections=200" \
            start >/dev/null; then
            break
        fi
        [ "$attempt" = 20 ] && { cat "$PGTMP/server.log"; exit 1; }
        PGPORT=$((PGPORT + 1 + RANDOM % 50))
    done
    "${AS_PG[@]}" "$PGBIN/psql" -h "$PGTMP" -p "$PGPORT" -U postgres -d postgres -v ON_ERROR_STOP=1 -q \
        -c "CREATE ROLE qmtest LOGIN PASSWORD 'qmtest-pw'" \
        -c "CREATE DATABASE qmtest OWNER qmtest ENCODING 'UTF8'"
    export TEST_PG_HOST=127.0.0.1 TEST_PG_PORT=$PGPORT TEST_PG_DB=qmtest \
           TEST_PG_USER=qmtest TEST_PG_PASSWORD=qmtest-pw TEST_PG_REQUIRED=1
fi

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$(mktemp -d /tmp/xdg.XXXXXX)
step "ctest"
rc=0
ctest_log=$(mktemp /tmp/ctest.XXXXXX)
ctest --test-dir build --output-on-failure -j"${JOBS:-$(nproc)}" 2>&1 | tee "$ctest_log" || rc=$?
rm -rf "$XDG_RUNTIME_DIR"
# a PostgreSQL case without a server is skipped, never counted among the passed
pg_skipped=$(grep -cE '_postgresql \(Skipped\)$' "$ctest_log" || true)
rm -f "$ctest_log"
if [ "$pg_skipped" != 0 ]; then
    echo "$pg_skipped PostgreSQL case(s) skipped for want of a server: they ran on SQLite only"
fi
if [ "$rc" = 0 ] && [ "$format_rc" != 0 ]; then
    echo "the tests passed, but the format check failed (see the start of this output)"
    rc=$format_rc
fi
step "done rc=$rc"
exit $rc
