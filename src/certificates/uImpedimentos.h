#pragma once
// Before a technician drives out to seal a new ECF: would the initial sealing
// be accepted? Taxpayer, equipment and accessories are checked in three
// steps; nothing is written to the server.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QPushButton;
class StatusLine;
class TLabeledEdit;

class TfImpedimentos : public QDialog {
  Q_OBJECT
 public:
  explicit TfImpedimentos(QWidget *parent = nullptr);

  TLabeledEdit *labIE, *labECF;
  QPushButton *btConfirmaIE, *btConfirmaEquipamento, *btBuscaMD5, *btConcluir, *btLimpar, *btCancelar;
  QGroupBox *GroupBoxEquipamento, *GroupBox1, *GroupBoxAcessorios;
  QComboBox *ComboAtoRegistro_ECF, *ComboTipoAcessorio, *Combo_MD5, *Combo_UAP;
  TLabeledEdit *labMarca, *labModelo, *labVersaoSB, *labMFD, *labProtecaoSB, *labProtecaoMFD, *labLacres, *labStatus;
  StatusLine *stMensagens;

  void FormShow();
  void btConfirmaIEClick();
  void btConfirmaEquipamentoClick();
  void DefineAcessorios();
  void PreencheEspecificacoesECF();
  void ComboTipoAcessorioChange();
  void btBuscaMD5Click();
  void AplicaRegras();
  // The final review of "Concluir"; false: the form stays open.
  bool FormCloseQuery();
  void btLimparClick();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QList<QWidget *> Entradas() const;
  void Grava();
  QString EtapaDoEquipamento();
  QString cnpj_;
  QStringList resumo_;
};

extern TfImpedimentos *fImpedimentos;
