// The use authorization of an initial sealing: the checks of its TBECF row,
// the drawing on the form of its usage type and its PDF.
#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "uAtestado.h"
#include "uAutorizacaoDesenho.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>

std::function<bool()> TfAtestado::RecuperaAutorizacao;

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

StatusLine *StatusDaManutencao() {
  QDialog *m = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfManutencao"));
  return m ? m->findChild<StatusLine *>(QStringLiteral("stMensagens")) : nullptr;
}

void Mostra(StatusLine *s, const QString &t) {
  if (s)
    s->showMessage(t);
}

// The current row of a dataset, kept after the dataset moves on; null when
// the dataset holds no row.
Registro Retrato(ClientDataSet *ds) {
  if (!ds || !ds->Active() || ds->IsEmpty())
    return nullptr;
  QVariantMap v;
  for (Field *f : ds->Fields())
    v.insert(f->FieldName(), f->IsNull() ? QVariant() : f->Value());
  return [v](const QString &campo) { return v.value(campo); };
}

void Abre(ClientDataSet *ds, const QString &sql) {
  LimpaClientDataSet(ds);
  ds->CommandText = sql;
  ds->Open();
}

QString DataOracle(const QVariant &v) {
  return QStringLiteral("TO_DATE(") +
         QuotedStr(v.isNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy hh:mm:ss"), v.toDateTime())) +
         QStringLiteral(", 'dd/mm/yyyy hh24:mi:ss')");
}

} // namespace

void TfAtestado::GeraAutorizacaoECF(int Tipo) {
  StatusLine *manutencao = StatusDaManutencao();
  struct Fim {
    TfAtestado *v;
    bool cursor = false;
    ~Fim() {
      if (cursor)
        QApplication::restoreOverrideCursor();
      Mostra(v->stMensagens, QString());
    }
  } fim{this};
  const Registro c = RegistroDe(dsFonteDados.DataSet);
  const auto s = [&c](const char *campo) { return TextoDoRegistro(c, QString::fromLatin1(campo)); };
  ScopedConnection conexao(dm->spc());
  // The authorization in force when the certificate was transmitted: an ECF
  // keeps the rows of its earlier authorizations.
  Abre(dm->cdsTempo1, QStringLiteral("SELECT    NR_SERIE_EQUIPAMENTO,   CD_MD5,   CD_ATO_HOMOLOGATORIO,   TP_ACESSORIO,"
                                     "   NM_FABRICAO_UAP,   CD_ATO_REGISTRO_UAP  FROM VAZORO.TBECF "
                                     " WHERE NR_SERIE_EQUIPAMENTO=") +
                          QuotedStr(s("CD_ECF_NUMFAB")) + QStringLiteral("   AND CD_CNPJ=") +
                          QuotedStr(s("CD_EMPRESA_CNPJ")) + QStringLiteral("   AND DT_AUTORIZACAO <= ") +
                          DataOracle(c(QStringLiteral("DT_TRANSMISSAO"))) +
                          QStringLiteral(" ORDER BY DT_AUTORIZACAO DESC"));
  const QString quando = QStringLiteral("Atestado de Inicialização (nr.") + s("ID_ATESTADO") +
                         QStringLiteral(")\ntransmitido em: ") + s("DT_TRANSMISSAO") + QStringLiteral("\npor:") +
                         s("NM_TECNICO_NOME");
  if (Registro ecf = Retrato(dm->cdsTempo1)) {
    MensagemRetorno = FalhasDaAutorizacao(ecf, s("FL_FLAG_CONTROLE"), s("CD_ECF_TIPO_EQUIP"));
  } else if (UsuarioLogado.CodigoPerfil > 1) {
    dlg().ShowMessage(QStringLiteral("Autorização de uso Tipo: ") + QString::number(Tipo) +
                      QStringLiteral(", não encontrada para este ECF (") + s("CD_ECF_NUMFAB") +
                      QStringLiteral(")\n\n") + quando +
                      QStringLiteral("\n\nA recuperação dessa Autorização é permitida somente para os perfis "
                                     "<Interventora> ou <Técnico>"));
    return;
  } else {
    dlg().ShowMessage(QStringLiteral("Autorização de uso não encontrada para este ECF (") + s("CD_ECF_NUMFAB") +
                      QStringLiteral(")\n\nClique OK e utilize a tela a seguir para informar os parâmetros "
                                     "necessários\nà recuperação das informações relacionadas à autorização de uso "
                                     "deste ECF.\n") +
                      quando);
    if (!RecuperaAutorizacao || !RecuperaAutorizacao())
      return;
  }
  if (!MensagemRetorno.isEmpty()) {
    dlg().ShowMessage(MensagemRetorno + QStringLiteral("\n\nContate o serviço de suporte técnico pelo email: ") +
                      DeploymentSettings::instance().supportMailbox());
    MensagemRetorno.clear();
    return;
  }
  dm->cdsTempo1->Close();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fim.cursor = true;
  Mostra(manutencao, QStringLiteral("Gerando Autorização PDF. Aguarde..."));
  if (!PreencheAutorizacao())
    return;
  const QString pasta = PastaAplicativo + QStringLiteral("Autorizacoes_PDF_Geradas/");
  QDir().mkpath(pasta);
  const QVariant id = c(QStringLiteral("ID_ATESTADO"));
  const QString nome = QStringLiteral("Autorizacao_Ref_Atestado_") +
                       FormatFloat(QStringLiteral("0000000"), id.isNull() ? 0 : id.toDouble()) +
                       QStringLiteral("_Tipo_") + QString::number(TipoDeUso) + QStringLiteral("_IE") +
                       ParaNomeDeArquivo(s("CD_EMITENTE_IE")) + QStringLiteral(".PDF");
  QString erro;
  if (!GeraPDF(pasta + nome, &erro)) {
    dlg().ShowMessage(erro);
    return;
  }
  dlg().ShowMessage(QStringLiteral("Arquivo salvo na pasta: \n\n") + pasta + QStringLiteral("\n\ncomo: ") + nome);
}

