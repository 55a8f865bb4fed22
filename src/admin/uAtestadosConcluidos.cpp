#include "uAtestadosConcluidos.h"

#include "admin/uDetalhamento_ECF.h"
#include "admin/uRetornaExercicios.h"
#include "core/SqlQuote.h"
#include "core/uAplicativo.h"
#include "core/uAutorizacaoDeUso.h"
#include "core/uConsultas.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "documents/uAtestado.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/remote/ServerConnection.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/Espera.h"
#include "platform/ui/StatusLine.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// The list's columns when a company or a technician opens the window.
const QString kColunasDaAbertura = QStringLiteral(
    "ID_ATESTADO as \"ID_Atestado\", DT_TRANSMISSAO as \"Transmissao\", DS_VERSAO_SOFT as \"Versao\", "
    "CD_ECF_NUMFAB as \"ECF\", CD_ECF_ATO as \"Ato_ECF\", Substr(DS_INTERV_MOTIVO,1,2) as \"Cod_Motivo\", "
    "CD_EMITENTE_IE as \"IE_Emitente\", NM_EMITENTE as \"Emitente\", CD_EMPRESA_IE as \"IE_Usuario\", "
    "NM_EMPRESA as \"Usuario_ECF\", NM_TECNICO_NOME as \"Tecnico\", DS_ECF_MFD, FL_FLAG_CONTROLE");

// The staff searches' columns; the act's alias differs in the 1000 most recent.
QString ColunasDaPesquisa(const QString &aliasDoAto) {
  return QStringLiteral("ID_ATESTADO as \"ID_Atestado\", DT_TRANSMISSAO as \"Transmissao\", DS_VERSAO_SOFT as "
                        "\"Versao\", CD_EMITENTE_TCR as \"TCR\", CD_ECF_NUMFAB as \"ECF\", CD_ECF_ATO as \"") +
         aliasDoAto +
         QStringLiteral("\", Substr(DS_INTERV_MOTIVO,1,2) as \"Cod_Motivo\", CD_EMITENTE_IE as \"IE_Emitente\", "
                        "NM_EMITENTE as \"Emitente\", CD_EMPRESA_IE as \"IE_Usuario\", CD_EMPRESA_CNPJ as "
                        "\"CNPJ_Usuario\", NM_EMPRESA as \"Usuario_ECF\", NM_TECNICO_NOME as \"Tecnico\", "
                        "DS_ECF_MFD, FL_FLAG_CONTROLE");
}

// The newest n certificates: ordered first, then limited (ROWNUM before the
// order would take any n rows).
QString OsMaisRecentes(const QString &colunas, qint64 n) {
  return QStringLiteral("SELECT * FROM ( SELECT ") + colunas +
         QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES ORDER BY ID_ATESTADO DESC) WHERE ROWNUM <= ") + SqlNumero(n);
}

const char *const kOpcoes[] = {
    "01 - Número do Atestado",
    "02 - Número de fabricação do ECF",
    "03 - CPF do técnico interventor",
    "04 - CNPJ da empresa interventora",
    "05 - IE da empresa interventora",
    "06 - CNPJ do usuário do ECF",
    "07 - IE do usuário do ECF",
    "08 - TCR do emitente",
    "09 - Intervalo de Atestados",
    "10 - Os <n> mais recentes",
    "11 - De uma data específica",
    "12 - De um Motivo específico",
    "13 - Atestados Teste Desenvolvedor",
    "14 - Atestados Demonstração",
    "15 - Atestados Teste e Demonstração",
};
constexpr int kQuantidadeDeOpcoes = int(std::size(kOpcoes));

const QHash<QString, QString> &DicasDosMotivos() {
  static const QHash<QString, QString> dicas{
      {QStringLiteral("01"), QStringLiteral("01 - INICIALIZAÇÃO E LACRAÇÃO INICIAL DE ECF PARA AUTORIZAÇÃO DE USO")},
      {QStringLiteral("02"), QStringLiteral("02 - MANUTENÇÃO SEM SUBSTITUIÇÃO DE VERSÃO SB")},
      {QStringLiteral("03"), QStringLiteral("03 - MANUTENÇÃO COM SUBSTITUIÇÃO DE VERSÃO SB")},
      {QStringLiteral("04"), QStringLiteral("04 - CESSAÇÃO DE USO")},
      {QStringLiteral("05"), QStringLiteral("05 - SUBSTITUIÇÃO DE LACRE POR ROMPIMENTO ACIDENTAL")},
      {QStringLiteral("06"), QStringLiteral("06 - SUSPENSÃO TEMPORÁRIA DE ATIVIDADE DO ESTABELECIMENTO")},
      {QStringLiteral("07"), QStringLiteral("07 - REATIVAÇÃO DE SUSPENSÃO TEMPORÁRIA DE ATIVIDADE DO ESTABELECIMENTO")},
  };
  return dicas;
}

bool DepartamentoKovan() { return UsuarioLogado.Departamento.str().trimmed() == QLatin1String("KOVAN"); }

QString Texto(ClientDataSet *ds, const char *campo) {
  Field *f = ds ? ds->FindField(QString::fromLatin1(campo)) : nullptr;
  return f ? f->AsString() : QString();
}

