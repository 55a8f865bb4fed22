#!/usr/bin/env bash
# The demo's web files folder: the blank-form images drawn by
# scripts/formularios_demo.py (same bytes every time, so their digests in
# config/demo/deployment.ini hold), the gross-revenue table and the national
# ECF model table, each written by a small program of the build. Usage: demo-files.sh FILES_DIR
set -euo pipefail
dir=${1:?usage: demo-files.sh FILES_DIR}
cd "$(dirname "$0")/.."
mkdir -p "$dir"
python3 scripts/formularios_demo.py "$dir"
"${BUILD_DIR:-build}/voke-receita-bruta-demo" "$dir/Receita_Bruta_Nucleo_CNPJ_2018.bin"
"${BUILD_DIR:-build}/voke-tabela-cniee-demo" "$dir/Tabela_CNIEE.bin"
