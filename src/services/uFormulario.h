#pragma once
// The record viewer of the validator: one line of the file cut into the
// fields of its record type, the fields with findings marked.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>

class QLabel;
class QPushButton;
class QTabWidget;
class StatusLine;
class TfValidador;

class TfFormulario : public QDialog {
  Q_OBJECT
 public:
  explicit TfFormulario(TfValidador *validador);

  QTabWidget *PageControl1;
  QHash<QString, QWidget *> Paginas;  // by record type
  QHash<QString, QWidget *> Controles; // by field name ("S2009020")
  QLabel *lbPropriedades;
  QLabel *lbErros;
  StatusLine *stMensagens;
  QPushButton *btTelaAnterior;
  // The fields of the record type shown: name, and " - " + finding once one is met.
  QList<QPair<QString, QString>> Campos;

  void MostraLinha();
  void MostraErro(const QString &nome);

 protected:
  void showEvent(QShowEvent *e) override;
  void done(int r) override;
  bool eventFilter(QObject *o, QEvent *e) override;

 private:
  TfValidador *validador_;
};
