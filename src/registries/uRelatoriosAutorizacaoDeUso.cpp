#include "registries/uRelatoriosAutorizacaoDeUso.h"

#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Digitacao.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroComum.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kInexistente = QStringLiteral("Inexistente");
const QString kPontos = QStringLiteral("............");

// The columns of a use authorization with its acts, program, developer,
// company and cancellation reason (the two of the authorization's number
// only in this report), over the joins of OrigemDasAutorizacoes.
struct ColunaDaAutorizacao {
  const char *expressao;
  const char *alias;
};
const ColunaDaAutorizacao kColunas[] = {
    {"EC.CD_IE", "Usuario_IE"},
    {"EC.CD_CNPJ", "Usuario_CNPJ"},
    {"EC.NR_ANO_AUTORIZACAO", "ECF_Ano_Autorizacao"},
    {"EC.NR_PROCESSAMENTO", "ECF_Processamento"},
    {"EC.DS_RECADASTRAMENTO", "ECF_Status_Recadastramento"},
    {"EC.DT_AUTORIZACAO", "ECF_Data_Autorizacao"},
    {"EC.DT_CESSACAO", "ECF_Data_Cessacao"},
    {"EC.DT_CANCELAMENTO", "ECF_Data_Cancelamento"},
    {"Y.DS_MOTIVO", "ECF_Motivo_Cancelamento"},
    {"EC.NR_SERIE_EQUIPAMENTO", "ECF_Nr_Serie"},
    {"A1.CD_ATO_HOMOLOGATORIO", "ECF_Ato_Registro"},
    {"S1.DS_SITUACAO", "ECF_Sit_Registro"},
    {"A1.DS_MARCA_ECF", "ECF_Marca"},
    {"A1.DS_MODELO_ECF", "ECF_Modelo"},
    {"A1.DS_VERSAO_SOFTWARE_BASICO", "ECF_Versao_SB_ECF"},
    {"A1.DS_MFD", "ECF_MFD"},
    {"A1.DS_PROTECAO_SB", "ECF_Protecao_SB"},
    {"A1.DS_PROTECAO_MFD", "ECF_Protecao_MFD"},
    {"EC.TP_ACESSORIO", "ECF_Tipo_Acessorio"},
    {"'Inexistente'", "ECF_Atestado_Anterior"},
    {"'............'", "ECF_Qtde_CRO_Apos"},
    {"'............'", "ECF_Interventora_Anterior"},
    {"'............'", "ECF_Lacre_Ant_Aplicado_1"},
    {"'............'", "ECF_Lacre_Ant_Aplicado_2"},
    {"'............'", "ECF_Lacre_Ant_Aplicado_3"},
    {"EC.CD_MD5", "PAF_MD5"},
    {"S3.DS_SITUACAO", "PAF_Situacao"},
    {"ED.CD_CNPJ", "PAF_Desenvolvedor_CNPJ"},
    {"ED.CD_TCR", "PAF_Desenvolvedor_TCR"},
    {"ED.NM_EMPRESA", "PAF_Desenvolvedor_Nome"},
    {"EC.CD_ATO_REGISTRO_UAP", "UAP_Ato_Registro"},
    {"A2.DS_MARCA_ECF", "UAP_Marca"},
    {"A2.DS_MODELO_ECF", "UAP_Modelo"},
    {"S2.DS_SITUACAO", "UAP_Situacao_Ato"},
    {"TO_CHAR(EC.NM_FABRICAO_UAP)", "UAP_Nr_Fabricacao"},
    {"EI.CD_CNPJ", "Interventora_CNPJ"},
    {"EI.NM_EMPRESA_INTERVENTORA", "Interventora_Nome"},
    {"EI.DS_ENDERECO", "Interventora_Endereco"},
    {"EI.DS_BAIRRO", "Interventora_Bairro"},
    {"EI.DS_MUNICIPIO", "Interventora_Cidade"},
    {"EI.DS_EMAIL", "Interventora_Email"},
    {"EI.DS_FONE", "Interventora_Fone"},
    {"EC.CD_NM_ARQUIVO", "ECF_Arquivo_MFD"},
    {"EC.CD_MD5_ARQUIVO", "ECF_Arquivo_MFD_MD5"},
};

