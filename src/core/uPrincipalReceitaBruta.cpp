// The gross-revenue table the eligibility rule of an initial sealing reads,
// asked of the web files folder at every activation of the main window (and
// sent again only when it changed), and the test panel of the designated
// accounts.
#include "core/uPrincipal.h"

#include "core/uAplicativo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/dataset/LocalFile.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QToolButton>

const QString TfPrincipal::ArquivoReceitaBruta = QStringLiteral("Receita_Bruta_Nucleo_CNPJ_2018.bin");

namespace {
struct RespostaHttp {
  int status = 0; // 0: no HTTP answer at all
  QString motivo; // the server's reason text
  QString erro;   // the transport's message
  bool ok = false;
  QByteArray corpo;
  QByteArray etag, ultimaAlteracao; // the answer's validators
};

// One GET on the window's HTTP client. The loop lets the window paint while
// the table arrives, but takes no clicks or keys until it is in.
RespostaHttp Obtem(QNetworkAccessManager *http, const QString &url,
                   const QList<QPair<QByteArray, QByteArray>> &condicoes,
                   const std::function<void(qint64)> &progresso) {
  QNetworkRequest r{QUrl(url)};
  for (const auto &c : condicoes)
    r.setRawHeader(c.first, c.second);
  r.setRawHeader("Accept", "text/html, */*");
  r.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; IndyLibrary)");
  r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  r.setTransferTimeout(60000);
  QNetworkReply *reply = http->get(r);
  RespostaHttp resp;
  // Progress a few times a second: a status text per packet would cost more
  // than the transfer.
  QElapsedTimer ultimo;
  ultimo.start();
  if (progresso)
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 recebidos, qint64) {
      if (ultimo.elapsed() >= 200) {
        ultimo.restart();
        progresso(recebidos);
      }
    });
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  resp.corpo = reply->readAll();
  resp.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  resp.motivo = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  resp.etag = reply->rawHeader("ETag");
  resp.ultimaAlteracao = reply->rawHeader("Last-Modified");
  resp.ok = reply->error() == QNetworkReply::NoError && resp.status >= 200 && resp.status < 300;
  if (!resp.ok)
    resp.erro = resp.status ? QStringLiteral("HTTP/1.1 %1 %2").arg(resp.status).arg(resp.motivo) : reply->errorString();
  reply->deleteLater();
  return resp;
}
} // namespace

QString TfPrincipal::UrlReceitaBruta() {
  return DeploymentSettings::instance().webFileUrl(ArquivoReceitaBruta).toString();
}

void TfPrincipal::DefineVisibilidadeTestes() {
  const bool designado = DeploymentSettings::instance().isDesignated(UsuarioLogado.IdentificadorAcesso.str());
  PanelTestesAdmin->setVisible(designado);
  // The test runs the certificate form's rule: without it there is nothing to test.
  btTestaRegraResolucao5234->setVisible(designado && bool(FormulariosDoMenu::RegraResolucao5234));
  btCriaTabelaReceitaBruta->setVisible(false);
  tbCompactarParaZib->setVisible(false);
}