bool TfAtestado::PreencheAutorizacao() {
  const Registro c = RegistroDe(dsFonteDados.DataSet);
  const auto s = [&c](const char *campo) { return TextoDoRegistro(c, QString::fromLatin1(campo)); };
  TipoDeUso = TipoDeUsoDoFlag(s("FL_FLAG_CONTROLE"));
  const QString formulario = TipoDeUso == 1 ? ArqFormularioAutorizacao : ArqFormularioAutorizacaoTipo2;
  StatusLine *manutencao = StatusDaManutencao();
  QImage img;
  if (!ConfereFormulario(
          formulario, QStringLiteral("Arquivo referente ao ") + formulario + QStringLiteral(" não está presente!"),
          QStringLiteral("Não foi possível preencher o formulário representado pelo\narquivo ") + formulario +
              QStringLiteral(" devido a alterações detectadas\nno seu formato original\n\nClique OK "
                             "e aguarde download do formulário padrão"),
          &img)) {
    Mostra(stMensagens, QString());
    return false;
  }
  struct Fim {
    TfAtestado *v;
    StatusLine *manutencao;
    ~Fim() {
      // The picture no longer holds the certificate.
      if (v->PopupMenu == v->PopupAtestado)
        v->PopupAtestado->actions()[2]->setEnabled(false);
      Mostra(manutencao, QString());
      Mostra(v->stMensagens, QString());
      QApplication::restoreOverrideCursor();
    }
  } fim{this, manutencao};
  Mostra(manutencao, QString());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ScopedConnection conexao(dm->spc());

  const QString numfab = QuotedStr(s("CD_ECF_NUMFAB"));
  const QString cnpj = QuotedStr(s("CD_EMPRESA_CNPJ"));
  const QString data = DataOracle(c(QStringLiteral("DT_TRANSMISSAO")));
  if (TipoDeUso == 1)
    Abre(dm->cdsTempo1, QStringLiteral("SELECT *  FROM VAZORO.TBECF  WHERE NR_SERIE_EQUIPAMENTO=") + numfab +
                            QStringLiteral("   AND CD_CNPJ=") + cnpj + QStringLiteral("   AND DT_AUTORIZACAO=") + data);
  else
    Abre(dm->cdsTempo1, QStringLiteral("SELECT *  FROM VAZORO.TBECF  WHERE CD_ATO_HOMOLOGATORIO = ") +
                            QuotedStr(s("CD_ECF_ATO")) + QStringLiteral(" AND NR_SERIE_EQUIPAMENTO   = ") + numfab +
                            QStringLiteral(" AND CD_CNPJ                = ") + cnpj +
                            QStringLiteral(" AND DT_AUTORIZACAO=") + data);
  DadosDaAutorizacao d;
  d.ecf = Retrato(dm->cdsTempo1);
  if (!d.ecf) {
    dlg().ShowMessage(TipoDeUso == 1 ? QStringLiteral("Autorização não localizada para o ECF ") + s("CD_ECF_NUMFAB") +
                                           QStringLiteral(" e CNPJ ") + s("CD_EMPRESA_CNPJ")
                                     : QStringLiteral("Autorização não localizada para o ECF ") + s("CD_ECF_NUMFAB") +
                                           QStringLiteral("!"));
    return false;
  }
  const auto inteiro = [&d](const char *campo) {
    return QString::number(qint64(NumeroDoRegistro(d.ecf, QString::fromLatin1(campo))));
  };
  // Earliest accessory first, so that "the first row" is always the same.
  Abre(dm->cdsGenerico,
       QStringLiteral("SELECT min(DT_TROCA) AS DT_PRIMEIRA,CD_MD5,TP_ACESSORIO,CD_ATO_REGISTRO_UAP,NM_FABRICACAO_UAP "
                      "FROM VAZORO.TBHISTORICO_PAF_UAP  WHERE NR_ANO_AUTORIZACAO=") +
           inteiro("NR_ANO_AUTORIZACAO") + QStringLiteral("   AND NR_PROCESSAMENTO=") + inteiro("NR_PROCESSAMENTO") +
           QStringLiteral("   AND DT_TROCA >= TO_DATE('01/08/2011','dd/mm/yyyy') GROUP BY CD_MD5,TP_ACESSORIO,"
                          "CD_ATO_REGISTRO_UAP,NM_FABRICACAO_UAP ORDER BY DT_PRIMEIRA"));
  d.acessorio = EscolheAcessorio(d.ecf, Retrato(dm->cdsGenerico), TipoDeUso);
  if (TipoDeUso == 1) {
    Abre(dm->cdsTempo2, QStringLiteral("SELECT *  FROM VAZORO.TBPAF_ECF  WHERE CD_MD5=") + QuotedStr(d.acessorio.md5));
    d.paf = Retrato(dm->cdsTempo2);
    Abre(dm->cdsTempo3, QStringLiteral("SELECT *  FROM VAZORO.TBATO_HOMOLOGATORIO  WHERE CD_ATO_HOMOLOGATORIO=") +
                            QuotedStr(d.acessorio.atoUap));
    d.atoUap = Retrato(dm->cdsTempo3);
    Abre(dm->cdsTempo4, QStringLiteral("SELECT *  FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_TCR=") +
                            QuotedStr(d.paf ? TextoDoRegistro(d.paf, QStringLiteral("CD_TCR_EMP_DES")) : QString()));
    d.desenvolvedora = Retrato(dm->cdsTempo4);
  } else if (TipoDeUso == 2) {
    Abre(dm->cdsTempo4, QStringLiteral("SELECT *  FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_CNPJ=") + cnpj);
    d.desenvolvedora = Retrato(dm->cdsTempo4);
  }
  ContextoDoAtestado ctx;
  ctx.ambiente = fLogin && fLogin->rgConexoes ? fLogin->rgConexoes->ItemIndex() : 0;
  ctx.dataset = dsFonteDados.DataSet ? dsFonteDados.DataSet->objectName() : QString();
  ctx.alturaDoVisualizador = height();
  ExibeDocumento(PaginaDoFormulario(img, TextosDaAutorizacao(c, d, TipoDeUso, ctx)));
  desenhoConcluido_ = true;
  return true;
}