bool DoNumeroDaAutorizacao(const char *alias) {
  return qstrcmp(alias, "ECF_Ano_Autorizacao") == 0 || qstrcmp(alias, "ECF_Processamento") == 0;
}

// The criterion's condition, by the item chosen.
const char *const kCondicoes[] = {
    "  WHERE EC.CD_ATO_HOMOLOGATORIO=",
    "  WHERE A1.DS_MARCA_ECF=",
    "  WHERE A1.DS_MODELO_ECF=",
    "  WHERE EC.CD_MD5=",
    "  WHERE ED.CD_TCR=",
};

// The real server refuses a list of more than 1,000 items (and so does the
// engine, with ORA-01795): each list holds 999 serials and its null.
constexpr int kItensPorLista = 1000;

bool SoAlgarismos(const QString &t) {
  for (const QChar c : t)
    if (c < u'0' || c > u'9')
      return false;
  return true;
}

// The search's end, however it ends: the first row, the grid painted again,
// the criterion back and "Concluído!" (without the hourglass: nothing runs).
struct FimDaPesquisa {
  TfRelatoriosAutorizacaoDeUso *f;
  ~FimDaPesquisa() {
    if (dm && dm->spc()->Connected())
      dm->spc()->Close();
    ClientDataSet *ds = f->cdsResultados;
    while (ds->ControlsDisabled())
      ds->EnableControls();
    if (ds->Active()) {
      try {
        ds->First();
      } catch (const std::exception &) {
        logDropped("primeira linha do resultado");
      }
    }
    f->DBGrid1->viewport()->update();
    f->pnCriterio->setEnabled(true);
    f->stMensagens->clearMessage();
    f->stMensagens->setText(QStringLiteral("Concluído!"));
  }
};

} // namespace

QString TfRelatoriosAutorizacaoDeUso::ColunasDasAutorizacoes(bool comNumero) {
  QStringList r;
  for (const ColunaDaAutorizacao &c : kColunas)
    if (comNumero || !DoNumeroDaAutorizacao(c.alias))
      r << QString::fromLatin1(c.expressao) + QStringLiteral(" AS \"") + QString::fromLatin1(c.alias) + u'"';
  return r.join(QStringLiteral(", "));
}

QString TfRelatoriosAutorizacaoDeUso::OrigemDasAutorizacoes() {
  return QStringLiteral(
      " FROM VAZORO.TBECF EC"
      " LEFT JOIN VAZORO.TBATO_HOMOLOGATORIO A1 ON (A1.CD_ATO_HOMOLOGATORIO=EC.CD_ATO_HOMOLOGATORIO)"
      " LEFT JOIN VAZORO.TBATO_HOMOLOGATORIO A2 ON (A2.CD_ATO_HOMOLOGATORIO=EC.CD_ATO_REGISTRO_UAP)"
      " LEFT JOIN VAZORO.TBSITUACAO S1 ON (S1.ID_SITUACAO=A1.ID_STATUS)"
      " LEFT JOIN VAZORO.TBSITUACAO S2 ON (S2.ID_SITUACAO=A2.ID_STATUS)"
      " LEFT JOIN VAZORO.TBEMPRESA_INTERVENTORA EI ON (EI.CD_TCR=EC.CD_TCR_INTERVENTORA)"
      " LEFT JOIN VAZORO.TBPAF_ECF PAF ON (PAF.CD_MD5=EC.CD_MD5)"
      " LEFT JOIN VAZORO.TBEMPRESA_DESENVOLVEDORA ED ON (ED.CD_TCR=PAF.CD_TCR_EMP_DES)"
      " LEFT JOIN VAZORO.TBSITUACAO S3 ON (S3.ID_SITUACAO=PAF.ID_SITUACAO)"
      " LEFT JOIN VAZORO.TBVOKCANCELAMENTO_ECF_MOTIVO X ON"
      " (X.NR_ANO_AUTORIZACAO=EC.NR_ANO_AUTORIZACAO AND X.NR_PROCESSAMENTO=EC.NR_PROCESSAMENTO)"
      " LEFT JOIN VAZORO.TBVOKECF_MOTIVO_CANCELAMENTO Y ON (Y.CD_MOTIVO=X.CD_MOTIVO)");
}

