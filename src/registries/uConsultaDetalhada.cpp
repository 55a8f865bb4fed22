/*
 * Builds the widgets both detailed company queries share and wires the search box's behaviour.
 * MontaMolduraDaConsulta lays out the search group, the yellow name line, the hidden pages and the
 * status line, and keeps the caller's escolhido flag in step with the box.
 * AcrescentaGradeDaConsulta adds one read-only grid page per related table, and LeGradeDaConsulta
 * fills it for the company shown. OfereceEmpresasEncontradas turns a multiple match into items of
 * the box.
 */
#include "registries/uConsultaDetalhada.h"

#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/StatusLine.h"
#include "registries/uCadastroComum.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

class EntradaNaPesquisa : public QObject {
 public:
  EntradaNaPesquisa(QTabWidget *paginas, QObject *dono) : QObject(dono), paginas_(paginas) {}
  // Returning false lets the focus event go on to the box after the pages are hidden.
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::FocusIn)
      paginas_->setVisible(false);
    return false;
  }

 private:
  QTabWidget *paginas_;
};

} // namespace

MolduraDaConsulta MontaMolduraDaConsulta(QDialog *janela, const QString &tituloDoGrupo, const char *nomeDaAbaTexto,
                                         const QString &tituloDaAbaTexto, int pontosDaFonte, bool *escolhido) {
  MolduraDaConsulta m;
  auto *layout = new QVBoxLayout(janela);
  m.grupo = new QGroupBox(tituloDoGrupo, janela);
  m.grupo->setObjectName(QStringLiteral("GroupBox1"));
  auto *topo = new QHBoxLayout(m.grupo);
  m.fechar = new QPushButton(QStringLiteral("&Fechar"), m.grupo);
  m.fechar->setObjectName(QStringLiteral("btFechar"));
  // Fechar and Caixa Alta are not auto-default, so Enter in the box goes to the default
  // Prosseguir.
  m.fechar->setAutoDefault(false);
  topo->addWidget(m.fechar);
  m.prosseguir = new QPushButton(QStringLiteral("Prosseguir"), m.grupo);
  m.prosseguir->setObjectName(QStringLiteral("btProsseguir"));
  m.prosseguir->setDefault(true);
  // Stays disabled until the box holds text; the editTextChanged handler below enables it.
  m.prosseguir->setEnabled(false);
  topo->addWidget(m.prosseguir);
  m.parametros = new QComboBox(m.grupo);
  m.parametros->setObjectName(QStringLiteral("cbParametrosConsulta"));
  m.parametros->setEditable(true);
  m.parametros->setInsertPolicy(QComboBox::NoInsert);
  topo->addWidget(m.parametros, 1);
  m.caixaAlta = new QPushButton(QStringLiteral("Caixa Alta"), m.grupo);
  m.caixaAlta->setObjectName(QStringLiteral("btCaixaAlta"));
  m.caixaAlta->setAutoDefault(false);
  topo->addWidget(m.caixaAlta);
  layout->addWidget(m.grupo);

  m.empresa = new QLabel(janela);
  m.empresa->setObjectName(QStringLiteral("stInterventora"));
  m.empresa->setAutoFillBackground(true);
  QPalette amarelo = m.empresa->palette();
  amarelo.setColor(QPalette::Window, Qt::yellow);
  m.empresa->setPalette(amarelo);
  layout->addWidget(m.empresa);

  m.paginas = new QTabWidget(janela);
  m.paginas->setObjectName(QStringLiteral("PageControl1"));
  m.abaTexto = new QWidget;
  m.abaTexto->setObjectName(QString::fromLatin1(nomeDaAbaTexto));
  m.paginas->addTab(m.abaTexto, tituloDaAbaTexto);
  auto *texto = new QVBoxLayout(m.abaTexto);
  m.texto = new QTextEdit(m.abaTexto);
  m.texto->setObjectName(QStringLiteral("RichEdit1"));
  m.texto->setReadOnly(true);
  m.texto->setLineWrapMode(QTextEdit::NoWrap);
  // A fixed-pitch font keeps the dotted lines of the company text aligned; the point size comes
  // from the caller.
  m.texto->setFont(QFont(QStringLiteral("Courier New"), pontosDaFonte));
  texto->addWidget(m.texto);
  m.paginas->setVisible(false);
  layout->addWidget(m.paginas, 1);
  // Takes the room of the hidden pages, so the search group and the name
  // line keep their height and the status line stays at the bottom.
  layout->addStretch(0);

  m.status = new StatusLine(janela);
  m.status->setObjectName(QStringLiteral("stMensagens"));
  m.status->setAlignment(Qt::AlignCenter);
  m.status->setBackground(Qt::yellow);
  layout->addWidget(m.status);

  auto *entrada = new EntradaNaPesquisa(m.paginas, janela);
  // An editable combo's typing focus lands on its line edit, so the filter is installed on both.
  m.parametros->installEventFilter(entrada);
  m.parametros->lineEdit()->installEventFilter(entrada);
  QComboBox *parametros = m.parametros;
  QPushButton *prosseguir = m.prosseguir;
  QObject::connect(m.fechar, &QPushButton::clicked, janela, [janela] { janela->close(); });
  // setEditText does not emit textEdited, so the flag is cleared here by hand: an upper-cased item
  // counts as typed text again.
  QObject::connect(m.caixaAlta, &QPushButton::clicked, janela, [parametros, escolhido] {
    parametros->setEditText(parametros->currentText().toUpper());
    *escolhido = false;
  });
  QObject::connect(parametros, &QComboBox::editTextChanged, janela,
                   [prosseguir](const QString &t) { prosseguir->setEnabled(!t.isEmpty()); });
  QObject::connect(parametros->lineEdit(), &QLineEdit::textEdited, janela, [escolhido] { *escolhido = false; });
  // activated comes only from the user choosing an item. `escolhido` must stay valid while janela
  // lives, and every lambda uses janela as its context.
  QObject::connect(parametros, &QComboBox::activated, janela, [escolhido] { *escolhido = true; });
  return m;
}

