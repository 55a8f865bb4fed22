/*
 * Builds the fixed-width text of one ECF's record and prints it. Two query builders give the SQL
 * for the ECF row, with its acts, PAF program and developer, and for its PAF/UAP history.
 * LinhasDoDetalhamento turns the two opened datasets into lines, keeping only the fields named in
 * its table. The dialog shows text in a read-only, unwrapped editor. Its print handler copies each
 * line of that editor to the page document and breaks pages by position.
 */
#include "admin/uDetalhamento_ECF.h"

#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uConsultas.h"
#include "core/uControles.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/print/PageCanvas.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Null until a caller creates the dialog and stores it here.
TfDetalhamento_ECF *fDetalhamento_ECF = nullptr;

namespace {

// A fixed-pitch font keeps the dotted labels and the rules aligned, both on screen and on paper.
const QString kFonte = QStringLiteral("Courier New");

// The fields of the report, in print order, with their labels; the first
// three letters of a label are its group. Every other column the query brings
// (the developer's password among them) stays out.
struct CampoDoDetalhe {
  // Column name or alias as the universe query returns it.
  const char *campo;
  // Printed label; its first three characters decide the group rule.
  const char *rotulo;
};
// Names from Ato_Registro_ECF to STATUS_UAP are the quoted aliases that CamposDoAto and the DECODE
// expressions give, so a change on either side must be made on both.
const CampoDoDetalhe kCampos[] = {
    {"NR_ANO_AUTORIZACAO", "ECF - Número e Ano da Autorização"},
    {"NR_PROCESSAMENTO", "ECF - Número do processamento"},
    {"CD_IE", "ECF - Inscrição do usuário"},
    {"CD_CNPJ", "ECF - CNPJ do usuário"},
    {"CD_ATO_HOMOLOGATORIO", "ECF - Número do Ato de Registro"},
    {"NR_SERIE_EQUIPAMENTO", "ECF - Número de série"},
    {"DT_AUTORIZACAO", "ECF - Data da Autorização"},
    {"DT_CESSACAO", "ECF - Data da Cessação"},
    {"DT_HORA_PROCESSAMENTO", "ECF - Data e hora do processamento"},
    {"DS_LOGIN_USUARIO", "ECF - Login do usuário/técnico"},
    {"FL_CONFIRMADO", "ECF - Confirmado?"},
    {"CD_TCR_INTERVENTORA", "ECF - TCR interventora"},
    {"TP_ACESSORIO", "ECF - Tipo de acessório"},
    {"CD_MD5", "ECF - Código MD5"},
    {"CD_ATO_REGISTRO_UAP", "ECF - ATO Registro UAP"},
    {"NM_FABRICAO_UAP", "ECF - Nr.Fabricação UAP"},
    {"DT_CANCELAMENTO", "ECF - Data de cancelamento "},
    {"NM_VOK", "ECF - Número do atestado"},
    {"DS_RECADASTRAMENTO", "ECF - Situação recadastramento"},
    {"CD_NM_ARQUIVO", "ECF - Nome do Arquivo MF"},
    {"CD_MD5_ARQUIVO", "ECF - MD5 do Arquivo MF"},
    {"Ato_Registro_ECF", "ECF - Ato_Registro_ECF"},
    {"Data_Ato_Registro_ECF", "ECF - Data_Ato_Registro_ECF"},
    {"Tipo_Ato_ECF", "ECF - Tipo_Ato_ECF"},
    {"MARCA_ECF", "ECF - Marca ECF"},
    {"MODELO_ECF", "ECF - Modelo ECF"},
    {"Versao_SB_ECF", "ECF - Versão Soft Básico"},
    {"Data_Final_Autorizacao_ECF", "ECF - Data final da autorizacao"},
    {"Data_Final_Atualizacao_ECF", "ECF - Data_Final_Atualizacao_ECF"},
    {"Data_Final_Cessacao_ECF", "ECF - Data final da cessacao"},
    {"Formato_ECF", "ECF - Formato_ECF"},
    {"STATUS_ECF", "ECF - Status ECF"},
    {"Ato_Registro_UAP", "UAP -  Ato_Registro_UAP"},
    {"Data_Ato_Registro_UAP", "UAP - Data_Ato_Registro_UAP"},
    {"Tipo_Ato_Registro_UAP", "UAP - Tipo_Ato_Registro_UAP"},
    {"MARCA_UAP", "UAP -  Marca UAP"},
    {"MODELO_UAP", "UAP - Modelo UAP"},
    {"Versao_SB_UAP", "UAP - Versao_SB_UAP"},
    {"Data_Final_Autorizacao_UAP", "UAP - Data_Final_Autorizacao_UAP"},
    {"Data_Final_Atualizacao_UAP", "UAP - Data_Final_Atualizacao_UAP"},
    {"Data_Final_Cessacao_UAP", "UAP - Data_Final_Cessacao_UAP"},
    {"CD_MD5_1", "PAF - Código MD5"},
    {"DS_APLICATIVO", "PAF - Nome do aplicativo"},
    {"CD_VERSAO", "PAF - Versão do aplicativo"},
    {"DS_ARQ_EXEC_PRINC", "PAF - Descrição do executável principal"},
    {"NM_TAMANHO", "PAF - Tamanho do arquivo"},
    {"DT_GERACAO", "PAF - Data da geração"},
    {"DS_LING_PROG", "PAF - Linguagem de programação"},
    {"DS_SO", "PAF - Sistema operacional"},
    {"DS_BD", "PAF - Banco de dados"},
    {"CD_TCR_EMP_DES", "PAF - TCR desenvolvedora"},
    {"TP_DESENVOLVIMENTO", "PAF - Tipo desenvolvimento"},
    {"CD_NUCLEO_CNPJ_EMP_USR", "PAF - Núcleo CNPJ empresa usuária"},
    {"DS_EMP_USR", "PAF - Empresa usuária"},
    {"DS_LAUDO_TECNICO", "PAF - Laudo técnico"},
    {"DS_ORGAO_ANALISADOR", "PAF - Órgão analisador"},
    {"CD_DESPACHO_QAL_CONFAZ", "PAF - Despacho QAL/CONFAZ"},
    {"DT_PRAZO_VALIDADE_LAUDO", "PAF - Prazo de validade do laudo"},
    {"ID_SITUACAO", "PAF - Situação"},
    {"DS_MOTIVO_SITUACAO", "PAF - Motivo_Situação"},
    {"DT_PRAZO_ATUALIZACAO", "PAF - Prazo atualização"},
    {"DS_CAIXA_ARQUIVO", "PAF - Caixa arquivo"},
    {"DS_OBSERVACAO", "PAF - Observações"},
    {"CD_VERSAO_ER", "PAF - Versão especificação de requisitos"},
    {"CD_TCR", "PAF - TCR empresa desenvolvedora"},
    {"NM_EMPRESA", "PAF - Empresa desenvolvedora"},
    {"CD_CNPJ_1", "PAF - CNPJ"},
    {"DS_ENDERECO", "PAF - Endereço"},
    {"DS_BAIRRO", "PAF - Bairro"},
    {"DS_CIDADE", "PAF - Cidade"},
    {"CD_CEP", "PAF - CEP"},
    {"DS_EMAIL", "PAF - e-mail"},
    {"DS_UF", "PAF - UF"},
    {"DS_FONE", "PAF - Telefone"},
    {"STATUS_UAP", "PAF - Status UAP"},
};

// 110 copies of the character, the width of every rule in the report.
QString Regua(QChar c) { return QString(110, c); }

// The act columns of one side of the query, under that side's aliases.
QString CamposDoAto(const char *a, bool ecf) {
  const QString p = QString::fromLatin1(a) + u'.';
  const QString s = ecf ? QStringLiteral("ECF") : QStringLiteral("UAP");
  // Each item ends with ", " so the caller can append the next list at once. The quoted aliases
  // keep their letter case, which must match kCampos: for a="A2" and ecf=false the first item is
  // A2.CD_ATO_HOMOLOGATORIO "Ato_Registro_UAP".
  QString t = p + QStringLiteral("CD_ATO_HOMOLOGATORIO \"Ato_Registro_") + s + QStringLiteral("\", ") + p +
              QStringLiteral("DT_ATO_HOMOLOGATORIO \"Data_Ato_Registro_") + s + QStringLiteral("\", ") + p +
              QStringLiteral("TP_ATO_HOMOLOGATORIO \"") + (ecf ? QStringLiteral("Tipo_Ato_ECF") : QStringLiteral("Tipo_Ato_Registro_UAP")) +
              QStringLiteral("\", ") + p + QStringLiteral("DS_MARCA_ECF \"MARCA_") + s + QStringLiteral("\", ") + p +
              QStringLiteral("DS_MODELO_ECF \"MODELO_") + s + QStringLiteral("\", ") + p +
              QStringLiteral("DS_VERSAO_SOFTWARE_BASICO \"Versao_SB_") + s + QStringLiteral("\", ") + p +
              QStringLiteral("DT_FINAL_AUTORIZACAO \"Data_Final_Autorizacao_") + s + QStringLiteral("\", ") + p +
              QStringLiteral("DATA_FINAL_ATUALIZACAO \"Data_Final_Atualizacao_") + s + QStringLiteral("\", ") + p +
              QStringLiteral("DT_FINAL_CESSACAO \"Data_Final_Cessacao_") + s + QStringLiteral("\", ");
  // Only the ECF side gets a format column; the table has no UAP format field.
  if (ecf)
    t += p + QStringLiteral("CD_FORMATO_NUM_FABRICACAO \"Formato_ECF\", ");
  return t;
}

} // namespace

