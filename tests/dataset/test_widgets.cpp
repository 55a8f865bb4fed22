// The grid model on a QTableView and the data-aware edits.
#include "Helpers.h"

#include "platform/dataset/widgets/DataBinder.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/RegraDoEsc.h"
#include "support/EventosDoSistema.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

void defineList(ClientDataSet &ds) {
  auto &fd = ds.FieldDefs();
  fd.append(FieldDef{QStringLiteral("ID"), FieldType::Integer, 0, 0, 0, false});
  fd.append(FieldDef{QStringLiteral("NM"), FieldType::WideString, 30, 0, 0, false});
  fd.append(FieldDef{QStringLiteral("VLR"), FieldType::Decimal, 0, 15, 2, false});
  fd.append(FieldDef{QStringLiteral("SN_ACESSO"), FieldType::String, 50, 0, 0, false});
  ds.CreateDataSet();
}

TEST(DataSetModelTest, TenThousandRowsInStepWithTheView) {
  ClientDataSet ds;
  defineList(ds);
  ds.DisableControls();
  for (int i = 0; i < 10000; ++i)
    appendRow(ds, {i + 1, QStringLiteral("nome %1").arg(i % 97), i * 1.5, QStringLiteral("segredo")});
  ds.EnableControls();
  ds.FieldByName(QStringLiteral("SN_ACESSO"))->Visible = false;
  ds.FieldByName(QStringLiteral("VLR"))->DisplayFormat = QStringLiteral("#,##0.00");
  ds.FieldByName(QStringLiteral("VLR"))->DisplayLabel = QStringLiteral("Valor");

  DataSetModel model(&ds);
  model.refreshColumns();
  QTableView view;
  model.attachView(&view);
  view.resize(600, 400);
  view.show();

  EXPECT_EQ(model.rowCount(), 10000);
  EXPECT_EQ(model.columnCount(), 3); // the hidden field is no column
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Valor"));
  EXPECT_EQ(model.data(model.index(1000, 2)).toString(), QStringLiteral("1.500,00"));
  EXPECT_EQ(model.data(model.index(1000, 2), Qt::EditRole).toString(), QStringLiteral("1500"));

  // The view's row moves the dataset...
  view.setCurrentIndex(model.index(4321, 1));
  EXPECT_EQ(ds.RecNo(), 4322);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 4322);
  // ...and the dataset moves the view.
  ds.Locate(QStringLiteral("ID"), {9000});
  EXPECT_EQ(view.currentIndex().row(), 8999);
  ds.Last();
  EXPECT_EQ(view.currentIndex().row(), 9999);

  // A filter shrinks the grid and keeps it in step.
  ds.setFilter(QStringLiteral("NM='nome 5'"));
  ds.setFiltered(true);
  EXPECT_EQ(model.rowCount(), ds.RecordCount());
  view.setCurrentIndex(model.index(3, 0));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 5 + 3 * 97 + 1);
}

// A new record dropped (Append or Insert, then Cancel) leaves the dataset on
// the record it was on before: the view's cell, moved as the new row goes,
// does not move the dataset.
TEST(DataSetModelTest, CancelledNewRecordLeavesTheRecordBefore) {
  ClientDataSet ds;
  defineList(ds);
  for (int i = 0; i < 6; ++i)
    appendRow(ds, {i + 1, QStringLiteral("nome %1").arg(i), i * 1.5, QString()});
  DataSetModel model(&ds);
  model.refreshColumns();
  QTableView view;
  model.attachView(&view);
  view.resize(600, 300);
  view.show();
  for (const bool noFim : {true, false}) {
    SCOPED_TRACE(noFim ? "Append" : "Insert");
    view.setCurrentIndex(model.index(2, 1));
    ASSERT_EQ(ds.RecNo(), 3);
    if (noFim)
      ds.Append();
    else
      ds.Insert();
    ds.Cancel();
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(view.currentIndex().row(), 2);
  }
}

