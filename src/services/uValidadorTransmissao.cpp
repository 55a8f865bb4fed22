// The sending of a validated file's home-state records (TBVOK_ECF_FAB) and
// its notification.
#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"
#include "services/uValidador.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QSaveFile>
#include <QTabWidget>
#include <QTextEdit>

namespace {

// The database's mask for the time. It has the same fields in the same order as the Qt pattern
// "dd/MM/yyyy hh:mm:ss" used with it below.
const QString kMascara = QStringLiteral("dd/mm/yyyy hh24:mi:ss");
const QString kNull = QStringLiteral("null");

// A 1-based line number right-aligned in five characters, as every note shows it.
QString Linha5(int n) { return AlinhaDireita(QString::number(n), 5); }

bool EmBrancoTexto(const QString &t) { return EstaEmBranco(t); }

} // namespace

// Two reads on the shared cdsTempo2, each under its own connection that closes once the rows are
// in. The first rejects an ECF already authorized for this CNPJ; the second checks the ECF's
// latest use authorization by DT_AUTORIZACAO. An empty result means the record may be sent.
QString TfValidador::PreValidaECF(int linha, const QString &tipo, const QString &ecf, const QString &cnpj) {
  const QString n = Linha5(linha + 1);
  try {
    ClientDataSet *t = dm->cdsTempo2;
    LimpaClientDataSet(t);
    t->CommandText = QStringLiteral("SELECT  T.NR_SERIE_EQUIPAMENTO,  T.FL_AUTORIZADO  FROM VAZORO.TBVOK_ECF_FAB T  WHERE "
                                    "T.NR_SERIE_EQUIPAMENTO=") +
                     QuotedStr(ecf) + QStringLiteral("   AND T.CD_CNPJ_USU=") + QuotedStr(cnpj);
    {
      ScopedConnection conexao(dm->spc());
      t->Open();
    }
    bool autorizado = false;
    // Every row for the pair is checked; a single row flagged S is enough to reject.
    for (t->First(); !t->Eof(); t->Next())
      autorizado = autorizado || t->FieldByName(QStringLiteral("FL_AUTORIZADO"))->AsString() == QLatin1String("S");
    t->Close();
    if (autorizado)
      return QStringLiteral("Linha ") + n + QStringLiteral(" Tipo ") + tipo + QStringLiteral(" ECF ") + ecf +
             QStringLiteral(" já autorizado -> Rejeitado");

    // The ECF's latest use authorization, whoever its user.
    LimpaClientDataSet(t);
    t->CommandText = QStringLiteral("SELECT    E.NR_SERIE_EQUIPAMENTO,    E.DT_CESSACAO,    AH.DS_MFD  FROM VAZORO.TBECF E  "
                                    "LEFT JOIN VAZORO.TBATO_HOMOLOGATORIO AH ON "
                                    "(AH.CD_ATO_HOMOLOGATORIO=E.CD_ATO_HOMOLOGATORIO)  WHERE E.NR_SERIE_EQUIPAMENTO=") +
                     QuotedStr(ecf) +
                     QStringLiteral("   AND E.DT_AUTORIZACAO=(SELECT max(X.DT_AUTORIZACAO) FROM VAZORO.TBECF X WHERE "
                                    "X.NR_SERIE_EQUIPAMENTO=") +
                     QuotedStr(ecf) + QLatin1Char(')');
    {
      ScopedConnection conexao(dm->spc());
      t->Open();
    }
    QString nota;
    // An ECF with no use record gets no note, so a new device passes.
    if (!t->IsEmpty() && !t->FieldByName(QStringLiteral("NR_SERIE_EQUIPAMENTO"))->IsNull()) {
      // The ECF is still in use when its latest authorization has no cessation date. A ceased one
      // passes only with a sealed removable MFD.
      if (t->FieldByName(QStringLiteral("DT_CESSACAO"))->IsNull())
        nota = QStringLiteral("Linha ") + n + QStringLiteral(" Tipo ") + tipo + QStringLiteral(" Rejeitado: ECF ") + ecf +
               QStringLiteral(" em uso -> Rejeitado");
      else if (t->FieldByName(QStringLiteral("DS_MFD"))->AsString() != QStringLiteral("REMOVÍVEL LACRADA"))
        nota = QStringLiteral("Linha ") + n + QStringLiteral(" Tipo ") + tipo + QStringLiteral(" ECF ") + ecf +
               QStringLiteral(" usado que não possui MFD removível -> Rejeitado");
    }
    t->Close();
    return nota;
  } catch (const std::exception &) {
    return QStringLiteral("Linha ") + n + QStringLiteral(" -> Erro de \"exceção\" ao tentar validar o ECF");
  }
}

