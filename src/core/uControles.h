#pragma once
// Two small controls the forms of the core use the way the program thinks of
// them: a radio group with an item index (-1: nothing chosen) and an edit
// that carries its own label above it; and the pieces the small dialogs share.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QStringList>

class QBoxLayout;
class QButtonGroup;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolBar;
class QToolButton;
class StatusLine;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString &name, const QString &caption, const QStringList &items, QWidget *parent = nullptr,
              int columns = 1);

  int ItemIndex() const;
  void setItemIndex(int index); // -1 or out of range: nothing chosen
  QStringList Items() const { return items_; }
  // New items in place of the old ones; nothing chosen afterwards.
  void setItems(const QStringList &items);
  QString ItemText(int index) const { return index >= 0 && index < items_.size() ? items_[index] : QString(); }
  QRadioButton *Button(int index) const { return buttons_.value(index); }

 signals:
  void itemIndexChanged(int index);

 private:
  QStringList items_;
  QList<QRadioButton *> buttons_;
  QButtonGroup *group_;
  int columns_;
};

class TLabeledEdit : public QLineEdit {
  Q_OBJECT
 public:
  // The label is a sibling placed above the edit; it follows the edit's
  // position and visibility.
  TLabeledEdit(const QString &name, const QString &label, QWidget *parent);
  QLabel *EditLabel() const { return label_; }
  void setVisible(bool visible) override;

 protected:
  void moveEvent(QMoveEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  void posicionaRotulo();
  QLabel *label_;
};

// The read-only grid of the small selection dialogs: whole rows, one at a
// time, last column stretched; dono filters its keys.
QTableView *CriaGradeDeSelecao(QWidget *dono, const QString &nome);

// The confirm/cancel row of the small dialogs, added to layout. The row sits
// on the right unless alinhaADireita is false, when it sits on the left; Esc
// presses the cancel button.
void AdicionaBotoesConfirmacao(QBoxLayout *layout, QWidget *dono, QPushButton *&btConfirma, const QString &nomeConfirma,
                               const QString &textoConfirma, bool confirmaPadrao, bool confirmaHabilitado,
                               QPushButton *&btCancelar, const QString &textoCancelar, bool alinhaADireita = true);

// The centred "stMensagens" line at the foot of a dialog, added to layout.
StatusLine *AdicionaLinhaDeMensagens(QBoxLayout *layout, QWidget *dono, const QString &texto);

// The "stAmbiente" banner naming the environment the window works on: bold
// text of the given size, centred on yellow, added to layout.
QLabel *AdicionaFaixaDoAmbiente(QBoxLayout *layout, QWidget *dono, int pontos);

// A text-only button added to a tool bar under its component name. Inside a
// tool bar the widget's action decides whether it shows: use
// MostraBotaoDaBarra to show or hide it.
QToolButton *AdicionaBotaoDaBarra(QToolBar *barra, const QString &nome, const QString &texto);
void MostraBotaoDaBarra(QToolButton *botao, bool visivel);