// The interval of option 09 as its two numbers; false when it is refused
// (the refusal in *recusa).
bool LeIntervalo(const QString &caption, const QString &valor, qint64 *de, qint64 *ate, QString *recusa) {
  for (QChar c : valor)
    if (!c.isDigit() && c != u' ') {
      *recusa = caption + QStringLiteral(" deve conter somente dígitos!");
      return false;
    }
  const qsizetype espacos = valor.count(u' ');
  if (espacos > 1) {
    *recusa = QStringLiteral("Apenas um espaço é admitido para identificar o intervalo!");
    return false;
  }
  if (espacos == 0) {
    *recusa = caption + QStringLiteral(" inválido!") + u'\n' +
              QStringLiteral("Informe os dois valores separados por um espaço.");
    return false;
  }
  const QStringList lados = valor.split(u' ');
  bool ok1 = false, ok2 = false;
  *de = lados[0].toLongLong(&ok1);
  *ate = lados[1].toLongLong(&ok2);
  if (!ok1 || !ok2 || !SoDigitos(lados[0]) || !SoDigitos(lados[1])) {
    *recusa = QStringLiteral(
        "Informação inválida Informe os dois valores separados por um espaço e sem caracteres alfabéticos.");
    return false;
  }
  if (*ate - *de > 1000) {
    *recusa = QStringLiteral("Intervalo deve esta limitado a 1000 registros!");
    return false;
  }
  return true;
}

} // namespace

// ===========================================================================
// Rules

bool PrecisaDeCorrecao(const QString &codMotivo, const QString &flagControle, const QString &versao) {
  return codMotivo == QLatin1String("04") && flagControle.size() >= 2 && flagControle[1] == u'-' &&
         SomenteNumeros(versao) >= QLatin1String("3001");
}

bool OpcaoComExercicios(int item) { return item == 2 || item == 3 || item == 4 || item == 7 || item == 11; }

QString RecusaDoParametro(int item, const QString &caption, const QString &valor) {
  const QString soDigitos = caption + QStringLiteral(" deve conter somente dígitos!");
  const QString aparado = valor.trimmed();
  switch (item) {
  case 0:
    // The number reaches SQL as a number: digits only, and it must parse.
    if (!SoDigitos(aparado))
      return soDigitos;
    try {
      SqlNumero(aparado);
    } catch (const ESqlValor &) {
      return soDigitos;
    }
    return QString();
  case 1:
    return QString();
  case 2:
  case 3:
  case 4:
  case 5:
  case 6: {
    if (!ContemSomenteDigitos(valor))
      return soDigitos;
    if (EstaEmBranco(valor))
      return caption + QStringLiteral(" não informado(a)!");
    const bool valido = item == 2                ? ValidaCPF(aparado)
                        : item == 4 || item == 6 ? ValidaIEQZ(aparado)
                                                 : ValidaCNPJ(aparado);
    if (!valido)
      return caption + (item == 4 || item == 6 ? QStringLiteral(" inválida!") : QStringLiteral(" inválido!"));
    return QString();
  }
  case 7:
    if (!ContemSomenteDigitos(valor))
      return soDigitos;
    if (aparado.size() != 6)
      return caption + QStringLiteral(" deve conter 6 digitos, sem máscara, incluindo o DV!");
    return QString();
  case 8: {
    qint64 de = 0, ate = 0;
    QString recusa;
    LeIntervalo(caption, valor, &de, &ate, &recusa);
    return recusa;
  }
  case 9: {
    if (!ContemSomenteDigitos(valor))
      return soDigitos;
    if (EstaEmBranco(valor))
      return caption + QStringLiteral(" não informado(a)!");
    bool ok = false;
    const qint64 n = aparado.toLongLong(&ok);
    if (!ok || !SoDigitos(aparado))
      return QStringLiteral("Parâmetro de valor inválido!");
    if (n > 1000)
      return QStringLiteral("Quantidade limitada a 1000 registros!");
    return QString();
  }
  case 11:
    if (!ContemSomenteDigitos(valor))
      return soDigitos;
    if (EstaEmBranco(valor))
      return caption + QStringLiteral(" não informado(a)!");
    return QString();
  default:
    return QString();
  }
}

