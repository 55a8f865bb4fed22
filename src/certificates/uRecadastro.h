#pragma once
// An ECF whose use authorization still reads "NÃO RECADASTRADO": the
// technician checks its act, software-basic version, serial and accessory;
// saving rewrites that authorization as "PENDENTE" and records the accessory
// in its history.
#include <QDialog>

class QComboBox;
class RecordCopy;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class StatusLine;

class TfRecadastro : public QDialog {
  Q_OBJECT
 public:
  explicit TfRecadastro(QWidget *parent = nullptr);

  QComboBox *ComboAtoRegistro, *ComboTipoAcessorio, *ComboMD5, *ComboUAP;
  QLineEdit *EDIT_NR_SERIE_EQUIPAMENTO, *EDIT_NM_FABRICAO_UAP, *EDIT_TCR_INTERVENTORA, *EDIT_NM_VOK;
  QLineEdit *NR_ANO_AUTORIZACAO, *NR_PROCESSAMENTO, *DT_AUTORIZACAO, *DS_RECADASTRAMENTO;
  QLabel *labTipoEquipamento;
  QPushButton *btBuscaMD5, *btGravar, *btCancelar;
  QTextEdit *Memo1;
  StatusLine *stMensagens;

  void FormShow();
  void AplicaEventos();
  void ComboAtoRegistroChange();
  void ComboTipoAcessorioClick();
  void AvisoComboMD5();
  void btBuscaMD5Click();
  // Checks, confirmation and save of a "Gravar"; false: the dialog stays open.
  bool FormCloseQuery();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QString Problema(QString &atoUAP);
  bool Grava(const QString &atoUAP);
  void Habilita(QWidget *w, bool habilitado);
  bool AcessoriosAplicam() const;

  QString motivo_, ato_, tipoEquipamento_;
  // What the dialog writes into the certificate (the developer's TCR of an
  // MD5 search), kept apart until the authorization is saved: a cancel
  // leaves the certificate as it was.
  RecordCopy *certificado_;
};

extern TfRecadastro *fRecadastro;
