#include "core/uDefineInterventora.h"

#include "core/uControles.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalForm.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

TfDefineInterventora *fDefineInterventora = nullptr;

TfDefineInterventora::TfDefineInterventora(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fDefineInterventora"));
  setWindowTitle(QStringLiteral("Definição da empresa interventora"));
  // A fixed dialog, as its siblings: a window manager draws no resize handle
  // under its status line.
  setFixedSize(650, 300);
  auto *layout = new QVBoxLayout(this);
  DBGrid1 = CriaGradeDeSelecao(this, QStringLiteral("DBGrid1"));
  layout->addWidget(DBGrid1, 1);
  // OK is the default button: Enter in the grid takes the row it shows chosen.
  AdicionaBotoesConfirmacao(layout, this, btOK, QStringLiteral("btOK"), QStringLiteral("OK"), true, false, btCancelar,
                            QStringLiteral("Cancelar"));
  stMensagens = AdicionaLinhaDeMensagens(
      layout, this, QStringLiteral("Selecione a linha desejada e clique OK para confirmar a empresa interventora  "));

  dsEmpresas = new DataSetModel(nullptr, this);
  dsEmpresas->setObjectName(QStringLiteral("DsTempo"));
  dsEmpresas->setReadOnly(true);
  DBGrid1->setModel(dsEmpresas);
  dsEmpresas->attachView(DBGrid1);

  connect(btOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

TfDefineInterventora::~TfDefineInterventora() {
  if (fDefineInterventora == this)
    fDefineInterventora = nullptr;
}

void TfDefineInterventora::setDataSet(ClientDataSet *ds) { dsEmpresas->setDataSet(ds); }

void TfDefineInterventora::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfDefineInterventora::FormShow() {
  // Centred on the desktop rather than on the login window.
  CentraJanela(this);
  if (ClientDataSet *ds = dsEmpresas->dataSet(); ds && ds->Active()) {
    for (const char *nome : {"SN_ACESSO", "CD_TCR"})
      if (Field *f = ds->FindField(QString::fromLatin1(nome)))
        f->Visible = false;
    dsEmpresas->refreshColumns();
    DBGrid1->resizeColumnsToContents();
    ds->First();
  }
  btOK->setEnabled(false);
  // The grid is entered at once: its first row, which it shows chosen, is
  // what OK takes, and the arrows and Enter work without the mouse.
  DBGrid1->setFocus();
  EntraNaGrade();
}

void TfDefineInterventora::EntraNaGrade() {
  btOK->setEnabled(true);
  // The grid stands on the row OK takes, shown chosen, however the window
  // came back (a showing after an Esc, its activation).
  ClientDataSet *ds = dsEmpresas->dataSet();
  if (!ds || !ds->Active() || ds->IsEmpty())
    return;
  const int linha = ds->RecNo() - 1;
  if (DBGrid1->currentIndex().row() != linha)
    DBGrid1->setCurrentIndex(dsEmpresas->index(linha, 0));
  if (!DBGrid1->selectionModel()->isRowSelected(linha, QModelIndex()))
    DBGrid1->selectRow(linha);
}

bool TfDefineInterventora::eventFilter(QObject *watched, QEvent *event) {
  if (watched == DBGrid1 && event->type() == QEvent::FocusIn)
    EntraNaGrade();
  return QDialog::eventFilter(watched, event);
}

void TfDefineInterventora::done(int r) {
  if (r == QDialog::Accepted) {
    ClientDataSet *ds = dsEmpresas->dataSet();
    const Field *nome = ds && ds->Active() ? ds->FindField(QStringLiteral("NM_EMPRESA_INTERVENTORA")) : nullptr;
    const QString empresa = nome ? nome->AsString() : QString();
    if (Dialogs::instance().MessageBox(
            QStringLiteral("Ocorrência de mais de uma empresa para este técnico:\n\nConfirma ") + empresa + u'\n' +
                QStringLiteral("para esta sessão de registro de intervenção técnica?"),
            QStringLiteral("Seleção de empresa interventora"), mbYes | mbNo, MsgIcon::Question, mbYes, this) != mrYes)
      return;
  }
  QDialog::done(r);
}