void TfPrincipal::CarregaReceitaBruta() {
  MostraMensagem(stMensagens, QStringLiteral("Carregando dados..."));
  struct Fim {
    TfPrincipal *p;
    ~Fim() {
      // The program never keeps a copy of the table on disk.
      const QString copia = PastaAplicativo + ArquivoReceitaBruta;
      if (!PastaAplicativo.isEmpty() && QFile::exists(copia))
        QFile::remove(copia);
      MostraMensagem(p->stMensagens, QString());
    }
  } fim{this};

  cdsReceitaBruta->IndexDefs().clear();
  cdsReceitaBruta->AddIndex(QStringLiteral("IDX1"), QStringLiteral("CD_CNPJ_NUCLEO"));
  cdsReceitaBruta->setIndexName(QStringLiteral("IDX1"));
  QCoreApplication::processEvents();

  // Asked only when changed since the table in memory arrived: an unchanged
  // file comes back as "304 Not Modified" with no body, which, like an empty
  // answer, loads nothing and keeps the table.
  QList<QPair<QByteArray, QByteArray>> condicoes;
  if (cdsReceitaBruta->Active()) {
    if (!etagReceitaBruta_.isEmpty())
      condicoes.append({QByteArrayLiteral("If-None-Match"), etagReceitaBruta_});
    if (!dataReceitaBruta_.isEmpty())
      condicoes.append({QByteArrayLiteral("If-Modified-Since"), dataReceitaBruta_});
  }
  const RespostaHttp resp = Obtem(IdHTTP1, UrlReceitaBruta(), condicoes, [this](qint64 recebidos) {
    stMensagens->setText(QStringLiteral("Carregando dados... %1 KB").arg(QLocale().toString(recebidos / 1024)));
  });
  QCoreApplication::processEvents();

  if (resp.status == 304 && !condicoes.isEmpty())
    return;
  if (!resp.ok) {
    if (resp.status == 0)
      throw ERotinaErro(resp.erro);
    Dialogs::instance().ShowMessage(
        QString::number(resp.status) + QStringLiteral(" - ") + resp.motivo + QStringLiteral(" - ") + resp.erro +
        QStringLiteral("\n\n") + QStringLiteral("Ocorreu um erro ao carregar os dados de Receita Bruta!") +
        QStringLiteral("\n\n") + QStringLiteral("Essa informação impacta nas autorizações de ECF") +
        QStringLiteral("\n") +
        QStringLiteral("Tente nova carga do aplicativo e entre em contato com o responsável, se "
                       "necessário."));
    return;
  }
  if (resp.corpo.isEmpty())
    return;
  // The file replaces structure and rows. It is read whole before the old
  // table goes, so a damaged file leaves the last good table in place.
  QString erro;
  std::unique_ptr<DataStore> tabela = LocalFile::read(resp.corpo, &erro);
  if (!tabela) {
    // The table in memory is not what the server holds: ask for all of it next time.
    etagReceitaBruta_.clear();
    dataReceitaBruta_.clear();
    throw EDatabaseError(QStringLiteral("Dados inválidos ou danificados: %1").arg(erro));
  }
  cdsReceitaBruta->Close();
  LocalFile::adopt(*cdsReceitaBruta, std::move(tabela));
  etagReceitaBruta_ = resp.etag;
  dataReceitaBruta_ = resp.ultimaAlteracao;
  if (Field *receita = cdsReceitaBruta->FindField(QStringLiteral("VR_RB_2018")))
    receita->DisplayFormat = QStringLiteral("#,##0.00");
  if (cdsReceitaBruta->RecordCount() <= 200000)
    Dialogs::instance().ShowMessage(QStringLiteral(
        "Dados de Receita Bruta não carregados!\n\nEssa informação impacta nas autorizações de ECF\nTente "
        "nova carga do aplicativo e entre em contato com o responsável, se necessário."));
}

void TfPrincipal::meReceitaSimuladaExit() {
  meReceitaSimulada->setText(FiltraCaracteres(meReceitaSimulada->text(), QStringLiteral("-,")));
}

void TfPrincipal::btTestaRegraResolucao5234Click() {
  if (!FormulariosDoMenu::RegraResolucao5234)
    return;
  for (;;) {
    QString ie = ultimaInscricaoTeste_;
    if (!Dialogs::instance().InputQuery(QStringLiteral("Informe uma inscrição para teste"),
                                        QStringLiteral("Informe IE:"), ie))
      return;
    ultimaInscricaoTeste_ = ie;
    if (ValidaIEQZ(ie)) {
      const bool autorizado = FormulariosDoMenu::RegraResolucao5234(ie);
      Dialogs::instance().ShowMessage(
          autorizado ? QStringLiteral("Procedimento autorizado com sucesso!\n\nClique OK para ver os dados da empresa")
                     : QStringLiteral("Procedimento não autorizado!\n\nClique OK para ver os dados da empresa"));
    } else {
      Dialogs::instance().ShowMessage(QStringLiteral("Inscrição inválida"));
    }
    Dialogs::instance().ShowMessage(DadosDoTesteDaRegra());
  }
}

QString TfPrincipal::DadosDoTesteDaRegra() {
  const QString s = QStringLiteral("SIMULACOES");
  const auto le = [&s](const char *chave, const QString &padrao = QString()) {
    return ConfigIni ? ConfigIni->ReadString(s, QString::fromUtf8(chave), padrao) : padrao;
  };
  const QString texto = le("ReceitaBruta", QStringLiteral("0"));
  double receita = 0;
  const QString receitaFormatada =
      StrToFloat(texto, &receita) ? FormatFloat(QStringLiteral("#,##.00"), receita) : texto;
  return QStringLiteral("Dados da empresa retornados neste Teste:\nNome: ") + le("Nome") + QStringLiteral("\n") +
         QStringLiteral("Inscrição: ") + le("Inscricao") + QStringLiteral("\n") + QStringLiteral("CNPJ: ") +
         le("CNPJ") + QStringLiteral("\n") + QStringLiteral("Data inscrição: ") + le("DataInscricao") +
         QStringLiteral("\n") + QStringLiteral("Inicio atividade: ") + le("DataIniAtividade") + QStringLiteral("\n") +
         QStringLiteral("Fim atividade: ") + le("DataFimAtividade") + QStringLiteral("\n") +
         QStringLiteral("Receita bruta: ") + receitaFormatada + QStringLiteral("\n") + QStringLiteral("CNAE-F: ") +
         le("CNAEF") + QStringLiteral("\n") + QStringLiteral("Data atual: ") + le("DataServidor") +
         QStringLiteral("\n") + QStringLiteral("Obs: ") + le("Observação");
}