QString TfRelatoriosAutorizacaoDeUso::SqlDaPesquisa(int criterio, const QString &texto, const QString &ano) {
  if (criterio < 0 || criterio >= int(std::size(kCondicoes)))
    return QString();
  QString sql = QStringLiteral("SELECT DISTINCT ") + ColunasDasAutorizacoes(true) + OrigemDasAutorizacoes() +
                QString::fromLatin1(kCondicoes[criterio]) + QuotedStr(texto.trimmed());
  if (!ano.isEmpty())
    sql += QStringLiteral(" AND EC.NR_ANO_AUTORIZACAO=") + SqlNumero(ano);
  return sql + QStringLiteral("  ORDER BY EC.NR_SERIE_EQUIPAMENTO");
}

QString TfRelatoriosAutorizacaoDeUso::ProblemaDoAno(const QString &ano, int anoAtual) {
  // Only 0-9: "20-1" would pass the program's digit test and reach the
  // statement as an expression.
  if (!SoAlgarismos(ano))
    return QStringLiteral("Ano deve conter somente dígitos");
  if (ano.length() != 4)
    return QStringLiteral("Ano deve conter 4 dígitos");
  if (ano.toInt() > anoAtual)
    return QStringLiteral("Ano maior que ano atual");
  return QString();
}

QStringList TfRelatoriosAutorizacaoDeUso::ListasDaComplementacao(ClientDataSet *resultados) {
  Field *serie = resultados->FieldByName(QStringLiteral("ECF_Nr_Serie"));
  const int coluna = serie->Index();
  QSet<QString> vistas;
  QStringList itens;
  const int n = resultados->RecordCount();
  vistas.reserve(n);
  for (int r = 0; r < n; ++r) {
    const QString s = resultados->ValueAt(r, coluna).toString();
    if (!vistas.contains(s)) {
      vistas.insert(s);
      itens << QuotedStr(s);
    }
  }
  QStringList listas;
  const int porLista = kItensPorLista - 1;
  for (int i = 0; i == 0 || i < itens.size(); i += porLista)
    listas << (QStringList(itens.mid(i, porLista)) << QStringLiteral("'null'")).join(u',');
  return listas;
}

QString TfRelatoriosAutorizacaoDeUso::SqlDaComplementacao(const QString &lista) {
  // The latest certificate of each serial of the list.
  return QStringLiteral(
             "SELECT  NVL(LPAD(CAST(A.ID_ATESTADO AS VARCHAR2(10)), GREATEST(7, LENGTH(CAST(A.ID_ATESTADO AS "
             "VARCHAR2(10)))), '0'), 'Inexistente') AS \"ID_ATESTADO\",  TRIM(A.CD_ECF_NUMFAB) AS \"CD_ECF_NUMFAB\",  "
             "A.QT_CRO_APOS,  A.CD_EMITENTE_TCR,  A.NR_LAC_EXT_APLIC_APOS1,  A.NR_LAC_EXT_APLIC_APOS2,  "
             "A.NR_LAC_EXT_APLIC_APOS3  FROM VAZORO.TBVOK_INTERVENCOES A  INNER JOIN (SELECT B.CD_ECF_NUMFAB, "
             "MAX(B.ID_ATESTADO) AS ID_ATESTADO   FROM VAZORO.TBVOK_INTERVENCOES B  WHERE B.CD_ECF_NUMFAB IN (") +
         lista +
         QStringLiteral(")    AND B.CD_ECF_NUMFAB IS NOT NULL  GROUP BY B.CD_ECF_NUMFAB) U ON "
                        "(U.ID_ATESTADO=A.ID_ATESTADO)");
}