GradeDaConsulta AcrescentaGradeDaConsulta(const MolduraDaConsulta &m, QDialog *janela, const char *nomeDaAba,
                                          const QString &titulo, const char *nomeDaGrade, ClientDataSet *ds) {
  GradeDaConsulta g;
  g.aba = new QWidget;
  g.aba->setObjectName(QString::fromLatin1(nomeDaAba));
  m.paginas->addTab(g.aba, titulo);
  auto *l = new QVBoxLayout(g.aba);
  g.grade = new QTableView(g.aba);
  g.grade->setObjectName(QString::fromLatin1(nomeDaGrade));
  g.grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g.grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->addWidget(g.grade);
  // The model belongs to janela, and the view is read-only with whole-row selection, so the grid
  // only shows rows.
  g.modelo = new DataSetModel(ds, janela);
  g.modelo->setReadOnly(true);
  g.modelo->attachView(g.grade);
  StatusLine *status = m.status;
  // The grid's popup exports this page's dataset, reporting on the frame's status line.
  g.menu = MenuDaListaDoCadastro(g.grade, [ds, janela, status] { ExportaGradeDaConsulta(ds, janela, status); });
  return g;
}

// The dataset is emptied and reopened with the new statement before titles are set. The model
// refreshes its columns before widths are taken, so a statement with other fields gets its own
// columns.
void LeGradeDaConsulta(const GradeDaConsulta &g, const QString &sql) {
  ClientDataSet *ds = g.modelo->dataSet();
  LimpaClientDataSet(ds);
  ds->CommandText = sql;
  ds->Open();
  DefineTitulosDasColunas(ds);
  g.modelo->refreshColumns();
  LarguraDasColunasPelosCampos(g.grade);
}

void OfereceEmpresasEncontradas(QComboBox *parametros, ClientDataSet *empresas, const QString &campoDoNome,
                                const QString &digitado) {
  QStringList itens;
  // Every row becomes a "CD_TCR - name" item; the cursor then goes back to the first row.
  for (empresas->First(); !empresas->Eof(); empresas->Next())
    itens << empresas->FieldByName(QStringLiteral("CD_TCR"))->AsString() + QStringLiteral(" - ") +
                 empresas->FieldByName(campoDoNome)->AsString();
  empresas->First();
  parametros->clear();
  parametros->addItems(itens);
  // Adding items to the emptied box makes index 0 current; -1 leaves none chosen, and the typed
  // text is put back afterwards.
  parametros->setCurrentIndex(-1);
  parametros->setEditText(digitado);
}
