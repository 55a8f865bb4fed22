// The eligibility rule of a fiscal-use initial sealing, as the certificate
// form, the impediments pre-check, the main window's test and the MFD
// replacement request apply it.
#include "certificates/uManutencao.h"

#include "certificates/uManutencaoInterno.h"
#include "certificates/uManutencaoRegras.h"
#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/Formats.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <cmath>
#include <stdexcept>

using namespace manutencao;

namespace {
// The title follows whichever window is active; any window other than the two named gets the third
// text.
QString TituloDoProcedimento() {
  const QWidget *ativo = QApplication::activeWindow();
  if (ativo && ativo == fManutencao)
    return QStringLiteral("Autorização de uso de ECF");
  if (ativo && ativo->objectName() == QLatin1String("fSubstituicaoMFD"))
    return QStringLiteral("Substituição de MFD");
  return QStringLiteral("Autorização de uso de ECF>");
}

// With no main window, an untouched FontesReceita comes back. Simulation counts only while the
// admin test panel would be visible.
TfManutencao::FontesReceita FontesDoPrincipal() {
  TfManutencao::FontesReceita f;
  if (!fPrincipal)
    return f;
  f.tabela = fPrincipal->cdsReceitaBruta;
  f.simulacao = fPrincipal->PanelTestesAdmin && fPrincipal->PanelTestesAdmin->isVisibleTo(fPrincipal);
  f.simulada = fPrincipal->meReceitaSimulada ? fPrincipal->meReceitaSimulada->text() : QString();
  return f;
}
} // namespace