QHash<QString, int> TfRelatoriosAutorizacaoDeUso::MapaDasSeries(ClientDataSet *resultados) {
  QHash<QString, int> mapa;
  const int coluna = resultados->FieldByName(QStringLiteral("ECF_Nr_Serie"))->Index();
  const int n = resultados->RecordCount();
  mapa.reserve(n);
  for (int r = 0; r < n; ++r) {
    const QString chave = resultados->ValueAt(r, coluna).toString().toUpper();
    if (!mapa.contains(chave))
      mapa.insert(chave, r + 1);
  }
  return mapa;
}

int TfRelatoriosAutorizacaoDeUso::CompletaComAtestados(ClientDataSet *resultados, const QHash<QString, int> &mapa,
                                                       ClientDataSet *atestados) {
  const auto campo = [](ClientDataSet *ds, const char *nome) { return ds->FieldByName(QString::fromLatin1(nome)); };
  Field *numero = campo(atestados, "ID_ATESTADO");
  Field *serie = campo(atestados, "CD_ECF_NUMFAB");
  Field *cro = campo(atestados, "QT_CRO_APOS");
  Field *tcr = campo(atestados, "CD_EMITENTE_TCR");
  Field *lacre1 = campo(atestados, "NR_LAC_EXT_APLIC_APOS1");
  Field *lacre2 = campo(atestados, "NR_LAC_EXT_APLIC_APOS2");
  Field *lacre3 = campo(atestados, "NR_LAC_EXT_APLIC_APOS3");
  Field *anterior = campo(resultados, "ECF_Atestado_Anterior");
  Field *qtdeCro = campo(resultados, "ECF_Qtde_CRO_Apos");
  Field *interventora = campo(resultados, "ECF_Interventora_Anterior");
  Field *aplicado1 = campo(resultados, "ECF_Lacre_Ant_Aplicado_1");
  Field *aplicado2 = campo(resultados, "ECF_Lacre_Ant_Aplicado_2");
  Field *aplicado3 = campo(resultados, "ECF_Lacre_Ant_Aplicado_3");
  // The completion lives in the window only: nothing to send later.
  const bool registra = resultados->LogChanges;
  resultados->LogChanges = false;
  struct Volta {
    ClientDataSet *ds;
    bool registra;
    ~Volta() { ds->LogChanges = registra; }
  } volta{resultados, registra};
  int completadas = 0;
  for (atestados->First(); !atestados->Eof(); atestados->Next()) {
    const auto linha = mapa.constFind(serie->AsString().trimmed().toUpper());
    if (linha == mapa.constEnd())
      continue;
    resultados->setRecNo(*linha);
    resultados->Edit();
    anterior->setValue(numero->Value());
    qtdeCro->setValue(cro->Value());
    interventora->setValue(tcr->Value());
    aplicado1->setValue(lacre1->Value());
    aplicado2->setValue(lacre2->Value());
    aplicado3->setValue(lacre3->Value());
    resultados->Post();
    ++completadas;
  }
  return completadas;
}