TEST(DataSetModelTest, HeaderSortTogglesAndStyleHook) {
  ClientDataSet ds;
  defineList(ds);
  for (const char *n : {"C", "b", "A"})
    appendRow(ds, {1, QString::fromLatin1(n), 1.0, QString()});
  DataSetModel model(&ds);
  QTableView view;
  model.attachView(&view);
  view.setSortingEnabled(true);
  auto names = [&] {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
      out << model.data(model.index(r, 1)).toString();
    return out;
  };
  view.horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
  EXPECT_EQ(names(), (QStringList{"A", "C", "b"}));
  view.horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
  EXPECT_EQ(names(), (QStringList{"b", "C", "A"}));
  view.horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
  EXPECT_EQ(names(), (QStringList{"A", "C", "b"}));
  EXPECT_EQ(ds.IndexName(), QStringLiteral("NM"));

  model.setStyleHook([](const DataSetModel &m, int row, const Field &f, CellStyle &st) {
    if (f.FieldName() == QLatin1String("NM") && m.value(row, QStringLiteral("NM")).toString() == QLatin1String("b"))
      st.background = QColor(255, 0, 0);
  });
  EXPECT_EQ(model.data(model.index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_FALSE(model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
}

TEST(DataSetModelTest, RowChangesKeepTheViewsLayout) {
  ClientDataSet ds;
  defineList(ds);
  for (int i = 0; i < 50; ++i)
    appendRow(ds, {i, QStringLiteral("n%1").arg(i % 5), 1.0, QString()});
  DataSetModel model(&ds);
  QTableView view;
  model.attachView(&view);
  view.setColumnWidth(1, 213);
  ds.setFilter(QStringLiteral("NM='n1'"));
  ds.setFiltered(true);
  EXPECT_EQ(model.rowCount(), 10);
  ds.Append();
  EXPECT_EQ(model.rowCount(), 11);
  ds.FieldByName(QStringLiteral("NM"))->setAsString(QStringLiteral("n1"));
  ds.Post();
  EXPECT_EQ(model.rowCount(), 11);
  ds.setFiltered(false);
  EXPECT_EQ(model.rowCount(), 51);
  EXPECT_EQ(view.columnWidth(1), 213); // a form's column widths survive row changes
  EXPECT_EQ(view.currentIndex().row(), ds.RecNo() - 1);
  ds.Close();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
}

TEST(DataSetModelTest, FieldsMadeAnewResetTheColumnsEvenAtTheOldAddresses) {
  // One field replaced by another while the dataset stays open: the new
  // Field is often given the old one's memory, and the grid must still see a
  // new structure (fresh columns, widths and header).
  auto packet = [](const char *name, FieldType type, const QVariant &v) {
    DataPacket p;
    p.fields.append(FieldDef{QString::fromLatin1(name), type, 20, 0, 0, false});
    p.rows.append({v});
    return p;
  };
  ClientDataSet ds;
  ds.LoadFromPacket(packet("NM", FieldType::String, QStringLiteral("um")));
  DataSetModel model(&ds);
  QTableView view;
  model.attachView(&view);
  int resets = 0;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  for (int i = 0; i < 3; ++i) {
    const int before = resets;
    ds.LoadFromPacket(i % 2 == 0 ? packet("QTD", FieldType::Integer, 7)
                                 : packet("NM", FieldType::String, QStringLiteral("dois")));
    EXPECT_GT(resets, before) << i;
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), i % 2 == 0 ? "QTD" : "NM");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), i % 2 == 0 ? "7" : "dois");
  }
}

TEST(DataSetModelTest, InsertedRowShowsWhileInserting) {
  ClientDataSet ds;
  defineList(ds);
  appendRow(ds, {1, "um", 1.0, QString()});
  appendRow(ds, {2, "dois", 2.0, QString()});
  DataSetModel model(&ds);
  ds.First();
  ds.Insert();
  ds.FieldByName(QStringLiteral("NM"))->setAsString(QStringLiteral("novo"));
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("novo"));
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("um"));
  ds.Cancel();
  EXPECT_EQ(model.rowCount(), 2);
}

