#pragma once
// Routines of the certificate form that lower libraries call (the validation
// report of the documents library, the impediments check). The form installs
// them when it is made; until then each is empty.
#include <QString>
#include <QStringList>
#include <functional>

namespace ServicosDoCertificado {
// Modo 1 new ECFs, 2 credentialed ECFs, any other value only the checks and the table.
extern std::function<void(int Modo)> GeraListaECF;
extern std::function<QString()> GeraECFcredenciados;
extern std::function<QString(const QString &IEInterventora)> GeraATOShomologatorios;
extern std::function<QString(const QString &ECF, const QString &CNPJ)> DataInicializacao;
extern std::function<QString(const QString &ECF)> JaInicializado;
extern std::function<int(const QString &Ato)> fQtdeLacresExterno;
extern std::function<void(const QString &ECF)> Parametros_Autorizacao_Subst_MFD;
extern std::function<bool(const QStringList &lista, const QString &Texto)> Valida_ComboText;
extern std::function<bool()> ExisteInformacaoISSQN;
// Stores the fiscal-memory file of an ECF (the viewer's re-send gate); true when stored.
extern std::function<bool(const QString &ECF, const QString &Arquivo)> GravaArquivoBinario;
} // namespace ServicosDoCertificado