QString LinhaDoDetalhe(const QString &rotulo, const QString &valor) {
  // Padding with 50 dots and cutting at 50 puts every value in column 51. "ECF - CNPJ do usuário"
  // has 21 characters, so 29 dots follow it.
  return AlinhaEsquerda(rotulo + QString(50, u'.'), 50) + valor;
}

QString ConsultaDoUniversoECF(const QString &condicao, const QString &serie) {
  // A1 joins the ECF's own act and A2 the act of its UAP. DECODE turns status ids into words; an
  // id outside 1, 2, 4, 5 and 6 yields null, and LinhasDoDetalhamento then skips that line. The
  // condition is inserted as given, while the serial number goes through QuotedStr.
  return QStringLiteral(" SELECT  E.*, ") + CamposDoAto("A1", true) + CamposDoAto("A2", false) +
         QStringLiteral("P.*,  D.*, DECODE(A1.ID_STATUS, 1,'ATIVO',2,'SUSPENSO',4,'CANCELADO',5,'BLOQUEADO',6,"
                        "'REVOGADO') STATUS_ECF, DECODE(A2.ID_STATUS, 1,'ATIVO',2,'SUSPENSO',4,'CANCELADO',5,"
                        "'BLOQUEADO',6,'REVOGADO') STATUS_UAP FROM VAZORO.TBECF E    LEFT JOIN VAZORO.TBPAF_ECF P on "
                        "(P.CD_MD5=E.CD_MD5)   LEFT JOIN VAZORO.TBATO_HOMOLOGATORIO A1 on  "
                        "(A1.CD_ATO_HOMOLOGATORIO=E.CD_ATO_HOMOLOGATORIO)   LEFT JOIN VAZORO.TBATO_HOMOLOGATORIO A2 "
                        "on  (A2.CD_ATO_HOMOLOGATORIO=E.CD_ATO_REGISTRO_UAP)   LEFT JOIN "
                        "VAZORO.TBEMPRESA_DESENVOLVEDORA  D on (D.CD_TCR=P.CD_TCR_EMP_DES)     WHERE ") +
         condicao + QStringLiteral("       AND E.NR_SERIE_EQUIPAMENTO=") + QuotedStr(serie) +
         QStringLiteral(" ORDER BY E.DT_AUTORIZACAO DESC");
}

