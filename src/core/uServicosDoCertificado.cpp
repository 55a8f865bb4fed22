#include "core/uServicosDoCertificado.h"

namespace ServicosDoCertificado {
std::function<void(int)> GeraListaECF;
std::function<QString()> GeraECFcredenciados;
std::function<QString(const QString &)> GeraATOShomologatorios;
std::function<QString(const QString &, const QString &)> DataInicializacao;
std::function<QString(const QString &)> JaInicializado;
std::function<int(const QString &)> fQtdeLacresExterno;
std::function<void(const QString &)> Parametros_Autorizacao_Subst_MFD;
std::function<bool(const QStringList &, const QString &)> Valida_ComboText;
std::function<bool()> ExisteInformacaoISSQN;
std::function<bool(const QString &, const QString &)> GravaArquivoBinario;
} // namespace ServicosDoCertificado
