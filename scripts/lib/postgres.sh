# A private PostgreSQL on 127.0.0.1 for the benchmark. Source this file.
# postgres_start DIR   sets POSTGRES_PORT and POSTGRES_ODBC (connection string for the ODBC driver)
# postgres_stop

postgres_start() {
  POSTGRES_DIR=$1
  local bin=/usr/lib/postgresql/15/bin run_as=()
  mkdir -p "$POSTGRES_DIR"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$POSTGRES_DIR"
    chmod 755 "$(dirname "$POSTGRES_DIR")"
    run_as=(runuser -u postgres --)
  fi
  POSTGRES_RUN=("${run_as[@]}")
  POSTGRES_PORT=$(mailbox_free_port)
  "${run_as[@]}" "$bin/initdb" -D "$POSTGRES_DIR/data" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 -N >/dev/null
  "${run_as[@]}" "$bin/pg_ctl" -D "$POSTGRES_DIR/data" -l "$POSTGRES_DIR/server.log" -w -o \
    "-c listen_addresses=127.0.0.1 -p $POSTGRES_PORT -c unix_socket_directories=$POSTGRES_DIR" \
    start >/dev/null
  postgres_sql "CREATE USER bench PASSWORD 'bench-pw'"
  postgres_sql "CREATE DATABASE bench OWNER bench ENCODING 'UTF8'"
  POSTGRES_ODBC="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$POSTGRES_PORT;Database=bench;Uid=bench;Pwd=bench-pw;CommLog=0;Debug=0;"
}

postgres_sql() {
  "${POSTGRES_RUN[@]}" psql -h "$POSTGRES_DIR" -p "$POSTGRES_PORT" -U postgres -d "${2:-postgres}" -v ON_ERROR_STOP=1 -q -c "$1"
}

postgres_stop() {
  [ -n "${POSTGRES_DIR:-}" ] || return 0
  "${POSTGRES_RUN[@]}" /usr/lib/postgresql/15/bin/pg_ctl -D "$POSTGRES_DIR/data" -m fast stop >/dev/null 2>&1 || true
}