QString ConsultaDaOpcao(int item, const QString &valor, const QString &exercicios) {
  const QString colunas = ColunasDaPesquisa(QStringLiteral("Ato_ECF"));
  const QString aparado = valor.trimmed();
  if ((item == 0 || item == 1) && aparado == QLatin1String("*"))
    return QStringLiteral("SELECT ") + colunas +
           QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES ORDER BY ID_ATESTADO DESC");
  if (item == 9)
    return OsMaisRecentes(colunas, SqlNumero(aparado).toLongLong());
  QString condicao;
  switch (item) {
  case 0:
    condicao = QStringLiteral(" WHERE ID_ATESTADO=") + SqlNumero(aparado);
    break;
  case 1:
    condicao = QStringLiteral(" WHERE TRIM(CD_ECF_NUMFAB)=") + QuotedStr(aparado);
    break;
  case 2:
    condicao = QStringLiteral(" WHERE CD_TECNICO_CPF=") + QuotedStr(aparado);
    break;
  case 3:
    condicao = QStringLiteral(" WHERE CD_EMITENTE_CNPJ=") + QuotedStr(aparado);
    break;
  case 4:
    condicao = QStringLiteral(" WHERE CD_EMITENTE_IE=") + QuotedStr(aparado);
    break;
  case 5:
    condicao = QStringLiteral(" WHERE CD_EMPRESA_CNPJ=") + QuotedStr(aparado);
    break;
  case 6:
    condicao = QStringLiteral(" WHERE CD_EMPRESA_IE=") + QuotedStr(aparado);
    break;
  case 7:
    condicao = QStringLiteral(" WHERE CD_EMITENTE_TCR=") + QuotedStr(aparado);
    break;
  case 8: {
    const QStringList lados = aparado.split(u' ');
    condicao = QStringLiteral(" WHERE ID_ATESTADO between ") + SqlNumero(lados.value(0)) + QStringLiteral(" and ") +
               SqlNumero(lados.value(1));
    break;
  }
  case 10:
    condicao = QStringLiteral(" WHERE TRUNC(DT_TRANSMISSAO) = TO_DATE(") + QuotedStr(aparado) +
               QStringLiteral(", 'dd/mm/yyyy')");
    break;
  case 11:
    condicao = QStringLiteral(" WHERE SUBSTR(DS_INTERV_MOTIVO,1,2)=") + QuotedStr(valor);
    break;
  case 12:
    condicao = QStringLiteral(" WHERE SUBSTR(FL_FLAG_CONTROLE,6,1) = '2'");
    break;
  case 13:
    condicao = QStringLiteral(" WHERE SUBSTR(FL_FLAG_CONTROLE,6,1) = '3'");
    break;
  case 14:
    condicao = QStringLiteral(" WHERE SUBSTR(FL_FLAG_CONTROLE,6,1) in ('2','3')");
    break;
  default:
    throw ESqlValor(QStringLiteral("Opção de consulta desconhecida"));
  }
  if (OpcaoComExercicios(item))
    condicao += QStringLiteral("   AND EXTRACT(YEAR FROM DT_TRANSMISSAO) BETWEEN ") + exercicios;
  return QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES") + condicao +
         QStringLiteral(" ORDER BY ID_ATESTADO DESC");
}

QString ConsultaDosMaisRecentes() {
  return OsMaisRecentes(ColunasDaPesquisa(QStringLiteral("Ato_Registro_ECF")), 1000);
}

// ===========================================================================
// The form

TfAtestadosConcluidos::TfAtestadosConcluidos(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fAtestadosConcluidos"));
  setWindowTitle(QStringLiteral("Consulta e Impressão de Atestados de Intervenção"));
  if (!CorCinzaClaro.isValid())
    DefinePaletaDeCores();
  resize(1200, 650);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *barra = new QToolBar(this);
  btExibirTodos =
      AdicionaBotaoDaBarra(barra, QStringLiteral("btExibirTodos"), QStringLiteral("Exibir 1000 mais recentes"));
  btFechar = AdicionaBotaoDaBarra(barra, QStringLiteral("btFechar"), QStringLiteral("&Fechar"));
  connect(btExibirTodos, &QToolButton::clicked, this, [this] { btExibirTodosClick(); });
  connect(btFechar, &QToolButton::clicked, this, &QDialog::reject);
  layout->addWidget(barra);

  auto *meio = new QHBoxLayout;
  gbOpcoes = new QGroupBox(QStringLiteral("Opções de consulta:"), this);
  gbOpcoes->setObjectName(QStringLiteral("gbOpcoes"));
  auto *caixa = new QVBoxLayout(gbOpcoes);
  lbOpcoes = new QListWidget(gbOpcoes);
  lbOpcoes->setObjectName(QStringLiteral("lbOpcoes"));
  QFont narrow(QStringLiteral("Arial Narrow"));
  narrow.setUnderline(true);
  lbOpcoes->setFont(narrow);
  for (const char *opcao : kOpcoes)
    lbOpcoes->addItem(QString::fromUtf8(opcao));
  lbOpcoes->setMinimumWidth(lbOpcoes->sizeHintForColumn(0) + 24);
  caixa->addWidget(lbOpcoes);
  connect(lbOpcoes, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) { lbOpcoesClick(lbOpcoes->row(i)); });
  meio->addWidget(gbOpcoes);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setMouseTracking(true);
  DBGrid1->viewport()->installEventFilter(this);
  meio->addWidget(DBGrid1, 1);
  layout->addLayout(meio, 1);

  stMensagem = new StatusLine(this);
  stMensagem->setObjectName(QStringLiteral("stMensagem"));
  stMensagem->setBackground(QColor(255, 255, 0));
  layout->addWidget(stMensagem);

  dsAtestadosDadosBasicos = new DataSetModel(dm ? dm->cdsDadosBasicos : nullptr, this);
  dsAtestadosDadosBasicos->setObjectName(QStringLiteral("dsAtestadosDadosBasicos"));
  dsAtestadosDadosBasicos->setReadOnly(true);
  dsAtestadosDadosBasicos->attachView(DBGrid1);
  dsAtestadosDadosBasicos->setStyleHook(
      [this](const DataSetModel &, int row, const Field &f, CellStyle &st) { pintaCelula(row, f, st); });
  LarguraDasColunasACadaAbertura(DBGrid1);
  connect(DBGrid1, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });

  cdsUniversoECF = new ClientDataSet(this, QStringLiteral("cdsUniversoECF"));
  if (dm)
    cdsUniversoECF->setRemoteServer(dm->spc());
  cdsUniversoECF->ProviderName = QStringLiteral("dspConsulta");

  // The grid tools, then this list's own items before the export.
  OpcoesMenuDaGrade opcoes;
  opcoes.exibirComoTexto = &TfConsultas::ExibeRegistroEmOutroFormato;
  opcoes.exportar = [this](QTableView *) { ExportarEstaPesquisaClick(); };
  PopupGrade = AnexaFerramentasDaGrade(DBGrid1, opcoes);
  ClassificaGradeSomenteLeitura(PopupGrade, DBGrid1);
  PopupGrade.Somar->setVisible(false);
  PopupGrade.ExibirComoTexto->setText(QStringLiteral("Exibir em  formato texto"));
  PopupGrade.Exportar->setText(QStringLiteral("Exportar esta pesquisa para Excel"));
  auto item = [this](const char *nome, const QString &texto) {
    auto *a = new QAction(texto, PopupGrade.menu);
    a->setObjectName(QString::fromLatin1(nome));
    PopupGrade.menu->insertAction(PopupGrade.Exportar, a);
    return a;
  };
  IrParaAtestadosSalvos = item("IrparaapastadeAtestadossalvos1", QStringLiteral("Ir para a pasta de Atestados salvos"));
  IrParaAutorizacoesGeradas =
      item("IrparaapastadeAutorizaesgeradas1", QStringLiteral("Ir para a pasta de Autorizações geradas"));
  VisualizarDadosDoECF = item("VisualizardadosdoECF1", QStringLiteral("Visualizar dados do ECF"));
  PopupGrade.menu->insertSeparator(PopupGrade.Exportar);
  connect(IrParaAtestadosSalvos, &QAction::triggered, this, [] {
    AbrePastaDeDocumentosPDF(QStringLiteral("Atestados PDF Salvos"), QStringLiteral("Atestados_PDF_Salvos"), false);
  });
  connect(IrParaAutorizacoesGeradas, &QAction::triggered, this, [] {
    AbrePastaDeDocumentosPDF(QStringLiteral("Autorizações PDF geradas"), QStringLiteral("Autorizacoes_PDF_Geradas"),
                             false);
  });
  connect(VisualizarDadosDoECF, &QAction::triggered, this, [this] { VisualizarDadosDoECFClick(); });
  connect(PopupGrade.menu, &QMenu::aboutToShow, this, [this] { PopupGradePopup(); });
}

