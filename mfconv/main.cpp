// voke-mfconv: runs one maker's conversion library on one fiscal-memory file,
// in a process of its own, so that a fault, a hang or a missing export of the
// library never reaches the program that asked.
//
//   voke-mfconv LIBRARY NAME_HEX           calls GeraRegistrosTipoE and prints its code
//   voke-mfconv --verifica LIBRARY         loads and unloads the library only
//
// LIBRARY is an absolute path (no search); NAME_HEX is the file's bare name in
// Windows-1252, as hexadecimal digits (the caller converts it). The caller
// starts this program in the file's folder. The code is the only thing on
// standard output (whatever the library prints goes to standard error).
// Exit status: 0 done, 2 usage, 3 library not loadable, 4 export missing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using GeraRegistrosTipoE = int32_t (*)(const char *, const char *, const char *, const char *, const char *,
                                       const char *);

int Digito(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

bool DeHex(const char *hex, std::string *bytes) {
  const size_t n = strlen(hex);
  if (n % 2 != 0)
    return false;
  for (size_t i = 0; i < n; i += 2) {
    const int a = Digito(hex[i]), b = Digito(hex[i + 1]);
    if (a < 0 || b < 0)
      return false;
    const char byte = char(a * 16 + b);
    if (byte == '\0')
      return false;
    bytes->push_back(byte);
  }
  return !bytes->empty();
}

} // namespace

int main(int argc, char **argv) {
  const bool verifica = argc == 3 && strcmp(argv[1], "--verifica") == 0;
  if (!verifica && argc != 3) {
    fprintf(stderr, "uso: voke-mfconv BIBLIOTECA NOME_HEX | voke-mfconv --verifica BIBLIOTECA\n");
    return 2;
  }
  const char *biblioteca = verifica ? argv[2] : argv[1];
  if (biblioteca[0] != '/') {
    fprintf(stderr, "a biblioteca deve ser dada pelo caminho completo: %s\n", biblioteca);
    return 2;
  }
  std::string nome;
  if (!verifica && !DeHex(argv[2], &nome)) {
    fprintf(stderr, "nome do arquivo inválido\n");
    return 2;
  }
  // A library that faults must not leave a core file in the user's folder.
  const rlimit semCore{0, 0};
  setrlimit(RLIMIT_CORE, &semCore);
  // Standard output is kept for the code alone: the library's own prints
  // (in its constructors too) go to standard error.
  fflush(stdout);
  const int saida = dup(STDOUT_FILENO);
  if (saida < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    fprintf(stderr, "saída padrão indisponível\n");
    return 2;
  }
  void *h = dlopen(biblioteca, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  auto gera = reinterpret_cast<GeraRegistrosTipoE>(dlsym(h, "GeraRegistrosTipoE"));
  if (!gera) {
    fprintf(stderr, "%s\n", dlerror());
    dlclose(h);
    return 4;
  }
  if (!verifica) {
    const int32_t codigo = gera(nome.c_str(), "", "1", "", "", "");
    fflush(stdout);
    const std::string texto = std::to_string(codigo) + "\n";
    if (write(saida, texto.data(), texto.size()) != ssize_t(texto.size()))
      return 2;
  }
  dlclose(h);
  return 0;
}