TfRelatoriosAutorizacaoDeUso::TfRelatoriosAutorizacaoDeUso(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fRelatoriosAutorizacaoDeUso"));
  setWindowTitle(QStringLiteral("Relatórios de Autorização de Uso de ECF"));
  resize(1100, 700);
  auto *layout = new QVBoxLayout(this);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  layout->addWidget(ToolBar1);

  pnCriterio = new QWidget(ToolBar1);
  pnCriterio->setObjectName(QStringLiteral("pnCriterio"));
  // Two rows, so that the window fits a small screen at 90 %.
  auto *criterio = new QVBoxLayout(pnCriterio);
  rgPesquisarPor = new TRadioGroup(QStringLiteral("rgPesquisarPor"), QStringLiteral("Pesquisar por:"),
                                   {QStringLiteral("Ato de Registro"), QStringLiteral("Marca de ECF"),
                                    QStringLiteral("Modelo de ECF"), QStringLiteral("PAF-ECF"),
                                    QStringLiteral("TCR Desenvolvedora")},
                                   pnCriterio, 6);
  criterio->addWidget(rgPesquisarPor);
  auto *caixas = new QWidget(pnCriterio);
  auto *lc = new QHBoxLayout(caixas);
  lc->setContentsMargins(0, 18, 0, 0);
  labPesquisa = new TLabeledEdit(QStringLiteral("labPesquisa"), QStringLiteral("Informe "), caixas);
  labPesquisa->setMinimumWidth(200);
  MaiusculasNaDigitacao(labPesquisa);
  lc->addWidget(labPesquisa, 1);
  labAno = new TLabeledEdit(QStringLiteral("labAno"), QStringLiteral("Ano de autorização:"), caixas);
  labAno->setMaxLength(4);
  labAno->setFixedWidth(120);
  lc->addWidget(labAno);
  btPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), caixas);
  btPesquisar->setObjectName(QStringLiteral("btPesquisar"));
  btPesquisar->setDefault(true);
  lc->addWidget(btPesquisar);
  btFechar = new QPushButton(QStringLiteral("&Fechar"), caixas);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  btFechar->setAutoDefault(false);
  lc->addWidget(btFechar);
  criterio->addWidget(caixas);
  ToolBar1->addWidget(pnCriterio);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  layout->addWidget(DBGrid1, 1);

  stMensagens = new StatusLine(this);
  stMensagens->setObjectName(QStringLiteral("stMensagens"));
  stMensagens->setBackground(Qt::yellow);
  layout->addWidget(stMensagens);

  cdsResultados = NovoDataSetDoCadastro(this, QStringLiteral("cdsResultados"));
  dsResultados = new DataSetModel(cdsResultados, this);
  dsResultados->setReadOnly(true);
  dsResultados->attachView(DBGrid1);

  OpcoesMenuDaGrade opcoes;
  opcoes.exibirComoTexto = [](QTableView *g) {
    if (fPrincipal)
      fPrincipal->ExibirEmOutroFormato(g);
    else
      Dialogs::instance().ShowMessage(RegistroComoTexto(DataSetDaGrade(g)));
  };
  opcoes.exportar = [this](QTableView *) { Exporta(); };
  PopupGrade = AnexaFerramentasDaGrade(DBGrid1, opcoes);
  // The grid is read-only but for the length of a sort.
  ClassificaGradeSomenteLeitura(PopupGrade, DBGrid1);
  Exibirdadoscadastraisdousurio1 = AcrescentaDadosCadastraisDoUsuario(PopupGrade, DBGrid1);

  connect(rgPesquisarPor, &TRadioGroup::itemIndexChanged, this, [this] { rgPesquisarPorClick(); });
  connect(btPesquisar, &QPushButton::clicked, this, [this] { btPesquisarClick(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
}

TfRelatoriosAutorizacaoDeUso::~TfRelatoriosAutorizacaoDeUso() = default;

void TfRelatoriosAutorizacaoDeUso::done(int r) {
  cdsResultados->Close();
  QDialog::done(r);
}

void TfRelatoriosAutorizacaoDeUso::rgPesquisarPorClick() {
  labPesquisa->EditLabel()->setText(QStringLiteral("Informe ") + rgPesquisarPor->ItemText(rgPesquisarPor->ItemIndex()));
}

void TfRelatoriosAutorizacaoDeUso::btPesquisarClick() {
  const int criterio = rgPesquisarPor->ItemIndex();
  if (criterio < 0) {
    Dialogs::instance().ShowMessage(QStringLiteral("Critério de pesquisa não indcado!"));
    return;
  }
  const QString ano = labAno->text();
  if (!ano.isEmpty()) {
    const QString problema = ProblemaDoAno(ano, DataHoraServidor.date().year());
    if (!problema.isEmpty()) {
      Dialogs::instance().ShowMessage(problema);
      return;
    }
  } else if (Dialogs::instance().MessageBox(
                 QStringLiteral("A informação do exercício é facultativa, todavia ela\ncontribui para reduzir o volume "
                                "de linhas retornadas,\nprevenindo demora ou erro na consulta "
                                "solicitada.\n\nContinuar?"),
                 QStringLiteral("Consulta de Autorização de Uso"), mbYes | mbNo, MsgIcon::Warning, mbNo,
                 this) != mrYes) {
    labAno->setFocus();
    return;
  }
  Pesquisa(SqlDaPesquisa(criterio, labPesquisa->text(), ano));
}

void TfRelatoriosAutorizacaoDeUso::Pesquisa(const QString &sql) {
  MostraMensagem(stMensagens, QStringLiteral("Executando pesquisa. Aguarde..."));
  pnCriterio->setEnabled(false);
  FimDaPesquisa fim{this};
  LimpaClientDataSet(cdsResultados);
  cdsResultados->CommandText = sql;
  cdsResultados->Open();
  if (cdsResultados->IsEmpty()) {
    Dialogs::instance().ShowMessage(QStringLiteral("Dados não encontrados. Verifique o parâmetro informado!"));
    return;
  }
  DefineTitulosDasColunas(cdsResultados);
  const bool daSefaz = UsuarioLogado.CodigoPerfil == 2;
  for (const char *nome : {"ECF_Data_Cessacao", "ECF_Data_Cancelamento"})
    cdsResultados->FieldByName(QString::fromLatin1(nome))->Visible = daSefaz;
  dsResultados->refreshColumns();
  LarguraDasColunasPelosCampos(DBGrid1);
  Complementa();
}

void TfRelatoriosAutorizacaoDeUso::Complementa() {
  // The grid is painted once, when the search ends.
  cdsResultados->DisableControls();
  QStringList consultas;
  for (const QString &lista : ListasDaComplementacao(cdsResultados))
    consultas << SqlDaComplementacao(lista);
  CompletaPorConsultas(cdsResultados, consultas, dm->cdsTempo2);
}

void TfRelatoriosAutorizacaoDeUso::CompletaPorConsultas(ClientDataSet *resultados, const QStringList &consultas,
                                                        ClientDataSet *atestados) {
  const QHash<QString, int> mapa = MapaDasSeries(resultados);
  struct Fecha {
    ClientDataSet *ds;
    ~Fecha() { ds->Close(); }
  } fecha{atestados};
  ScopedConnection conexao(dm->spc());
  for (const QString &sql : consultas) {
    LimpaClientDataSet(atestados);
    atestados->CommandText = sql;
    atestados->Open();
    CompletaComAtestados(resultados, mapa, atestados);
  }
}

void TfRelatoriosAutorizacaoDeUso::Exporta() {
  if (!cdsResultados->Active())
    return;
  const QString pasta = PastaDeConsultasSalvas();
  QDir().mkpath(pasta);
  const QString nome = Dialogs::instance().SaveFileName(QStringLiteral("Exportar para arquivo .CSV/Excel"), pasta,
                                                        QStringLiteral("Planilha (*.xlsx)"));
  if (nome.isEmpty())
    return;
  MostraMensagem(stMensagens, QStringLiteral("Exportando dados para planilha Excel. Aguarde..."));
  struct Limpa {
    StatusLine *s;
    ~Limpa() { s->clearMessage(); }
  } limpa{stMensagens};
  try {
    ExportaParaExcelComCancelamento(cdsResultados, nome, stMensagens);
  } catch (const ERotinaErro &e) {
    // A file that cannot be written says so; nothing else is lost.
    stMensagens->clearMessage();
    Dialogs::instance().ShowMessage(e.message());
  }
}
