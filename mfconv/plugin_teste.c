/* A stand-in for a maker's conversion library, for the tests and the demo.
 * It acts on the content of the file it is given (looked up in the current
 * folder): "CRASH" faults, "SLEEP" never returns in time, "RC=n" returns n,
 * anything else converts (0). It records every load and call, with its own
 * path, in "Arquivos de Trabalho/chamadas.txt" beside itself, and on a
 * conversion (0) writes a plain copy of the file into "Arquivos TXT
 * Formatados" there.
 * Built a second time without the export (VOKE_SEM_EXPORTACAO). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The folder this library was loaded from, and its own path. */
static int pasta_da_biblioteca(char *pasta, size_t n, const char **caminho) {
  Dl_info info;
  if (!dladdr((void *)&pasta_da_biblioteca, &info) || !info.dli_fname)
    return 0;
  snprintf(pasta, n, "%s", info.dli_fname);
  char *barra = strrchr(pasta, '/');
  if (!barra)
    return 0;
  *barra = '\0';
  if (caminho)
    *caminho = info.dli_fname;
  return 1;
}

static void registra(const char *evento, const char *detalhe) {
  char pasta[4096];
  const char *biblioteca = NULL;
  if (!pasta_da_biblioteca(pasta, sizeof pasta, &biblioteca))
    return;
  char caminho[4200];
  snprintf(caminho, sizeof caminho, "%s/Arquivos de Trabalho/chamadas.txt", pasta);
  FILE *f = fopen(caminho, "a");
  if (!f)
    return;
  fprintf(f, "%s\t%s\t%s\n", evento, biblioteca, detalhe ? detalhe : "");
  fclose(f);
}

__attribute__((constructor)) static void carregada(void) { registra("carga", NULL); }

#ifndef VOKE_SEM_EXPORTACAO
static void copia(const char *arquivo) {
  char pasta[4096];
  if (!pasta_da_biblioteca(pasta, sizeof pasta, NULL))
    return;
  char caminho[4400];
  snprintf(caminho, sizeof caminho, "%s/Arquivos TXT Formatados/%s.txt", pasta, arquivo);
  FILE *origem = fopen(arquivo, "rb");
  if (!origem)
    return;
  FILE *f = fopen(caminho, "wb");
  if (f) {
    char bloco[65536];
    size_t n;
    while ((n = fread(bloco, 1, sizeof bloco, origem)) > 0)
      fwrite(bloco, 1, n, f);
    fclose(f);
  }
  fclose(origem);
}

__attribute__((visibility("default"))) int32_t GeraRegistrosTipoE(const char *arquivo, const char *a2,
                                                                   const char *a3, const char *a4, const char *a5,
                                                                   const char *a6) {
  char detalhe[600];
  snprintf(detalhe, sizeof detalhe, "%s|%s|%s|%s|%s|%s", arquivo, a2, a3, a4, a5, a6);
  registra("chamada", detalhe);
  FILE *f = fopen(arquivo, "rb");
  if (!f)
    return 5;
  char conteudo[4096];
  const size_t n = fread(conteudo, 1, sizeof conteudo - 1, f);
  fclose(f);
  conteudo[n] = '\0';
  /* Some makers' libraries talk on standard output. */
  printf("convertendo %s\n", arquivo);
  if (strstr(conteudo, "CRASH")) {
    /* The crash a faulty library ends its host with: the default action, so
       that a sanitized host reports no finding of its own for it. */
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
  }
  if (strstr(conteudo, "SLEEP"))
    sleep(3600);
  const char *rc = strstr(conteudo, "RC=");
  const int32_t codigo = rc ? (int32_t)atoi(rc + 3) : 0;
  if (codigo == 0)
    copia(arquivo);
  return codigo;
}
#endif
