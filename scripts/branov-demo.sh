#!/usr/bin/env bash
# Makes the demo personnel database DIR/branov.fdb (UTF8) from
# scripts/branov_demo.sql through Firebird's embedded engine: no server runs.
# An existing file is replaced.
set -euo pipefail
DIR=${1:?uso: branov-demo.sh PASTA}
SQL="$(cd "$(dirname "$0")" && pwd)/branov_demo.sql"
mkdir -p "$DIR/lock"
DIR=$(cd "$DIR" && pwd)
export FIREBIRD_LOCK="$DIR/lock"
rm -f "$DIR/branov.fdb"
{
  echo "CREATE DATABASE '$DIR/branov.fdb' DEFAULT CHARACTER SET UTF8;"
  cat "$SQL"
} | isql-fb -q -bail -u SYSDBA >/dev/null