// A grid's cell editor: a post writes it first and stops on a refusal (the
// text kept in the open editor, the record as it was); a cell of another row
// than the record's does not open; a sized text takes no more than it holds.
TEST(DataSetModelTest, APostAsksTheOpenCellFirstAndStopsOnItsRefusal) {
  ClientDataSet ds;
  defineList(ds);
  appendRow(ds, {1, "um", 1.0, QString()});
  appendRow(ds, {2, "dois", 2.0, QString()});
  QTableView view;
  DataSetModel model(&ds);
  model.attachView(&view);
  QStringList recusas, erros;
  QObject::connect(&model, &DataSetModel::valueRefused,
                   [&](const QString &campo, const QString &) { recusas << campo; });
  QObject::connect(&model, &DataSetModel::error, [&](const QString &m) { erros << m; });
  view.show();
  ds.First();
  // Another row's cell: no editor; the record's row: one, sized to its field.
  view.edit(model.index(1, 1));
  EXPECT_EQ(model.openEditor(), nullptr);
  view.setCurrentIndex(model.index(0, 1));
  view.edit(model.index(0, 1));
  auto *nome = qobject_cast<QLineEdit *>(model.openEditor());
  ASSERT_NE(nome, nullptr);
  EXPECT_EQ(nome->maxLength(), 30);
  QMetaObject::invokeMethod(&view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, nome),
                            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
  // Opened and left as it was: nothing written, no edit begun.
  EXPECT_EQ(ds.State(), DataSetState::Browse);

  view.setCurrentIndex(model.index(0, 0));
  view.edit(model.index(0, 0));
  auto *id = qobject_cast<QLineEdit *>(model.openEditor());
  ASSERT_NE(id, nullptr);
  ds.Edit();
  id->setText(QStringLiteral("abc"));
  EXPECT_THROW(ds.Post(), EAbort);
  EXPECT_EQ(recusas, QStringList{QStringLiteral("ID")});
  EXPECT_TRUE(erros.isEmpty());
  EXPECT_EQ(ds.State(), DataSetState::Edit);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
  EXPECT_EQ(model.openEditor(), id);
  EXPECT_EQ(id->text(), QStringLiteral("abc"));
  EXPECT_FALSE(model.updateRecord());
  // Mended: written by the post.
  id->setText(QStringLiteral("7"));
  ds.Post();
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
}

// --- binder ---------------------------------------------------------------------