bool TfValidador::TransmiteDados(int tipoArquivo) {
  const TipoDeArquivo *tipo = TipoDoArquivo(tipoArquivo);
  // Nothing is sent without a known kind, a loaded file and the data module.
  if (!tipo || Linhas.Vazio() || !dm)
    return false;
  // The sender once more, on the file's first line, before anything is written.
  if (!RemetenteConfere())
    return false;

  // Ocupada clears transmitindo_ on every way out of the function, so the flag is true exactly
  // while a sending runs.
  struct Ocupada {
    bool &f;
    ~Ocupada() { f = false; }
  } ocupada{transmitindo_};
  transmitindo_ = true;

  // 1. The transmission time: every row and the notification carry it.
  const QDateTime agora = dm->RetornaDataServidor();
  // Without the server's time, nothing is written and false is returned.
  if (!agora.isValid())
    return false;
  DataHoraServidor = agora;
  // One SQL expression for the time goes into every insert and update, so all rows of this sending
  // share it with the notification.
  const QString quando = QStringLiteral("TO_DATE(") + QuotedStr(agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))) +
                         QLatin1Char(',') + QuotedStr(kMascara) + QLatin1Char(')');

  // 2.
  QStringList notas;
  // The previous notification is cleared, so the tab never shows two sendings mixed.
  RichEdit2->clear();
  lbDuploClique->setText(QStringLiteral("Transmitindo dados de ECF ao servidor da QAL/QZ. Aguarde..."));
  // User input stays queued: the label repaints, but no click reaches the window during the
  // sending.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const int linhas = Linhas.Quantidade();
  // One step per line, from index 0 to linhas − 1; std::max keeps the upper bound from going
  // negative.
  ProgressBar1->setRange(0, std::max(0, linhas - 1));
  ProgressBar1->setValue(0);

  // Fim runs on every exit, early returns included. It closes the connection if still open,
  // restores the label and empties the progress bar.
  struct Fim {
    TfValidador *f;
    ~Fim() {
      if (dm && dm->spc()->Connected())
        dm->spc()->Close();
      f->lbDuploClique->setText(QStringLiteral(" Dê um duplo clique na linha para ver detalhes do registro"));
      f->ProgressBar1->setValue(0);
    }
  } fim{this};

  // 3. The acts of the model codes met, in one query.
  QStringList codigos;
  for (const QString &c : std::as_const(CodigosDeModelo))
    codigos << QuotedStr(c);
  // The extra "-" keeps the IN list from being empty when no model code was found.
  codigos << QuotedStr(QStringLiteral("-"));
  ClientDataSet *t1 = dm->cdsTempo1;
  LimpaClientDataSet(t1);
  t1->CommandText =
      QStringLiteral("SELECT CD_ATO_HOMOLOGATORIO,CD_CNI  FROM VAZORO.TBATO_HOMOLOGATORIO  WHERE CD_CNI in (") +
      codigos.join(u',') + QLatin1Char(')');
  {
    ScopedConnection conexao(dm->spc());
    t1->Open();
  }
  // A line's code finds its act as the validator found it (letter case
  // ignored) and is stored as the register spells it.
  struct AtoDoRegistro {
    QString codigo; // CD_CNI
    QString ato;    // CD_ATO_HOMOLOGATORIO
  };
  // Keyed the way the validator compares codes, so a line's code finds its act whatever its letter
  // case. When two register codes share a key, the later row replaces the earlier one.
  QHash<QString, AtoDoRegistro> atos;
  {
    WaitCursor ampulheta;
    // The findings tab is shown while the acts are read.
    PageControl1->setTabVisible(PageControl1->indexOf(tsInconsistencias), true);
    PageControl1->setCurrentWidget(tsInconsistencias);
    for (t1->First(); !t1->Eof(); t1->Next()) {
      const QString cni = t1->FieldByName(QStringLiteral("CD_CNI"))->AsString();
      atos.insert(ChaveDoCodigo(cni), {cni, t1->FieldByName(QStringLiteral("CD_ATO_HOMOLOGATORIO"))->AsString()});
    }
    t1->Close();
  }
  // 4.
  if (atos.isEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral(
        "Não foi encontrada nenhuma correspondência de\nAto de Registro para os códigos CNI do arquivo"));
    return false;
  }

  // 6. Each home-state record: pre-validation, insert, or update of the row sent before.
  WaitCursor ampulheta;
  // importados counts new rows, atualizados updated rows, rejeitados records refused by the
  // pre-validation, erros records neither inserted nor updated, and outros records of another
  // state.
  int importados = 0, atualizados = 0, rejeitados = 0, erros = 0, outros = 0;
  const bool ehI = tipo->numero == kTipoI;
  const QByteArrayView detalhe(tipo->detalhe);
  for (int i = 0; i < linhas; ++i) {
    ProgressBar1->setValue(i);
    const QByteArrayView l = Linhas.Linha(i);
    // Only detail lines of the file's kind are sent. A line shorter than two bytes is compared
    // whole.
    if (l.first(std::min<qsizetype>(2, l.size())) != detalhe)
      continue;
    const QString registro = tipo->Detalhe();
    const QString n = Linha5(i + 1);
    auto campo = [&](int coluna, int tamanho) { return TextoDoCampo(l, coluna, tamanho); };
    // A record of another state is noted and counted, but never sent.
    if (campo(tipo->colunaUF, 2) != QLatin1String("QZ")) {
      notas << QStringLiteral("Linha ") + n + QStringLiteral(" Tipo ") + registro + QStringLiteral(" UF diferente de QZ");
      ++outros;
      continue;
    }
    const auto doCodigo = atos.constFind(ChaveDoCodigo(campo(3, 6)));
    // A record whose code has no act is skipped with no note and no count.
    if (doCodigo == atos.cend())
      continue;
    // The code is stored as the register spells it, not as the line does.
    const QString codigo = doCodigo->codigo, ato = doCodigo->ato;
    const QString ecf = campo(9, 20).trimmed();
    // The insert and the update store the CNPJ with its padding. The pre-validation and the
    // update's WHERE compare the trimmed one.
    const QString cnpjCampo = campo(29, 14), cnpj = cnpjCampo.trimmed();
    const QString ie = campo(43, 15), im = campo(58, 15);
    QString cnpjInt = kNull, ieInt = kNull, nomeInt = kNull, adde = kNull, adae = kNull;
    if (ehI) {
      adde = campo(73, 256);
      adae = campo(329, 256);
      if (EmBrancoTexto(adde))
        adde = QStringLiteral("Null");
      if (EmBrancoTexto(adae))
        adae = QStringLiteral("Null");
    } else {
      cnpjInt = campo(73, 14);
      ieInt = campo(87, 15);
      nomeInt = campo(102, 40);
    }
    const QString prefixo = QStringLiteral("Linha ") + n + QStringLiteral(" Tipo ") + registro;
    // A rejected record is noted, counted and not written.
    const QString rejeicao = PreValidaECF(i, registro, ecf, cnpj);
    if (!rejeicao.isEmpty()) {
      notas << rejeicao;
      ++rejeitados;
      continue;
    }
    const QString insercao =
        QStringLiteral("INSERT INTO VAZORO.TBVOK_ECF_FAB (  CD_CNI,  NR_SERIE_EQUIPAMENTO,  CD_CNPJ_USU,  CD_IE_USU,  "
                       "CD_IM_USU,  CD_CNPJ_INT,  CD_IE_INT,  NM_INTERVENTORA,  CD_CPAD_DE,  CD_CPAD_AE,  "
                       "CD_ATO_HOMOLOGATORIO,  FL_AUTORIZADO,  DT_TRANSMISSAO  ) VALUES (") +
        QStringList{QuotedStr(codigo), QuotedStr(ecf), QuotedStr(cnpjCampo), QuotedStr(ie), QuotedStr(im),
                    QuotedStr(cnpjInt), QuotedStr(ieInt), QuotedStr(nomeInt), QuotedStr(adde), QuotedStr(adae),
                    QuotedStr(ato), QuotedStr(QStringLiteral("N")), quando}
            .join(u',') +
        QStringLiteral("  )");
    bool inserido = false;
    // Any failure of the insert, a duplicate pair among them, is taken as a row sent before, and
    // the update runs instead.
    try {
      cdsExecutaSQL->CommandText = insercao;
      ScopedConnection conexao(dm->spc());
      cdsExecutaSQL->Execute();
      inserido = true;
    } catch (const std::exception &) {
      inserido = false;
    }
    if (inserido) {
      ++importados;
      notas << prefixo + QStringLiteral(" ECF ") + ecf + QStringLiteral(" Importado");
    } else {
      // The pair was sent before: its row takes the new values. Only a row of
      // this file's kind is updated (an S row holds a company, an I row the
      // text null), and only a row changed counts as updated.
      QString atualizacao;
      if (!ehI)
        atualizacao = QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB SET   CD_CNI=") + QuotedStr(codigo) +
                      QStringLiteral(",  CD_CNPJ_USU=") + QuotedStr(cnpjCampo) + QStringLiteral(",  CD_IE_USU=") +
                      QuotedStr(ie) + QStringLiteral(",  CD_IM_USU=") + QuotedStr(im) + QStringLiteral(",  CD_CNPJ_INT=") +
                      QuotedStr(cnpjInt) + QStringLiteral(",  CD_IE_INT=") + QuotedStr(ieInt.trimmed()) +
                      QStringLiteral(",  NM_INTERVENTORA=") + QuotedStr(nomeInt) + QStringLiteral(",  CD_CPAD_DE=") +
                      QuotedStr(kNull) + QStringLiteral(",  CD_CPAD_AE=") + QuotedStr(kNull) +
                      QStringLiteral(",  CD_ATO_HOMOLOGATORIO=") + QuotedStr(ato) + QStringLiteral(",  FL_AUTORIZADO=") +
                      QuotedStr(QStringLiteral("N")) + QStringLiteral(",  DT_TRANSMISSAO=") + quando +
                      QStringLiteral("  WHERE NR_SERIE_EQUIPAMENTO=") + QuotedStr(ecf) +
                      QStringLiteral("    AND CD_CNPJ_USU=") + QuotedStr(cnpj) +
                      QStringLiteral("    AND CD_CNPJ_INT IS NOT NULL    AND UPPER(CD_CNPJ_INT)<>'NULL' ");
      else
        atualizacao = QStringLiteral("UPDATE VAZORO.TBVOK_ECF_FAB SET  CD_CNI=") + QuotedStr(codigo) +
                      QStringLiteral(",  NR_SERIE_EQUIPAMENTO=") + QuotedStr(ecf) + QStringLiteral(",  CD_CNPJ_USU=") +
                      QuotedStr(cnpjCampo) + QStringLiteral(",  CD_IE_USU=") + QuotedStr(ie) +
                      QStringLiteral(",  CD_IM_USU=") + QuotedStr(im) + QStringLiteral(",  CD_CNPJ_INT=") +
                      QuotedStr(QStringLiteral("Null")) + QStringLiteral(",  CD_IE_INT=") +
                      QuotedStr(QStringLiteral("Null")) + QStringLiteral(",  NM_INTERVENTORA=") +
                      QuotedStr(QStringLiteral("Null")) + QStringLiteral(",  CD_CPAD_DE=") + QuotedStr(adde) +
                      QStringLiteral(",  CD_CPAD_AE=") + QuotedStr(adae) + QStringLiteral(",  CD_ATO_HOMOLOGATORIO=") +
                      QuotedStr(ato) + QStringLiteral(",  FL_AUTORIZADO=") + QuotedStr(QStringLiteral("N")) +
                      QStringLiteral(",  DT_TRANSMISSAO=") + quando + QStringLiteral("  WHERE NR_SERIE_EQUIPAMENTO=") +
                      QuotedStr(ecf) + QStringLiteral("    AND CD_CNPJ_USU=") + QuotedStr(cnpj) +
                      QStringLiteral("    AND (CD_CNPJ_INT IS NULL OR UPPER(CD_CNPJ_INT)='NULL') ");
      qint64 alteradas = 0;
      try {
        cdsExecutaSQL->CommandText = atualizacao;
        ScopedConnection conexao(dm->spc());
        // Execute returns the number of rows changed; zero, or a failure, counts as an error.
        alteradas = cdsExecutaSQL->Execute();
      } catch (const std::exception &) {
        alteradas = 0;
      }
      if (alteradas > 0) {
        ++atualizados;
        notas << prefixo + QStringLiteral(" ECF ") + ecf + QStringLiteral(" -> Atualizado");
      } else {
        ++erros;
        notas << prefixo + QStringLiteral(" ECF ") + ecf + QStringLiteral(" Erro ao atualizar");
      }
    }
    // The window repaints between records; Esc does not stop a sending.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  // 7. The notification, in the tab and in its file.
  if (dm->spc()->Connected())
    dm->spc()->Close();
  PageControl1->setTabVisible(PageControl1->indexOf(tsResultadoEnvio), true);
  PageControl1->setCurrentWidget(tsResultadoEnvio);
  const QFileInfo info(NomeArquivo);
  QString md5;
  // When the checksum cannot be taken, the MD5 line stays empty and the notification goes on.
  try {
    md5 = MD5DoArquivo(NomeArquivo);
  } catch (const ERotinaErro &) {
    md5.clear();
  }
  auto conta = [](int v) { return AlinhaDireita(QString::number(v), 6); };
  const QString traco = QString(98, u'-');
  // The file's first and last lines as shown. The total's line reports their first two characters
  // as the kinds of those two lines.
  const QString primeira = TextoParaExibicao(Linhas.Linha(0)), ultima = TextoParaExibicao(Linhas.Linha(linhas - 1));
  // The profile's description when the login has one, otherwise the caption for its code.
  const QString perfil = UsuarioLogado.DescricaoPerfil.isEmpty() ? LegendaDoPerfil(UsuarioLogado.CodigoPerfil)
                                                                 : UsuarioLogado.DescricaoPerfil.str();
  QStringList texto{
      QStringLiteral("Informações inerentes ao Convênio 09/09 destinadas à QAL/QZ"),
      QStringLiteral("Notificação do envio realizado em: ") + agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
      QStringLiteral("Usuário: ") + UsuarioLogado.IdentificadorAcesso.str() + QStringLiteral(" - ") +
          UsuarioLogado.NomeUsuario.str(),
      QStringLiteral("Perfil : ") + perfil,
      QString(98, u'='),
      QStringLiteral("Arquivo de origem: ") + QDir::toNativeSeparators(NomeArquivo),
      QStringLiteral("Data             : ") + info.lastModified().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
      QStringLiteral("Tamanho          : ") + QString::number(info.size()) + QStringLiteral(" bytes"),
      QStringLiteral("MD5              : ") + md5,
      QStringLiteral("Linha     1      : ") + primeira,
      QStringLiteral("Linha ") + Linha5(linhas) + QStringLiteral("      : ") + ultima,
      traco,
      QStringLiteral("Importados       : ") + conta(importados),
      QStringLiteral("Atualizados      : ") + conta(atualizados),
      QStringLiteral("Rejeitados       : ") + conta(rejeitados),
      QStringLiteral("Erros            : ") + conta(erros),
      QStringLiteral("Outros Estados   : ") + conta(outros),
      QStringLiteral("Total de linhas  : ") + conta(linhas) + QStringLiteral(" Incluindo linhas dos tipos: ") +
          primeira.left(2) + QStringLiteral(" e ") + ultima.left(2),
      traco,
  };
  // The record notes follow the summary, closed by a rule.
  texto << notas << traco;
  RichEdit2->setPlainText(texto.join(u'\n'));

  // The folder is created when missing, under the application's folder.
  const QString pasta = PastaAplicativo + QStringLiteral("Resultados do Envio");
  QDir().mkpath(pasta);
  // The name carries the server time down to the second and has no extension, so two sendings in
  // the same second would share it.
  ArquivoDeNotificacao = QDir(pasta).filePath(QStringLiteral("Envio_Data_") +
                                              agora.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")));
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves no half-written notification.
  QSaveFile arquivo(ArquivoDeNotificacao);
  if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write((texto.join(u'\n') + u'\n').toUtf8()) < 0 ||
      !arquivo.commit()) {
    // The rows are written and the tab shows the text: only the file is missing.
    Dialogs::instance().ShowMessage(QStringLiteral("Não foi possível gravar o arquivo ") +
                                    QDir::toNativeSeparators(ArquivoDeNotificacao) + QStringLiteral(":\n") +
                                    arquivo.errorString());
  }

  // 8.
  auto conta5 = [](int v) { return AlinhaDireita(QString::number(v), 5); };
  // The box shows four of the counts; records of other states appear only in the notification.
  Dialogs::instance().ShowMessage(
      QStringLiteral("Concluído!\n\n") + conta5(importados) + QStringLiteral(" registros importados \n") +
      conta5(atualizados) + QStringLiteral(" registros atualizados \n") + conta5(rejeitados) +
      QStringLiteral(" registros rejeitados (ECF já autorizados)\n") + conta5(erros) +
      QStringLiteral(" erros ocorridos\n\nVeja notificação do envio na guia <Resultado do envio> ou no arquivo\n") +
      QDir::toNativeSeparators(ArquivoDeNotificacao));
  // True even when the notification file could not be written, since the rows are already in.
  return true;
}