TfAtestadosConcluidos::~TfAtestadosConcluidos() = default;

void TfAtestadosConcluidos::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) {
    fechado_ = false;
    FormShow();
  }
}

void TfAtestadosConcluidos::changeEvent(QEvent *e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

void TfAtestadosConcluidos::FormActivate() {
  lbOpcoes->clearSelection();
  lbOpcoes->setCurrentRow(-1, QItemSelectionModel::Clear);
}

void TfAtestadosConcluidos::done(int r) {
  FormClose();
  QDialog::done(r);
}

void TfAtestadosConcluidos::FormClose() {
  if (fechado_)
    return;
  fechado_ = true;
  DesativaFiltroDaGrade(PopupGrade, DBGrid1);
}

void TfAtestadosConcluidos::PopupGradePopup() { VisualizarDadosDoECF->setVisible(UsuarioLogado.CodigoPerfil == 2); }

void TfAtestadosConcluidos::escondeColunas() {
  ClientDataSet *ds = dm->cdsDadosBasicos;
  for (const char *campo : {"DS_ECF_MFD", "FL_FLAG_CONTROLE", "CNPJ_USUARIO"})
    if (Field *f = ds->FindField(QString::fromLatin1(campo)))
      f->Visible = false;
}

void TfAtestadosConcluidos::abreLista(const QString &sql) {
  ClientDataSet *ds = dm->cdsDadosBasicos;
  ds->Close();
  LimpaClientDataSet(ds);
  ds->CommandText = sql;
  {
    ScopedConnection conexao(dm->spc());
    ds->Open();
  }
  escondeColunas();
  DefineTitulosDasColunas(ds);
  dsAtestadosDadosBasicos->setDataSet(ds);
}

void TfAtestadosConcluidos::FormShow() {
  ClientDataSet *ds = dm->cdsDadosBasicos;
  MostraMensagem(stMensagem, QStringLiteral("Aguarde..."));
  ds->Close();
  LimpaClientDataSet(ds);
  ds->CommandText.clear();
  const int perfil = UsuarioLogado.CodigoPerfil;
  if (perfil == 0)
    ds->CommandText =
        QStringLiteral("SELECT ") + kColunasDaAbertura +
        QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES WHERE CD_EMITENTE_IE=") +
        QuotedStr(UsuarioLogado.InscricaoInterventora.isEmpty() ? UsuarioLogado.IdentificadorAcesso.str()
                                                                : UsuarioLogado.InscricaoInterventora.str()) +
        QStringLiteral(" ORDER BY ID_ATESTADO DESC");
  else if (perfil == 1)
    ds->CommandText = QStringLiteral(" SELECT ") + kColunasDaAbertura +
                      QStringLiteral(" FROM VAZORO.TBVOK_INTERVENCOES  WHERE CD_TECNICO_CPF=") +
                      QuotedStr(UsuarioLogado.IdentificadorAcesso) + QStringLiteral("   AND CD_EMITENTE_TCR=") +
                      QuotedStr(UsuarioLogado.TCRInterventora) + QStringLiteral(" ORDER BY ID_ATESTADO DESC");
  gbOpcoes->setVisible(perfil == 2);
  MostraBotaoDaBarra(btExibirTodos, perfil == 2 && DepartamentoKovan());
  dsAtestadosDadosBasicos->setDataSet(ds);
  struct Fim {
    ~Fim() {
      if (dm)
        dm->spc()->Close();
      QApplication::restoreOverrideCursor();
    }
  } fim;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (ds->CommandText.isEmpty()) {
    MostraMensagem(stMensagem,
                   QStringLiteral("Selecione um critério de pesquisa e informe o valor correspondente à chave"));
    return;
  }
  MostraMensagem(stMensagem, QStringLiteral("Buscando dados no servidor.Aguarde..."));
  {
    ScopedConnection conexao(dm->spc());
    ds->Open();
  }
  escondeColunas();
  dsAtestadosDadosBasicos->setDataSet(ds);
  DefineTitulosDasColunas(ds);
  if (ds->IsEmpty()) {
    const QString texto = perfil == 0 ? QStringLiteral("Nenhuma intervenção para equipamentos da interventora: ") +
                                            UsuarioLogado.NomeInterventora.str()
                                      : QStringLiteral("Nenhuma intervenção de equipamentos realizada por: ") +
                                            UsuarioLogado.NomeUsuario.str();
    MostraMensagem(stMensagem, texto);
    dlg().ShowMessage(texto);
    return;
  }
  MostraMensagem(stMensagem,
                 QStringLiteral("Pesquisa concluída. Para exibir o atestado dê um duplo clique na linha desejada"));
}

// ===========================================================================
// Staff searches

QString TfAtestadosConcluidos::RetornaExerciciosSelecionados() {
  if (!fRetornaExercicios)
    return QString();
  try {
    if (fRetornaExercicios->exec() != QDialog::Accepted)
      return QString();
    return fRetornaExercicios->RadioGroup1->ItemText(fRetornaExercicios->RadioGroup1->ItemIndex()) +
           QStringLiteral(" AND ") +
           fRetornaExercicios->RadioGroup2->ItemText(fRetornaExercicios->RadioGroup2->ItemIndex());
  } catch (const std::exception &) {
    logDropped("exercícios da consulta de atestados");
    return QString();
  }
}

void TfAtestadosConcluidos::lbOpcoesClick(int item) {
  if (item < 0 || item >= kQuantidadeDeOpcoes)
    return;
  if (item >= 7 && !DepartamentoKovan()) {
    dlg().ShowMessage(QStringLiteral("Opção não disponível para este perfil de usuário!"));
    return;
  }
  const QString caption = QString::fromUtf8(kOpcoes[item]);
  QString valor;
  if (item == 10) {
    QDialog *datas = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfSelecionaData"));
    if (!datas)
      return;
    if (ConfigIni)
      ConfigIni->WriteDateTime(UsuarioLogado.IdentificadorAcesso.str().trimmed(), QStringLiteral("Data1Selecionada"),
                               Clock::instance().now());
    if (auto *intervalo = datas->findChild<QCheckBox *>(QStringLiteral("cbIntervalo")))
      intervalo->setChecked(false);
    if (datas->exec() != QDialog::Accepted)
      return;
    auto *p1 = datas->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker1"));
    if (!p1)
      return;
    valor = p1->date().toString(QStringLiteral("dd/MM/yyyy"));
  } else if (item < 12) {
    for (;;) {
      if (!dlg().InputQuery(QStringLiteral("Intervenções Técnicas realizadas"),
                            caption + QStringLiteral(" - Informe parâmetro: "), valor))
        return;
      if ((item == 0 || item == 1) && valor.trimmed() == QLatin1String("*"))
        break;
      const QString recusa = RecusaDoParametro(item, caption, valor);
      if (recusa.isEmpty())
        break;
      dlg().ShowMessage(recusa);
    }
  }
  QString exercicios;
  if (OpcaoComExercicios(item)) {
    exercicios = RetornaExerciciosSelecionados();
    if (exercicios.isEmpty())
      return;
  }
  struct Fim {
    StatusLine *st;
    ~Fim() {
      MostraMensagem(st, QString());
      if (dm)
        dm->spc()->Close();
    }
  } fim{stMensagem};
  const QString sql = ConsultaDaOpcao(item, valor, exercicios);
  MostraMensagem(stMensagem, QStringLiteral("Pesquisando ") + valor + QStringLiteral(" como ") + caption);
  abreLista(sql);
  if (dm->cdsDadosBasicos->IsEmpty()) {
    MostraMensagem(stMensagem, QStringLiteral("Nenhum atestado de intervenção foi encontrado para o critério de "
                                              "consulta < ") +
                                   caption + QStringLiteral(" = ") + valor + QStringLiteral(" >"));
    dlg().ShowMessage(QStringLiteral("Sem resultados para esta consulta!"));
  }
}

void TfAtestadosConcluidos::btExibirTodosClick() {
  struct Fim {
    ~Fim() {
      if (dm)
        dm->spc()->Close();
    }
  } fim;
  MostraMensagem(stMensagem, QStringLiteral("Buscando dados básicos dos atestados..."));
  abreLista(ConsultaDosMaisRecentes());
  MostraMensagem(stMensagem, dm->cdsDadosBasicos->IsEmpty()
                                 ? QStringLiteral("Nenhum atestado de intervenção foi encontrado!")
                                 : QStringLiteral("Para gerar o atestado dê um duplo clique na linha correspondente "
                                                  "ao ECF"));
}

// ===========================================================================
// Colours and hints

void TfAtestadosConcluidos::pintaCelula(int row, const Field &f, CellStyle &st) const {
  st.foreground = Qt::black;
  st.background = CorDaJanela();
  if (ErroNaPinturaDaGrade)
    return;
  try {
    if (f.FieldName().compare(QLatin1String("Cod_Motivo"), Qt::CaseInsensitive) == 0) {
      const QString motivo = dsAtestadosDadosBasicos->value(row, f.FieldName()).toString();
      if (motivo == QLatin1String("01")) {
        st.background = CorAzulClaro;
      } else if (motivo == QLatin1String("04")) {
        const QString flag = dsAtestadosDadosBasicos->value(row, QStringLiteral("FL_FLAG_CONTROLE")).toString();
        const QString versao = dsAtestadosDadosBasicos->value(row, QStringLiteral("Versao")).toString();
        if (PrecisaDeCorrecao(motivo, flag, versao)) {
          st.background = CorVermelho;
          st.foreground = CorDaJanela();
        } else {
          st.background = CorVermelhoClaro;
        }
      }
    } else if (f.DataSet() && f.DataSet()->Filtered()) {
      st.background = CorCinzaClaro;
    }
  } catch (const std::exception &) {
    logDropped("cor da célula dos atestados");
    ErroNaPinturaDaGrade = true;
  }
}

void TfAtestadosConcluidos::DBGrid1MouseMove() {
  ClientDataSet *ds = dm ? dm->cdsDadosBasicos : nullptr;
  Field *f = CampoSelecionado(DBGrid1);
  if (!f || f->FieldName().compare(QLatin1String("Cod_Motivo"), Qt::CaseInsensitive) != 0) {
    DBGrid1->setToolTip(QString());
    return;
  }
  if (!ds || !ds->Active() || ds->IsEmpty())
    return;
  const auto dica = DicasDosMotivos().constFind(f->AsString());
  if (dica != DicasDosMotivos().constEnd())
    DBGrid1->setToolTip(*dica);
}

bool TfAtestadosConcluidos::eventFilter(QObject *watched, QEvent *event) {
  if (watched == DBGrid1->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      DBGrid1MouseMove();
    } else if (event->type() == QEvent::ToolTip) {
      // The grid's hint, wherever the mouse is over it.
      auto *ajuda = static_cast<QHelpEvent *>(event);
      if (DBGrid1->toolTip().isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(ajuda->globalPos(), DBGrid1->toolTip(), DBGrid1->viewport());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ===========================================================================
// Double click: the repair, then the viewer

bool TfAtestadosConcluidos::CorrigeParametrosDeCessacao() {
  ClientDataSet *ds = dm->cdsDadosBasicos;
  const QString numero = Texto(ds, "ID_Atestado");
  const QString pergunta =
      QStringLiteral("Senhor Interventor/Técnico,\n\nUse esta função para corrigir uma falha de gravação dos "
                     "indicadores\nde cessação para este Atestado nº ") +
      numero + QStringLiteral(", ") + QStringLiteral("motivo este que impede ") + u'\n' +
      QStringLiteral("a geração e impressão dos respectivos documentos formalizadores da") + u'\n' +
      QStringLiteral("baixa ou cancelamento do ECF.") + QStringLiteral("\n\n") +
      QStringLiteral("Para tanto, é necessário informar novamente os parâmetros exigidos pelo") + u'\n' +
      QStringLiteral("formulário exibido a seguir.") + QStringLiteral("\n\n") +
      QStringLiteral("Deseja fazer esta correção agora?");
  if (dlg().MessageBox(pergunta, QStringLiteral("Recuperação de parâmetros de encerramento de ECF"), mbYes | mbNo,
                       MsgIcon::Question) != mrYes)
    return false;

  TipoFormularioAuxiliar = 1;
  QDialog *motivos = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfMotivosBaixaECF"));
  auto *nomeArquivo = motivos ? motivos->findChild<QLineEdit *>(QStringLiteral("labNomeArquivo")) : nullptr;
  auto *md5 = motivos ? motivos->findChild<QLineEdit *>(QStringLiteral("labMD5")) : nullptr;
  if (nomeArquivo)
    nomeArquivo->clear();
  if (md5)
    md5->clear();
  QString flag = Texto(ds, "FL_FLAG_CONTROLE");
  QString arquivo, digest;
  if (Texto(ds, "DS_ECF_MFD") != QStringLiteral("NÃO POSSUI")) {
    auto *grupo = motivos ? motivos->findChild<TRadioGroup *>(QStringLiteral("RadioGroup1")) : nullptr;
    if (!grupo) {
      dlg().ShowMessage(QStringLiteral("Formulário TfMotivosBaixaECF ainda não disponível nesta versão."));
      return false;
    }
    // The file must be the memory's data of this certificate's ECF.
    const FormulariosDoMenu::EcfDaDeclaracao doEcf(motivos, Texto(ds, "ECF"));
    if (motivos->exec() != QDialog::Accepted || grupo->ItemIndex() < 0)
      return false;
    flag[1] = QChar(u'1' + grupo->ItemIndex());
    arquivo = nomeArquivo ? nomeArquivo->text().trimmed() : QString();
    digest = md5 ? md5->text().trimmed() : QString();
  } else {
    flag[1] = u'0';
  }
  const QString coluna =
      QStringLiteral("012").contains(flag[1]) ? QStringLiteral("DT_CESSACAO") : QStringLiteral("DT_CANCELAMENTO");
  const QDateTime transmissao = ds->FieldByName(QStringLiteral("Transmissao"))->AsDateTime();
  const QString ie = Texto(ds, "IE_Usuario");
  const QString serie = Texto(ds, "ECF");

  QString relatorio;
  // Two tries, 300 ms apart; true when the statement changed exactly one row.
  auto tenta = [&relatorio](const std::function<bool()> &executa) {
    for (int i = 1; i <= 2; ++i) {
      bool ok = false;
      try {
        ok = executa();
      } catch (const std::exception &) {
        logDropped("correção dos parâmetros de cessação");
      }
      if (dm)
        dm->spc()->Close();
      if (ok) {
        relatorio += QStringLiteral("Cessação/Cancelamento de uso do ECF: Corrigido\n");
        return true;
      }
      relatorio += QStringLiteral("Cessação/Cancelamento de uso do ECF: Erro\n");
      EsperaSemTravar(300);
    }
    return false;
  };
  // The authorization in force at the transmission, by its year and number:
  // an ECF authorized again keeps its older, ceased row.
  const bool primeira = tenta([&] {
    ClientDataSet *t = dm->cdsTempo1;
    LimpaClientDataSet(t);
    t->CommandText = SqlDaAutorizacaoEmVigor(QStringLiteral("NR_ANO_AUTORIZACAO, NR_PROCESSAMENTO"), serie, true,
                                             {{QStringLiteral("CD_IE"), ie}}, transmissao);
    withConnection(dm->spc(), [t] { t->Open(); });
    if (t->IsEmpty()) {
      t->Close();
      return false;
    }
    t->First();
    const QString ano = SqlValor(t->FieldByName(QStringLiteral("NR_ANO_AUTORIZACAO"))->Value());
    const QString processamento = SqlValor(t->FieldByName(QStringLiteral("NR_PROCESSAMENTO"))->Value());
    t->Close();
    LimpaClientDataSet(dm->cdsGenerico);
    dm->cdsGenerico->CommandText = QStringLiteral("UPDATE VAZORO.TBECF SET ") + coluna + QStringLiteral(" = ") +
                                   SqlData(transmissao) + QStringLiteral(" , CD_NM_ARQUIVO=") + QuotedStr(arquivo) +
                                   QStringLiteral(",  CD_MD5_ARQUIVO=") + QuotedStr(digest) +
                                   QStringLiteral(" WHERE NR_ANO_AUTORIZACAO=") + ano +
                                   QStringLiteral("   AND NR_PROCESSAMENTO=") + processamento;
    return withConnection(dm->spc(), [] { return dm->cdsGenerico->Execute(); }) == 1;
  });
  // The flag only follows a repaired authorization: otherwise the certificate
  // would leave the list of those to repair with its ECF unrepaired.
  if (primeira)
    tenta([&] {
      LimpaClientDataSet(dm->cdsGenerico);
      dm->cdsGenerico->CommandText = QStringLiteral(" UPDATE VAZORO.TBVOK_INTERVENCOES  SET   FL_FLAG_CONTROLE=") +
                                     QuotedStr(flag) + QStringLiteral("  WHERE ID_ATESTADO=") + SqlNumero(numero);
      return withConnection(dm->spc(), [] { return dm->cdsGenerico->Execute(); }) == 1;
    });
  dlg().ShowMessage(relatorio);
  dm->cdsGenerico->Close();
  return true;
}

void TfAtestadosConcluidos::DBGrid1DblClick() {
  ClientDataSet *ds = dm->cdsDadosBasicos;
  struct Fim {
    TfAtestadosConcluidos *f;
    ClientDataSet *ds;
    ~Fim() {
      if (dm)
        dm->spc()->Close();
      MostraMensagem(f->stMensagem, ds->Active() && !ds->IsEmpty()
                                        ? QStringLiteral("Para exibir o atestado dê um duplo clique na linha desejada")
                                        : QStringLiteral("Pesquise atestados emitidos através de um dos critério de "
                                                         "consulta acima"));
    }
  } fim{this, ds};
  if (ds->Active() && !ds->IsEmpty() && dsAtestadosDadosBasicos->dataSet() == ds &&
      PrecisaDeCorrecao(Texto(ds, "Cod_Motivo"), Texto(ds, "FL_FLAG_CONTROLE"), Texto(ds, "Versao"))) {
    const int perfil = UsuarioLogado.CodigoPerfil;
    if (perfil == 0 || perfil == 1) {
      if (!CorrigeParametrosDeCessacao())
        return;
    } else if (perfil == 2) {
      dlg().ShowMessage(
          QStringLiteral("Aviso\n\nEste Atestado apresenta falha na geração dos parâmetros indicadores do motivo da "
                         "Cessação\no que impede a geração e impressão dos formulários correspondentes à "
                         "Cessação/Cancelamento\ndo ECF.\nEste mesmo acesso, feito nos perfis Interventor ou Técnico "
                         "permite aos mesmos a oportunidade\nde resolver esta situação, ocasião em que deverão repetir "
                         "as informações acerca das condições\nde encerramento do ECF.\n\nClique OK para carregar o "
                         "formulário do Atestado"));
    }
  }
  const QString anterior = stMensagem->text();
  MostraMensagem(stMensagem, QStringLiteral("Buscando dados. Aguarde..."));
  if (!QFileInfo::exists(PastaAplicativo + ArqFormularioAtestado)) {
    dlg().ShowMessage(QStringLiteral("Arquivo de formulário não está presente!"));
    return;
  }
  if (!ds->Active() || ds->IsEmpty()) {
    dlg().ShowMessage(QStringLiteral("Nenhum atestado encontrado para este perfil de usuário!"));
    return;
  }
  const qint64 numero = ds->FieldByName(QStringLiteral("ID_Atestado"))->AsInteger();
  {
    ScopedConnection conexao(dm->spc());
    dm->cdsIntervencoes->Close();
    dm->cdsIntervencoes->CommandText =
        QStringLiteral("SELECT * FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=") + SqlNumero(numero);
    dm->cdsIntervencoes->Open();
  }
  if (!fAtestado)
    return;
  fAtestado->dsFonteDados.DataSet = dm->cdsIntervencoes;
  fAtestado->ScrollBox1->resize(fAtestado->ScrollBox1->width(), int(fAtestado->ScrollBox1->height() * 0.8));
  MostraMensagem(stMensagem, anterior);
  fAtestado->ShowModal();
}

// ===========================================================================
// The ECF detail

void TfAtestadosConcluidos::VisualizarDadosDoECFClick() {
  ClientDataSet *ds = dm ? dm->cdsDadosBasicos : nullptr;
  if (!ds || !ds->Active() || ds->IsEmpty() || !ds->FindField(QStringLiteral("ECF")) ||
      !ds->FindField(QStringLiteral("IE_Usuario")))
    return;
  const QString flag = Texto(ds, "FL_FLAG_CONTROLE");
  const QChar tipo = flag.size() >= 6 ? flag[5] : QChar();
  const QString condicao = tipo == u'2' || tipo == u'3'
                               ? QStringLiteral("E.CD_CNPJ=") + QuotedStr(Texto(ds, "CNPJ_Usuario"))
                               : QStringLiteral("E.CD_IE=") + QuotedStr(Texto(ds, "IE_Usuario"));
  const QString anterior = stMensagem->text();
  struct Volta {
    StatusLine *st;
    QString texto;
    ~Volta() {
      MostraMensagem(st, texto);
      if (dm)
        dm->spc()->Close();
    }
  } volta{stMensagem, anterior};
  MostraMensagem(stMensagem, QStringLiteral("Buscando dados do ECF. Aguarde..."));
  LimpaClientDataSet(cdsUniversoECF);
  cdsUniversoECF->CommandText = ConsultaDoUniversoECF(condicao, Texto(ds, "ECF"));
  withConnection(dm->spc(), [this] { cdsUniversoECF->Open(); });
  const auto inteiro = [this](const char *campo) {
    Field *f = cdsUniversoECF->IsEmpty() ? nullptr : cdsUniversoECF->FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsInteger() : qint64(0);
  };
  ClientDataSet *historico = dm->cdsTempo1;
  LimpaClientDataSet(historico);
  historico->CommandText = ConsultaDoHistoricoECF(inteiro("NR_ANO_AUTORIZACAO"), inteiro("NR_PROCESSAMENTO"));
  withConnection(dm->spc(), [historico] { historico->Open(); });
  if (!fDetalhamento_ECF)
    return;
  QTextEdit *texto = fDetalhamento_ECF->RichEdit1;
  texto->setPlainText(
      LinhasDoDetalhamento(cdsUniversoECF, historico, Clock::instance().now(), NomeDoUsuarioWindows()).join(u'\n'));
  texto->moveCursor(QTextCursor::Start);
  fDetalhamento_ECF->exec();
}

// ===========================================================================
// Export

void TfAtestadosConcluidos::ExportarEstaPesquisaClick() {
  ClientDataSet *ds = dm ? dm->cdsDadosBasicos : nullptr;
  if (!ds || !ds->Active())
    return;
  const QString pasta = PastaDeConsultasSalvas();
  QDir().mkpath(pasta);
  const QDateTime servidor = DataHoraServidor.isValid() ? DataHoraServidor : Clock::instance().now();
  const QString proposto = QStringLiteral("Dados_Básicos_de_Atestados_") +
                           servidor.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral(".xlsx");
  QString arquivo = dlg().SaveFileName(QStringLiteral("Exportar esta pesquisa para Excel"), pasta,
                                       QStringLiteral("Arquivos Excel (*.xlsx)"), proposto);
  if (arquivo.isEmpty())
    return;
  const QFileInfo info(arquivo);
  arquivo = info.dir().filePath(info.completeBaseName() + QStringLiteral(".xlsx"));
  const QString anterior = stMensagem->text();
  MostraMensagem(stMensagem, QStringLiteral("Exportando dados para o Excel. Aguarde..."));
  try {
    if (QFileInfo::exists(arquivo) && !QFile::remove(arquivo))
      throw ERotinaErro(QStringLiteral("Arquivo em uso: ") + arquivo);
    const QString gravado = ExportaParaExcelComCancelamento(ds, arquivo, stMensagem);
    MostraMensagem(stMensagem, QStringLiteral("Concluído"));
    dlg().ShowMessage(QStringLiteral("Dados exportados com sucesso para o arquivo: \n\n") +
                      QDir::toNativeSeparators(gravado.isEmpty() ? arquivo : gravado));
    MostraMensagem(stMensagem, anterior);
  } catch (const std::exception &) {
    logDropped("exportação dos atestados");
    MostraMensagem(stMensagem, anterior);
    dlg().ShowMessage(QStringLiteral("Falha ao exportar o arquivo ") + QDir::toNativeSeparators(arquivo));
  }
}