class Binder : public ::testing::Test {
 protected:
  void SetUp() override {
    auto &fd = ds.FieldDefs();
    fd.append(FieldDef{QStringLiteral("NM_EMPRESA"), FieldType::WideString, 80, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("CD_EMITENTE_TCR"), FieldType::WideString, 6, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("FL_ATIVO"), FieldType::String, 1, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("DS_MEMORIA"), FieldType::Memo, 0, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("VLR"), FieldType::Decimal, 0, 15, 2, false});
    fd.append(FieldDef{QStringLiteral("DS_INTERV_LOCAL"), FieldType::WideString, 30, 0, 0, false});
    fd.append(FieldDef{QStringLiteral("DT_INTERV_INICIO"), FieldType::Timestamp, 0, 0, 0, false});
    ds.CreateDataSet();
    ds.FieldByName(QStringLiteral("CD_EMITENTE_TCR"))->EditMask = QStringLiteral("!00000-0;0;_");
    ds.FieldByName(QStringLiteral("VLR"))->DisplayFormat = QStringLiteral("#,##0.00");
    ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->EditMask = QStringLiteral("!00/00/0000;1;_");
    ds.AfterInsert = [](ClientDataSet &d) {
      d.FieldByName(QStringLiteral("FL_ATIVO"))->setAsString(QStringLiteral("S"));
    };
    window.resize(300, 300);
    for (QWidget *w : std::initializer_list<QWidget *>{&nome, &tcr, &valor, &data, &memo, &ativo, &local, &rotulo})
      w->setParent(&window);
    local.addItems({"INTERNA", "EXTERNA"});
    binder.bind(&nome, QStringLiteral("NM_EMPRESA"));
    binder.bind(&tcr, QStringLiteral("CD_EMITENTE_TCR"));
    binder.bind(&valor, QStringLiteral("VLR"));
    binder.bind(&data, QStringLiteral("DT_INTERV_INICIO"));
    binder.bind(&memo, QStringLiteral("DS_MEMORIA"));
    binder.bind(&ativo, QStringLiteral("FL_ATIVO"));
    binder.setCheckValues(&ativo, QStringLiteral("S"), QStringLiteral("N"));
    binder.bind(&local, QStringLiteral("DS_INTERV_LOCAL"));
    binder.bind(&rotulo, QStringLiteral("VLR"));
    QObject::connect(&binder, &DataBinder::error, [this](const QString &m) { errors << m; });
    window.show();
  }
  // Keys as the user types them, so the edit sees real editing.
  void type(QLineEdit &e, const QString &text) {
    e.setFocus();
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(&e, &press);
    }
  }
  // The date box emptied and typed again from its start, as a person does.
  void digitaData(const QString &digitos) {
    data.setFocus();
    data.selectAll();
    data.del();
    data.home(false);
    type(data, digitos);
  }

  ClientDataSet ds;
  QWidget window;
  QLineEdit nome, tcr, valor, data;
  QPlainTextEdit memo;
  QCheckBox ativo;
  QComboBox local;
  QLabel rotulo;
  DataBinder binder{&ds};
  QStringList errors;
};

TEST_F(Binder, TypingIntoAnEmptyDataSetStartsARecord) {
  ASSERT_TRUE(ds.IsEmpty());
  type(nome, QStringLiteral("Alfa"));
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  EXPECT_EQ(nome.text(), QStringLiteral("Alfa")); // the typed text survives the insert handlers
  EXPECT_TRUE(ativo.isChecked());                 // and the handler's value shows
  type(tcr, QStringLiteral("000018"));
  type(valor, QStringLiteral("1234,5"));
  type(data, QStringLiteral("01022020"));
  ds.Post(); // what is still being typed is written first
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NM_EMPRESA"))->AsString(), QStringLiteral("Alfa"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("CD_EMITENTE_TCR"))->AsString(), QStringLiteral("000018"));
  EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("VLR"))->AsFloat(), 1234.5);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->AsString(), QStringLiteral("01/02/2020"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("FL_ATIVO"))->AsString(), QStringLiteral("S"));
  EXPECT_EQ(rotulo.text(), QStringLiteral("1.234,50"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

TEST_F(Binder, ControlsFollowTheCurrentRecordAndWriteBack) {
  appendRow(ds, {"Um", "000018", "S", "memo um", 10.0, "INTERNA", QVariant()});
  appendRow(ds, {"Dois", "000026", "N", "memo dois", 20.0, "EXTERNA", QVariant()});
  ds.First();
  EXPECT_EQ(nome.text(), QStringLiteral("Um"));
  EXPECT_EQ(tcr.text(), QStringLiteral("00001-8"));
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("memo um"));
  EXPECT_EQ(local.currentText(), QStringLiteral("INTERNA"));
  EXPECT_TRUE(ativo.isChecked());
  ds.Next();
  EXPECT_EQ(nome.text(), QStringLiteral("Dois"));
  EXPECT_FALSE(ativo.isChecked());
  EXPECT_EQ(local.currentText(), QStringLiteral("EXTERNA"));
  EXPECT_EQ(rotulo.text(), QStringLiteral("20,00"));

  ativo.click();
  EXPECT_EQ(ds.State(), DataSetState::Edit);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("FL_ATIVO"))->AsString(), QStringLiteral("S"));
  local.setCurrentIndex(0);
  emit local.activated(0);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DS_INTERV_LOCAL"))->AsString(), QStringLiteral("INTERNA"));
  memo.setFocus();
  memo.setPlainText(QStringLiteral("novo memo"));
  ds.Post();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DS_MEMORIA"))->AsString(), QStringLiteral("novo memo"));
}

