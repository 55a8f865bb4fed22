#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo databases, starts the
# application server on 127.0.0.1 and opens the client. The server stops
# when the client exits.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash scripts/install.sh
# Only what the demo runs: the client, the server and the demo files' tools
# (scripts/test.sh builds the tests and the benchmark).
bash scripts/build.sh --target voke voke-mfconv voke-mfplugin-teste voke-appserver voke-receita-bruta-demo voke-tabela-cniee-demo
BUILD=$ROOT/${BUILD_DIR:-build}
DEMO=$BUILD/demo
PORT=${VOKE_DEMO_PORT:-8080}
mkdir -p "$DEMO/server" "$DEMO/files" "$DEMO/client"

# The demo databases are made anew whenever the schema or demo data changed.
for db in producao treinamento desenvolvimento; do
  f="$DEMO/server/$db.db"
  if [ ! -f "$f" ] || [ -n "$(find appserver/schema appserver/demo scripts -newer "$f" -print -quit)" ]; then
    # Training runs on a clock that starts at 01/07/2021 when its database is
    # made (before the resolutions refuse every initial sealing); its demo rows
    # are written under that clock, so their relative dates hold there too.
    clock=
    if [ "$db" = treinamento ]; then
      clock=$(($(date -d '2021-07-01 09:00:00' +%s) - $(date +%s)))
      echo "$clock" >"$DEMO/server/treinamento.clock"
    fi
    "$BUILD/voke-appserver" --create-db "$f" --schema appserver/schema
    # One statement at a time: each ends with ";" at the end of a line.
    for s in appserver/demo/*.sql; do
      grep -v '^--' "$s" | awk 'BEGIN { RS = ";[ \t]*\n"; ORS = "\0" } NF { print }' |
        while IFS= read -r -d '' stmt; do
          "$BUILD/voke-appserver" --db "$f" --sql "$stmt" --clock "$clock" >/dev/null
        done
    done
    # The stored fiscal-memory files: SQL text cannot carry a blob, so each
    # compressed file is bound to its row with the .MF file's digest.
    python3 scripts/mf_demo.py --zib "$DEMO/server/arquivos_mf" |
      while IFS=$'\t' read -r serie md5 zib; do
        "$BUILD/voke-appserver" --db "$f" --clock "$clock" --bind "ARQ_MF=$zib" --sql \
          "UPDATE VAZORO.TBVOK_ARQ_MF SET ARQ_MF=:ARQ_MF, CD_MD5_ARQMF='$md5' WHERE NR_SERIE_EQUIPAMENTO='$serie'" \
          >/dev/null
      done
  fi
done
# The personnel database read by the staff register's dismissed-staff check,
# made anew whenever its script changed.
if [ ! -f "$DEMO/branov/branov.fdb" ] || [ scripts/branov_demo.sql -nt "$DEMO/branov/branov.fdb" ]; then
  bash scripts/branov-demo.sh "$DEMO/branov"
fi
# The web files folder: what the repo ships plus what scripts generate.
cp -a appserver/files/. "$DEMO/files/"
if [ -x scripts/demo-files.sh ]; then bash scripts/demo-files.sh "$DEMO/files"; fi

"$BUILD/voke-appserver" --listen 127.0.0.1 --port "$PORT" --data "$DEMO/server" --files "$DEMO/files" \
  --clock-treinamento "${VOKE_CLOCK_TREINAMENTO:-$(cat "$DEMO/server/treinamento.clock" 2>/dev/null)}" \
  2>"$DEMO/appserver.log" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  if grep -q listening "$DEMO/appserver.log" 2>/dev/null; then break; fi
  if ! kill -0 $SERVER 2>/dev/null; then cat "$DEMO/appserver.log"; exit 1; fi
  sleep 0.1
done
echo "voke-appserver em 127.0.0.1:$PORT (log em $DEMO/appserver.log)"

# The client runs from its own folder, which holds CONFIG.INI and its files.
cp -f "$BUILD/voke" "$DEMO/client/voke"
# The converter beside it, and the repo's stand-in for the makers' conversion
# libraries under the names of the BE, IB and ZP rows of the makers' table.
cp -f "$BUILD/voke-mfconv" "$DEMO/client/voke-mfconv"
for lib in Bematech/Bematech.so IBM/Bematech.so IBM/ibm1.so ZPM/DLLeECFc.so ZPM/ZPDLL.so; do
  mkdir -p "$DEMO/client/Dlls/$(dirname "$lib")"
  cp -f "$BUILD/libvoke-mfplugin-teste.so" "$DEMO/client/Dlls/$lib"
done
# Fiscal-memory files of the demo's ECFs, for the finalisation of a certificate
# and the administrator's upload.
python3 scripts/mf_demo.py "$DEMO/client/Amostras_MF"
# TDM files, good and faulty, for the cessation declaration.
python3 scripts/tdm_demo.py "$DEMO/client/Amostras_TDM"
# Sample PDFs in the folders of saved certificates and generated authorizations.
python3 scripts/pdfs_demo.py "$DEMO/client"
# The logo of the reports' page header.
python3 scripts/logo_demo.py "$DEMO/client"
# Executables for a developer's PAF-ECF registration (F.1).
python3 scripts/paf_demo.py "$DEMO/client/PAF_Amostras"
# Manufacturers' files, clean and faulty, for the file validator (D.1).
python3 scripts/validador_demo.py "$DEMO/client"
# The SQL console's (I.10) samples: a script with lines that run, fail, lack
# a WHERE or are comments, and a cancellation-reasons file with good lines, a
# short one and a year that is not a number.
cat >"$DEMO/client/script_exemplo.sql" <<'SQL'
-- Script de exemplo do console de SQL (I.10): uma sentença por linha, sem ";" no fim.
-- Comentários e consultas são ignorados; UPDATE e DELETE sem WHERE são pulados.
INSERT INTO VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO (NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO, CD_MOTIVO, DS_JUSTIFICATIVA) VALUES (2024, 9951, 2, 'Incluído pelo script de exemplo')
UPDATE VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO SET DS_JUSTIFICATIVA='Alterado pelo script de exemplo' WHERE NR_ANO_AUTORIZACAO=2024 AND NR_PROCESSAMENTO=9951
UPDATE VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO SET CD_MOTIVO=4
INSERT INTO VAZORO.TABELA_INEXISTENTE (X) VALUES (1)
DELETE FROM VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO WHERE NR_PROCESSAMENTO=0;
SELECT * FROM VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO
SQL
cat >"$DEMO/client/motivos_exemplo.txt" <<'TXT'
2024;9952;02;Autorização emitida por engano para o estabelecimento
2025;9953;03;ECF nunca instalado no estabelecimento d'Oeste
2025;9954;04
20x5;9955;02;Ano inválido: esta linha vai para o arquivo de erros
TXT
# A list of state registrations for the console's G.6.3: three good ones, one
# of 12 digits and one with a wrong check digit (both passed over).
printf '%s\r\n' 1002003004642 1002003004804 1002003006050 100200300472 1002003004724 \
  >"$DEMO/client/Lista_IE_Usuarios_ECF.txt"
# The national model table in the client's folder: with it the validator
# prints its findings and the table of registration acts.
if [ -f "$DEMO/files/Tabela_CNIEE.bin" ]; then cp -f "$DEMO/files/Tabela_CNIEE.bin" "$DEMO/client/"; fi
# The demo's settings on the demo's port: every port line and every address
# with a port (the home page's too).
if [ -f config/demo/deployment.ini ]; then
  sed -e "s/^port=.*/port=$PORT/" -e "s#\(://[^/:]*\):[0-9][0-9]*#\1:$PORT#g" \
    -e "s#^banco=.*#banco=$DEMO/branov/branov.fdb#" config/demo/deployment.ini >"$DEMO/client/deployment.ini"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Sem display gráfico: o cliente roda na plataforma offscreen (Ctrl+C encerra)."
  export QT_QPA_PLATFORM=offscreen
fi
# Status 3: another client of this user runs on this display; it was brought
# to the front (and said so).
status=0
"$DEMO/client/voke" || status=$?
if [ "$status" -eq 3 ]; then
  echo "O cliente VOKe já está aberto neste display (${WAYLAND_DISPLAY:-${DISPLAY:-offscreen}}):" \
    "feche-o ou rode a demonstração em outro display." >&2
fi
exit "$status"
