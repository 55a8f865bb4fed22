#pragma once
// The console's long jobs over whole tables, as statements and rules free of
// the window: the yearly export for VURN (G.4), the period-of-use export for
// TOVRA (G.5), the ECF users against PAF-ECF developers (G.6.1 to G.6.3), the
// manufacturers' authorization flag (I.6) and the replay of the PAF/UAP
// change communications (I.7).
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace LotesDoGerente {

// --- G.4 ---------------------------------------------------------------------------------
// The first year exported; the last is the local clock's.
constexpr int kPrimeiroExercicio = 1982;
QString ContaNaoConfirmados();
QString ConfirmaAutorizacoes();
// The registration prefixes of a mode (1, 2 or 3 digits), in increasing order.
QStringList Prefixos(int digitos);
// The year's rows whose registration starts with the prefix.
QString ExportacaoVURN(int exercicio, const QString &prefixo);
// "Consultando dados - exercício 1982 - Prefixo: 1 - 8. Aguarde..." for the
// prefix "07": each digit plus one.
QString StatusDoPrefixo(int exercicio, const QString &prefixo);
// "Consulta_ECF_Bloco_1982.txt"
QString ArquivoDoExercicio(int exercicio);
// The key and value a failed request leaves in "ERROS_CONSULTAS_VURN".
QString ChaveDoErro(int exercicio, const QString &prefixo);
QString ValorDoErro(const QDate &hoje);
// The closing message of a run: the data's folder, and before it the years
// whose file a failed request kept from being written (a new run writes
// them), in increasing order.
QString ConclusaoDaExportacaoVURN(const QString &pasta, const QList<int> &exerciciosComErro);

// --- G.5 ---------------------------------------------------------------------------------
// "Consulta_TOVRA_20250314_101500.txt"
QString ArquivoTOVRA(const QDateTime &agora);
QString PeriodoDeUso(const QDateTime &agora);

// --- G.6 ---------------------------------------------------------------------------------
QString UsuariosPafPorPeriodo(const QDate &d1, const QDate &d2); // G.6.1
// G.6.2: the refusal of a typed TCR (trimmed by the caller), empty when it
// may be searched.
QString ProblemaDoTCR(const QString &tcr);
QString UsuariosDaDesenvolvedora(const QString &tcr);
// G.6.3: whether a list line (trimmed) is a registration to search, and its
// statement.
bool InscricaoDaLista(const QString &linha);
QString DesenvolvedorasDaInscricao(const QString &ie);
constexpr int kColunasDaLista = 17;

// --- I.6 ---------------------------------------------------------------------------------
QString EcfComFlagAPorAtualizar();
QString EcfDisponiveis();
QString MarcaAutorizado(const QString &serie, const QString &cnpj);

// --- I.7 ---------------------------------------------------------------------------------
// The program's own version read as one number ("3.0.1.0" gives 3010); the
// job runs above 3009.
int NumeroDaVersao(const QString &versao);
constexpr int kVersaoMinimaI7 = 3009;
QString ComunicacoesPafUap();
QString AtualizaPafUap(const QVariant &ano, const QVariant &processamento, const QString &tp, const QString &uap,
                       const QString &fabricacao, const QString &md5);
QString AutorizacaoPelaChave(const QVariant &ano, const QVariant &processamento);

} // namespace LotesDoGerente