// A text the field refuses, written for a post, is reported once and stops
// the post (a silent EAbort, which every caller honours): the record stays in
// edit, never posted with the value before; a post or a check that posts
// (CheckBrowseMode) goes on once the text is mended.
TEST_F(Binder, RefusedTextIsReportedStopsThePostAndRadioGroup) {
  appendRow(ds, {"Um", "000018", "S", "", 10.0, "INTERNA", QVariant()});
  ds.First();
  const auto posta = [this] { ds.Post(); };
  const auto confere = [this] { ds.CheckBrowseMode(); };
  for (const std::function<void()> &grava : {std::function<void()>(posta), std::function<void()>(confere)}) {
    errors.clear();
    const QString antes = ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->AsString();
    type(valor, QStringLiteral("12"));
    data.clear();
    type(data, QStringLiteral("31022020"));
    EXPECT_THROW(grava(), EAbort);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("'31/02/2020' is not a valid date and time"));
    EXPECT_TRUE(errors[0].toUpper().contains(QStringLiteral("IS NOT A VALID DATE")));
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->AsString(), antes);
    data.clear();
    type(data, QStringLiteral("28022020"));
    grava();
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->AsString(), QStringLiteral("28/02/2020"));
    EXPECT_EQ(errors.size(), 1);
  }

  QWidget box;
  QButtonGroup group;
  QRadioButton r0(QStringLiteral("Interna"), &box), r1(QStringLiteral("Externa"), &box);
  group.addButton(&r0, 0);
  group.addButton(&r1, 1);
  binder.bindRadioGroup(&group, QStringLiteral("DS_INTERV_LOCAL"), {"INTERNA", "EXTERNA"});
  EXPECT_TRUE(r0.isChecked());
  r1.click();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DS_INTERV_LOCAL"))->AsString(), QStringLiteral("EXTERNA"));
  ds.Cancel();
  EXPECT_TRUE(r0.isChecked());
}

// When a typed text is written: leaving it for another control of its
// window writes (and a refusal keeps the text as typed, whatever refreshes
// the controls, until the edit ends); the window losing the keyboard or the
// focus going to a button that cancels writes nothing; updateRecord, the
// call an action makes, writes and says whether the record took it.
TEST_F(Binder, ATypedTextIsWrittenWhenLeftAndKeptAsTypedWhenRefused) {
  appendRow(ds, {"Um", "000018", "S", "", 10.0, "INTERNA", QVariant()});
  ds.First();
  QPushButton cancela(QStringLiteral("Cancelar"), &window), outro(QStringLiteral("Outro"), &window);
  RegraDoEsc::sai(&cancela);
  QWidget janela2;
  window.activateWindow();
  QApplication::processEvents();
  const QString antes = ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->AsString();
  QStringList recusados;
  QObject::connect(&binder, &DataBinder::valueRefused, [&](const QString &campo, const QString &) {
    recusados << campo;
  });
  const struct {
    const char *como;
    std::function<void()> sai;
    bool escreve;
  } saidas[] = {
      {"outro campo", [this] { nome.setFocus(Qt::MouseFocusReason); }, true},
      {"botao que cancela", [&] { cancela.setFocus(Qt::MouseFocusReason); }, false},
      {"outra janela",
       [&] {
         janela2.show();
         janela2.activateWindow();
         QApplication::processEvents();
       },
       false},
  };
  for (const auto &c : saidas) {
    SCOPED_TRACE(c.como);
    recusados.clear();
    window.activateWindow();
    QApplication::processEvents();
    digitaData(QStringLiteral("31022020"));
    c.sai();
    QApplication::processEvents();
    EXPECT_EQ(recusados.size(), c.escreve ? 1 : 0);
    EXPECT_EQ(data.displayText(), QStringLiteral("31/02/2020"));
    EXPECT_TRUE(binder.holdsTyped(&data));
    binder.refresh();
    EXPECT_EQ(data.displayText(), QStringLiteral("31/02/2020")) << "a refresh keeps what is typed";
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->AsString(), antes);
    EXPECT_FALSE(binder.updateRecord());
    EXPECT_EQ(binder.typedWidget(), &data);
    janela2.hide();
    ds.Cancel();
    EXPECT_FALSE(binder.holdsTyped(&data));
    EXPECT_NE(data.displayText(), QStringLiteral("31/02/2020")) << "the edit dropped shows what is stored";
  }
  window.activateWindow();
  QApplication::processEvents();
  digitaData(QStringLiteral("28022020"));
  EXPECT_TRUE(binder.updateRecord());
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->AsString(), QStringLiteral("28/02/2020"));
  EXPECT_EQ(binder.typedWidget(), nullptr);
}