// Returns true only when no message was set; any message is shown before returning.
bool TfManutencao::TrataResolucao_5234_2019(const QString &IE) {
  const QString titulo = TituloDoProcedimento();
  QString mensagem;
  ClientDataSet *t = dm->cdsGenerico;
  LimpaClientDataSet(t);
  QString nome, cnpj, cnae;
  QDate inscricao, inicio, fim;
  double receita = 0;
  const QDate servidor = DataHoraServidor.date();

  // registra runs after the try whatever happened, so it records whatever was read, including
  // empty values after a failure. Invalid dates are written as "30/12/1899", and write errors are
  // logged and dropped.
  const auto registra = [&] {
    // The test record of the designated accounts, read back by the main window's test.
    if (!ConfigIni || !DeploymentSettings::instance().isDesignated(UsuarioLogado.IdentificadorAcesso.str()))
      return;
    const QString s = QStringLiteral("SIMULACOES");
    const auto comoTexto = [](const QDate &d) {
      return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("30/12/1899");
    };
    try {
      ConfigIni->WriteString(s, QStringLiteral("Nome"), nome);
      ConfigIni->WriteString(s, QStringLiteral("Inscricao"), IE);
      ConfigIni->WriteString(s, QStringLiteral("CNPJ"), cnpj);
      ConfigIni->WriteString(s, QStringLiteral("DataInscricao"), comoTexto(inscricao));
      ConfigIni->WriteString(s, QStringLiteral("DataIniAtividade"), comoTexto(inicio));
      ConfigIni->WriteString(s, QStringLiteral("DataFimAtividade"), comoTexto(fim));
      ConfigIni->WriteString(s, QStringLiteral("ReceitaBruta"), FloatToStr(receita));
      ConfigIni->WriteString(s, QStringLiteral("CNAEF"), cnae);
      ConfigIni->WriteString(s, QStringLiteral("DataServidor"), comoTexto(servidor));
      ConfigIni->WriteString(s, QStringLiteral("Observação"),
                             QStringLiteral("A data de fim de atividade é sempre a data do servidor quando esta for "
                                            "nula"));
    } catch (const std::exception &) {
      logDropped("registro de simulação da regra de elegibilidade");
    }
  };

  try {
    // The IE is split into its first 9 characters, the next 2 and the last 2, each quoted.
    t->CommandText =
        QStringLiteral("SELECT   CD_CNPJ,  IE_NUCLEO,  IE_FILIAL,  IE_DV,  MATRIZ_IE_NUCLEO,  MATRIZ_IE_FILIAL,  "
                       "MATRIZ_IE_DV,  CD_SEQUENCIAL_IE,  SG_UF,  DT_IE,  NM_CONTRIBUINTE,  CD_SITUACAO,  "
                       "CD_REGIME_RECOLHIMENTO,  DT_INICIO_ATIVIDADE,  DT_FIM_ATIVIDADE,  DT_BLOQUEIO,  "
                       "CD_MUNICIPIO_END,  COD_FORMATADO_CAE,  COD_FORMATADO_CNAEF  FROM VAZORO.VWCONTRIBUINTES A  "
                       "WHERE A.IE_NUCLEO  = ") +
        QuotedStr(IE.left(9)) + QStringLiteral("   AND A.IE_FILIAL  = ") + QuotedStr(IE.mid(9, 2)) +
        QStringLiteral("   AND A.IE_DV      = ") + QuotedStr(IE.right(2));
    Pausa(100);
    {
      ScopedConnection conexao(dm->spc());
      t->Open();
    }
    const bool achou = !t->IsEmpty();
    // campo yields null when no row came back. texto and dataDoCampo then give empty values, and
    // the achou test below runs before any IsNull call.
    const auto campo = [t, achou](const char *n) -> Field * {
      return achou ? t->FieldByName(QString::fromLatin1(n)) : nullptr;
    };
    const auto texto = [&](const char *n) { return campo(n) ? campo(n)->AsString() : QString(); };
    const auto dataDoCampo = [&](const char *n) { return campo(n) ? campo(n)->AsDateTime().date() : QDate(); };
    nome = texto("NM_CONTRIBUINTE");
    cnpj = AlinhaADireitaShortString(texto("CD_CNPJ"), 14, u'0');
    cnae = texto("COD_FORMATADO_CNAEF").trimmed();
    inscricao = dataDoCampo("DT_IE");
    inicio = dataDoCampo("DT_INICIO_ATIVIDADE");
    const QDate fimLido = dataDoCampo("DT_FIM_ATIVIDADE");
    // A missing end date, or one before 1900, becomes the server date.
    fim = fimLido.isValid() && fimLido >= QDate(1900, 1, 1) ? fimLido : servidor;
    const QString situacao = texto("CD_SITUACAO");
    if (!achou || campo("CD_CNPJ")->IsNull() || campo("DT_INICIO_ATIVIDADE")->IsNull()) {
      mensagem =
          QStringLiteral("Inscrição não localizada no cadastro ou erro temporário no processo de busca!\n\nTente "
                         "novamente e contate o suporte se persistir o problema");
    } else if (!situacao.trimmed().isEmpty() && situacao != QStringLiteral("1")) {
      mensagem = QStringLiteral("Há pendências cadastrais junto à QAL/QZ.\n\nO contribuinte deverá procurar a "
                                "Repartição Fazendária de seu município\npara regularização.");
    } else {
      const int meses = MesesAtivos2018(inicio, fim);
      // The FontesDaReceita hook, when set, replaces the main window as the source.
      const FontesReceita fontes = FontesDaReceita ? FontesDaReceita() : FontesDoPrincipal();
      double simulada = -1;
      // Unparseable simulated text throws and ends in the parametrization message below. A
      // negative simulated value falls through to the table.
      if (fontes.simulacao && !StrToFloat(fontes.simulada.trimmed(), &simulada))
        throw std::runtime_error("receita simulada inválida");
      if (fontes.simulacao && simulada >= 0) {
        receita = simulada;
      } else if (fontes.tabela && fontes.tabela->Active() && fontes.tabela->RecordCount() >= 10000) {
        if (fontes.tabela->Locate(QStringLiteral("CD_CNPJ_NUCLEO"), {cnpj.left(8)}, int(LocateOption::CaseInsensitive)))
          receita = fontes.tabela->FieldByName(QStringLiteral("VR_RB_2018"))->AsFloat();
      } else {
        // This message does not stop the resolution check, whose refusal text may replace it.
        mensagem = titulo + QStringLiteral(
                                " Dados da receita bruta não disponíveis por provável falha da carga inicial!\n\nFavor "
                                "recarregar a aplicação e tentar novamente.");
      }
      EntradasResolucao e;
      e.servidor = servidor;
      e.inscricao = inscricao;
      e.cnae = cnae;
      // Rounded to whole cents before comparing with LimiteEmCentavos.
      e.receitaCentavos = std::llround(receita * 100);
      e.meses = meses;
      QString recusa;
      if (LinhaQueRecusa(e, &recusa) > 0)
        mensagem = titulo + recusa;
    }
  } catch (...) {
    // Any exception closes the connection and replaces every earlier message.
    dm->spc()->Close();
    mensagem = QStringLiteral("Ocorreu um erro de parametrização das regras da Resolução 5234/2019!");
  }
  registra();
  if (!mensagem.isEmpty())
    Dialogs::instance().ShowMessage(mensagem);
  // The generic dataset is cleared on every path before returning.
  LimpaClientDataSet(t);
  return mensagem.isEmpty();
}
