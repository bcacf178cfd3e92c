#!/usr/bin/env bash
# quiet-odbc.sh DIR: writes into DIR a copy of the system's ODBC driver and data-source files with every
# driver's trace and communication log off. Debian's odbcinst.ini turns the PostgreSQL driver's CommLog on,
# and no connection-string key turns it off again: with ODBCSYSINI=DIR, tests, benchmarks and the seed
# tool leave no trace files in the system's temporary folder.
set -euo pipefail
dir=$1
mkdir -p "$dir"
drivers=$(odbcinst -j 2>/dev/null | sed -n 's/^DRIVERS\.*: //p')
sources=$(odbcinst -j 2>/dev/null | sed -n 's/^SYSTEM DATA SOURCES\.*: //p')
sed -E 's/^([[:space:]]*(CommLog|Debug)[[:space:]]*=).*/\10/I' "${drivers:-/etc/odbcinst.ini}" > "$dir/odbcinst.ini.new"
mv "$dir/odbcinst.ini.new" "$dir/odbcinst.ini"
if [ -f "${sources:-/etc/odbc.ini}" ]; then cp "${sources:-/etc/odbc.ini}" "$dir/odbc.ini"; else : > "$dir/odbc.ini"; fi