QString ConsultaDoHistoricoECF(qint64 ano, qint64 processamento) {
  // Both numbers go through SqlNumero; the quoted aliases become the column names the report shows
  // after "HIST - ".
  return QStringLiteral(
             " SELECT  H.ID_HISTORICO_PAF_UAP as \"ID\",  H.NR_ANO_AUTORIZACAO   as \"Ano Autorização\",  "
             "H.NR_PROCESSAMENTO     as \"Nr Processamento\",  H.TP_ACESSORIO         as \"Tipo Acessório\",  "
             "H.CD_MD5               as \"Código MD5\",  H.CD_ATO_REGISTRO_UAP  as \"Ato Registro UAP\", "
             "H.NM_FABRICACAO_UAP    as \"Nr.Fabricação\", H.DT_TROCA             as \"Data da Modificação\" FROM "
             "VAZORO.TBHISTORICO_PAF_UAP H  WHERE H.NR_ANO_AUTORIZACAO=") +
         SqlNumero(ano) + QStringLiteral("   AND H.NR_PROCESSAMENTO  =") + SqlNumero(processamento) +
         QStringLiteral("   ORDER BY DT_TROCA DESC");
}

QStringList LinhasDoDetalhamento(ClientDataSet *universo, ClientDataSet *historico, const QDateTime &agora,
                                 const QString &usuario) {
  // Four heading lines: a rule, the title, the time and user of the search, and another rule.
  QStringList linhas{Regua(u'-'), QStringLiteral("INFORMAÇÕES RELATIVAS AO ECF"),
                     QStringLiteral("Pesquisa realizada em: ") + agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
                         QStringLiteral(" por ") + usuario,
                     Regua(u'-')};
  QString grupoAnterior;
  // Without an open, non-empty universe no field lines are written, but the group rules and the
  // closing rule still are.
  const bool temLinha = universo && universo->Active() && !universo->IsEmpty();
  for (const CampoDoDetalhe &c : kCampos) {
    const QString rotulo = QString::fromUtf8(c.rotulo);
    // The rule goes in before the field is checked, so a group with no values still leaves its
    // rule. Because grupoAnterior starts empty, the first field always adds one.
    if (rotulo.left(3) != grupoAnterior) {
      linhas << Regua(u'-');
      grupoAnterior = rotulo.left(3);
    }
    Field *f = temLinha ? universo->FindField(QString::fromLatin1(c.campo)) : nullptr;
    // Fields the query did not bring, null fields and hidden fields are all skipped alike.
    if (!f || f->IsNull() || !f->Visible)
      continue;
    const QString texto = f->AsString();
    // Values that EstaEmBranco reports as blank are left out as well.
    if (!EstaEmBranco(texto))
      linhas << LinhaDoDetalhe(rotulo, texto);
  }
  linhas << Regua(u'=');
  if (historico && historico->Active() && !historico->IsEmpty()) {
    linhas << QStringLiteral("REGISTRO HISTÓRICO DO ECF") << Regua(u'-');
    // Every history row, each followed by its own rule.
    for (historico->First(); !historico->Eof(); historico->Next()) {
      // All fields of the row in dataset order, with the same null, hidden and blank filters as
      // above.
      for (Field *f : historico->Fields()) {
        if (f->IsNull() || !f->Visible || EstaEmBranco(f->AsString()))
          continue;
        linhas << LinhaDoDetalhe(QStringLiteral("HIST - ") + f->DisplayName(), f->AsString());
      }
      linhas << Regua(u'-');
    }
  }
  return linhas;
}