// An exit handler that rewrites its own field (a seal completed, a code
// padded) has the last word on screen and in the record, whether it sees the
// focus leave before the binder does or after it.
TEST_F(Binder, AnExitHandlerRewritingItsFieldIsWhatStays) {
  appendRow(ds, {"Um", "000018", "S", "", 10.0, "INTERNA", QVariant()});
  ds.First();
  struct Completa : QObject {
    ClientDataSet *ds = nullptr;
    bool eventFilter(QObject *o, QEvent *e) override {
      auto *edit = qobject_cast<QLineEdit *>(o);
      if (!edit || e->type() != QEvent::FocusOut)
        return false;
      if (ds->State() == DataSetState::Browse)
        ds->Edit();
      const QString digitos = edit->text().remove(QRegularExpression(QStringLiteral("[^0-9]")));
      if (edit->objectName() == QLatin1String("tcr"))
        ds->FieldByName(QStringLiteral("CD_EMITENTE_TCR"))->setAsString(digitos.rightJustified(6, u'0'));
      else
        ds->FieldByName(QStringLiteral("NM_EMPRESA"))->setAsString(edit->text() + QStringLiteral(" LTDA"));
      return false;
    }
  } completa;
  completa.ds = &ds;
  nome.setObjectName(QStringLiteral("nome"));
  tcr.setObjectName(QStringLiteral("tcr"));
  const struct {
    QLineEdit *edit;
    const char *campo, *digitado, *mostrado, *gravado;
    bool antesDoBinder;
  } casos[] = {
      {&nome, "NM_EMPRESA", "Alfa", "Alfa LTDA", "Alfa LTDA", true},
      {&nome, "NM_EMPRESA", "Beta", "Beta LTDA", "Beta LTDA", false},
      {&tcr, "CD_EMITENTE_TCR", "26", "00002-6", "000026", true},
      {&tcr, "CD_EMITENTE_TCR", "34", "00003-4", "000034", false},
  };
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  for (const auto &c : casos) {
    SCOPED_TRACE(c.digitado);
    // Filters run newest first: the handler installed after the binder's runs before it.
    c.edit->removeEventFilter(&completa);
    c.edit->removeEventFilter(&binder);
    if (c.antesDoBinder) {
      c.edit->installEventFilter(&binder);
      c.edit->installEventFilter(&completa);
    } else {
      c.edit->installEventFilter(&completa);
      c.edit->installEventFilter(&binder);
    }
    c.edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(c.edit->hasFocus());
    c.edit->selectAll();
    QTest::keyClick(c.edit, Qt::Key_Delete);
    c.edit->home(false);
    QTest::keyClicks(c.edit, QString::fromLatin1(c.digitado));
    QTest::keyClick(c.edit, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_FALSE(c.edit->hasFocus());
    EXPECT_EQ(c.edit->displayText(), QString::fromLatin1(c.mostrado));
    EXPECT_EQ(ds.FieldByName(QString::fromLatin1(c.campo))->AsString(), QString::fromLatin1(c.gravado));
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QString::fromLatin1(c.campo))->AsString(), QString::fromLatin1(c.gravado));
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

// While a field holds what was typed, a click on another control of its
// window or a button's mnemonic writes it first: refused, the click or the key
// goes no further (the button's work, a window it opens, does not run; the
// other field does not take the focus), the refusal sent once, the text kept
// with the focus. A button that cancels is never stopped; a value the field
// takes lets the click through, written.
TEST_F(Binder, AClickOrAMnemonicOverARefusedValueGoesNoFurther) {
  namespace ev = EventosDoSistema;
  appendRow(ds, {"Um", "000018", "S", "", 10.0, "INTERNA", QVariant()});
  ds.First();
  const QString antes = ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->AsString();
  for (QWidget *w : std::initializer_list<QWidget *>{&tcr, &valor, &memo, &ativo, &local, &rotulo})
    w->hide();
  data.setGeometry(10, 10, 120, 24);
  nome.setGeometry(10, 40, 120, 24);
  QPushButton abre(QStringLiteral("&Abre"), &window), cancela(QStringLiteral("Cancelar"), &window);
  abre.setGeometry(10, 80, 100, 28);
  cancela.setGeometry(130, 80, 100, 28);
  abre.show();
  cancela.show();
  RegraDoEsc::sai(&cancela);
  int aberturas = 0, cancelamentos = 0;
  QObject::connect(&abre, &QPushButton::clicked, [&aberturas] { ++aberturas; });
  QObject::connect(&cancela, &QPushButton::clicked, [this, &cancelamentos] {
    ++cancelamentos;
    ds.Cancel();
  });
  QStringList recusados;
  QObject::connect(&binder, &DataBinder::valueRefused,
                   [&recusados](const QString &campo, const QString &) { recusados << campo; });
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  ev::Espera(50);
  const struct {
    const char *como;
    std::function<void()> age;
  } acoes[] = {
      {"clique no botao", [&abre] { ev::Clica(&abre); }},
      {"mnemonico do botao", [] { ev::Tecla(Qt::Key_A, Qt::AltModifier); }},
      {"clique em outro campo", [this] { ev::Clica(&nome); }},
  };
  for (const auto &c : acoes) {
    SCOPED_TRACE(c.como);
    recusados.clear();
    digitaData(QStringLiteral("31022020"));
    ASSERT_TRUE(data.hasFocus());
    c.age();
    ev::Espera(300);
    EXPECT_EQ(aberturas, 0);
    EXPECT_EQ(recusados, QStringList{QStringLiteral("DT_INTERV_INICIO")});
    EXPECT_TRUE(data.hasFocus());
    EXPECT_EQ(data.displayText(), QStringLiteral("31/02/2020"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->AsString(), antes);
    ds.Cancel();
  }

  // Cancelar drops the text without a word.
  recusados.clear();
  digitaData(QStringLiteral("31022020"));
  ev::Clica(&cancela);
  ev::Espera(300);
  EXPECT_EQ(cancelamentos, 1);
  EXPECT_EQ(recusados, QStringList());
  EXPECT_FALSE(binder.holdsTyped(&data));

  // A date that exists is written and the click goes on.
  digitaData(QStringLiteral("28022020"));
  ev::Clica(&abre);
  ev::Espera(300);
  EXPECT_EQ(aberturas, 1);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DT_INTERV_INICIO"))->AsString(), QStringLiteral("28/02/2020"));
  EXPECT_EQ(recusados, QStringList());
}

} // namespace
