#include "registries/uCadastroComum.h"

#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StatusLine.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

MolduraDoCadastro MontaMolduraDoCadastro(QDialog *janela) {
  MolduraDoCadastro m;
  auto *layout = new QVBoxLayout(janela);
  m.barra = new QToolBar(janela);
  m.barra->setObjectName(QStringLiteral("ToolBar1"));
  m.fechar = new QToolButton(m.barra);
  m.fechar->setObjectName(QStringLiteral("btFecharFormulario"));
  m.fechar->setText(QStringLiteral("&Fechar Formulário"));
  m.fechar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  m.barra->addWidget(m.fechar);
  layout->addWidget(m.barra);
  QObject::connect(m.fechar, &QToolButton::clicked, janela, [janela] { janela->close(); });

  m.paginas = new QTabWidget(janela);
  m.paginas->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(m.paginas, 1);
  m.abaGrade = new QWidget;
  m.abaGrade->setObjectName(QStringLiteral("TabGrade"));
  m.paginas->addTab(m.abaGrade, QStringLiteral("&Grade"));
  m.grade = new QVBoxLayout(m.abaGrade);
  m.tabela = new QTableView(m.abaGrade);
  m.tabela->setObjectName(QStringLiteral("DBGrid1"));
  m.tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m.tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
  m.grade->addWidget(m.tabela, 1);
  m.abaManutencao = new QWidget;
  m.abaManutencao->setObjectName(QStringLiteral("TabManutencao"));
  m.paginas->addTab(m.abaManutencao, QStringLiteral("&Manutenção"));
  m.manutencao = new QVBoxLayout(m.abaManutencao);

  m.status = new StatusLine(janela);
  m.status->setObjectName(QStringLiteral("stMensagens"));
  m.status->setAlignment(Qt::AlignCenter);
  m.status->setBackground(Qt::yellow);
  layout->addWidget(m.status);
  return m;
}

QLineEdit *AcrescentaLocalizador(const MolduraDoCadastro &m) {
  auto *linha = new QHBoxLayout;
  linha->addWidget(new QLabel(QStringLiteral("Localize um nome digitando aqui as iniciais correspondentes: ")));
  auto *ed = new QLineEdit(m.abaGrade);
  ed->setObjectName(QStringLiteral("edLocaliza"));
  linha->addWidget(ed, 1);
  m.grade->addLayout(linha);
  return ed;
}

MenuDaGrade MenuDaListaDoCadastro(QTableView *grade, std::function<void()> exporta, bool anularData) {
  OpcoesMenuDaGrade opcoes;
  opcoes.anularData = anularData;
  opcoes.exibirComoTexto = [](QTableView *g) {
    if (fPrincipal)
      fPrincipal->ExibirEmOutroFormato(g);
  };
  opcoes.exportar = [exporta](QTableView *) { exporta(); };
  return AnexaFerramentasDaGrade(grade, opcoes);
}

QString FimDaMensagemDeFalha() {
  return QStringLiteral("\n\nTente novamente. Se o problema persistir, notifique\no fornecedor pelo email ") +
         DeploymentSettings::instance().supportMailbox();
}

void LocalizaNaLista(ClientDataSet *ds, const QString &campoDaOrdem, const QString &procurado) {
  if (!ds->Active() || procurado.isEmpty())
    return;
  try {
    if (!ds->IndexName().isEmpty() || !ds->IndexFieldNames().isEmpty()) {
      ds->FindNearest({procurado});
      return;
    }
  } catch (const EDatabaseError &) {
    logDropped("busca pelo índice da lista; procura pela ordem da consulta");
  }
  Field *campo = ds->FindField(campoDaOrdem);
  if (!campo)
    return;
  const int n = ds->RecordCount();
  for (int r = 0; r < n; ++r)
    if (campo->TextOf(ds->ValueAt(r, campo->Index()), false).compare(procurado, Qt::CaseInsensitive) >= 0) {
      ds->setRecNo(r + 1);
      return;
    }
  ds->Last();
}

void ExportaListaDoCadastro(ClientDataSet *ds, QLabel *status) {
  QString arquivo = Dialogs::instance().OpenFileName(QStringLiteral("Exportar para Excel"), PastaAplicativo,
                                                     QStringLiteral("Planilha (*.xlsx)"));
  if (arquivo.isEmpty())
    return;
  if (!arquivo.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) &&
      !arquivo.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
    arquivo += QStringLiteral(".xls");
  try {
    const QString escrito = ExportaParaExcelComCancelamento(ds, arquivo, status);
    if (!escrito.isEmpty())
      Dialogs::instance().ShowMessage(QStringLiteral("Exportação concluída para ") + escrito);
  } catch (...) {
    if (auto *s = qobject_cast<StatusLine *>(status))
      s->clearMessage();
    else if (status)
      status->clear();
    Dialogs::instance().ShowMessage(QStringLiteral("Ocorreu um erro ao tentar exportar estes dados para Excel!"));
  }
}

void ColoreEstadoDeAcesso(DataSetModel *modelo) {
  modelo->setStyleHook([](const DataSetModel &m, int row, const Field &f, CellStyle &st) {
    if (f.FieldName() != QLatin1String("FL_ACESSO_INICIAL"))
      return;
    const QString v = f.TextOf(m.value(row, f.FieldName()), false).trimmed();
    if (v == QLatin1String("Indefinida"))
      st.background = CorBranca;
    else if (v == QLatin1String("Iniciada"))
      st.background = CorAmarelo;
    else if (v == QLatin1String("Gerada"))
      st.background = CorAzulClaro;
  });
}