// Opens maximised, with a toolbar over a text area that takes all the remaining height.
TfDetalhamento_ECF::TfDetalhamento_ECF(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fDetalhamento_ECF"));
  setWindowTitle(QStringLiteral("Detalhamento de dados do ECF"));
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowState(Qt::WindowMaximized);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto *barra = new QToolBar(this);
  barra->setObjectName(QStringLiteral("ToolBar1"));
  btImprimir = AdicionaBotaoDaBarra(barra, QStringLiteral("btImprimir"), QStringLiteral("&Imprimir"));
  btFechar = AdicionaBotaoDaBarra(barra, QStringLiteral("btFechar"), QStringLiteral("&Fechar"));
  layout->addWidget(barra);
  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  // No wrapping, so each report line stays one editor block, and the print handler prints blocks
  // as lines.
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setFont(canvasFont(CanvasFont{kFonte, 10}));
  RichEdit1->document()->setDocumentMargin(10);
  layout->addWidget(RichEdit1, 1);

  RvSystem1.settings.jobTitle = QStringLiteral("Detalhamento do ECF");
  RvSystem1.settings.saveName = QStringLiteral("Detalhamento_ECF.pdf");
  RvSystem1.orientation = QPageLayout::Portrait;
  // Both the preview and the no-argument overload draw through the same handler.
  RvSystem1.onPrint = [this](PageDocument &doc) { RvSystem1Print(doc); };
  connect(btImprimir, &QToolButton::clicked, this, [this] { btImprimirClick(); });
  // Fechar only accepts the dialog; the dialog object itself stays alive.
  connect(btFechar, &QToolButton::clicked, this, &QDialog::accept);
}

// Builds a document with the report's page size and orientation, without showing the preview.
PageDocument TfDetalhamento_ECF::RvSystem1Print() {
  PageDocument doc(RvSystem1.pageSize, RvSystem1.orientation);
  RvSystem1Print(doc);
  return doc;
}

void TfDetalhamento_ECF::RvSystem1Print(PageDocument &doc) {
  // Trace on a 29.7 cm-high page: the row starts at 1.0 and grows by 0.4. After 67 lines it
  // reaches 27.8, which is past 29.7 - 2.0, so the page holds 67 lines.
  double linha = LinhaInicial;
  for (QTextBlock b = RichEdit1->document()->begin(); b.isValid(); b = b.next()) {
    // Each line is drawn 0.8 cm below its row position, at the 1 cm left margin.
    TfConsultas::PrintString(doc, linha + DeslocamentoDaLinha, MargemEsquerda, b.text(), kFonte, 8, Qt::black, true);
    linha += Entrelinha;
    if (linha > doc.pageHeight() - MargemInferior) {
      doc.newPage();
      linha = LinhaInicial;
    }
  }
}

void TfDetalhamento_ECF::btImprimirClick() {
  // Set before each run so the saved PDF goes to the application folder.
  RvSystem1.settings.saveFolder = PastaAplicativo;
  RvSystem1.Execute(this);
}
