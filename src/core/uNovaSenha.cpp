#include "core/uNovaSenha.h"

#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLogin.h"
#include "core/uLoginSenha.h"
#include "core/uLoginState.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FiltroDaJanelaAtiva.h"
#include "platform/ui/RegraDoEsc.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <cmath>

TfNovaSenha *fNovaSenha = nullptr;

namespace {
const QString kProduto = QStringLiteral("VOKe");

void Realca(QWidget *w, bool amarelo) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, amarelo ? QColor(255, 255, 0) : QApplication::palette().color(QPalette::Base));
  w->setPalette(p);
}
} // namespace

TfNovaSenha::TfNovaSenha(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fNovaSenha"));
  setWindowTitle(kProduto + QStringLiteral(" - Alteração de Senha"));
  setFixedSize(550, 300);

  stVencimento = new QLabel(QStringLiteral("..."), this);
  stVencimento->setObjectName(QStringLiteral("stVencimento"));
  stVencimento->setGeometry(0, 8, 550, 22);
  stVencimento->setAlignment(Qt::AlignCenter);
  QFont negrito = stVencimento->font();
  negrito.setBold(true);
  stVencimento->setFont(negrito);

  labSenhaAtual = new TLabeledEdit(QStringLiteral("labSenhaAtual"), QStringLiteral("Senha atual"), this);
  labSenhaAtual->setGeometry(145, 70, 260, 26);
  labNovaSenha = new TLabeledEdit(QStringLiteral("labNovaSenha"), QStringLiteral("Nova Senha"), this);
  labNovaSenha->setGeometry(145, 70, 260, 26);
  labConfirmacao = new TLabeledEdit(QStringLiteral("labConfirmacao"), QStringLiteral("Confirmação"), this);
  labConfirmacao->setGeometry(145, 130, 260, 26);
  for (TLabeledEdit *e : {labSenhaAtual, labNovaSenha, labConfirmacao}) {
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(12);
    e->installEventFilter(this);
  }
  labNovaSenha->setVisible(false);
  labConfirmacao->setVisible(false);

  labCapsLock = new QLabel(this);
  labCapsLock->setObjectName(QStringLiteral("labCapsLock"));
  labCapsLock->setGeometry(145, 170, 260, 20);
  labCapsLock->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

  btOK = new QPushButton(QStringLiteral("O&K"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setGeometry(160, 205, 110, 30);
  btOK->setDefault(true);
  btCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setGeometry(280, 205, 110, 30);
  btCancelar->setAutoDefault(false);
  RegraDoEsc::respondeAoEsc(btCancelar);

  stMensagem = new StatusLine(this);
  stMensagem->setObjectName(QStringLiteral("stMensagem"));
  stMensagem->setGeometry(0, 270, 550, 30);
  stMensagem->setAlignment(Qt::AlignCenter);
  stMensagem->setText(QStringLiteral("Informe senha atual"));

  // Each of the three fields asks for the password while it has the focus;
  // leaving it for a control without a hint takes the request away, never a
  // message the window gave meanwhile ("<Senha atual> inválida!").
  stMensagem->setHints([this](const QWidget *w) {
    return w == labSenhaAtual || w == labNovaSenha || w == labConfirmacao ? QStringLiteral("Informe senha atual")
                                                                          : QString();
  });

  connect(btOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  // Caps Lock is shown as it is after every key while the window is in use.
  vigiaDoCapsLock_ = new FiltroDaJanelaAtiva(this, [this](QObject *, QEvent *e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::FocusIn)
      AtualizaCapsLock();
  });
}

TfNovaSenha::~TfNovaSenha() {
  delete vigiaDoCapsLock_;
  if (fNovaSenha == this)
    fNovaSenha = nullptr;
}

QString TfNovaSenha::SenhaAtual() { return fLogin ? fLogin->labSenha->text() : QString(); }

void TfNovaSenha::DefineSenhaAtual(const QString &senha) {
  if (fLogin)
    fLogin->labSenha->setText(senha);
}

void TfNovaSenha::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!e->spontaneous())
    FormShow();
}

void TfNovaSenha::FormShow() {
  labSenhaAtual->setVisible(true);
  labSenhaAtual->clear();
  labNovaSenha->clear();
  labConfirmacao->clear();
  labNovaSenha->setVisible(false);
  labConfirmacao->setVisible(false);
  labSenhaAtual->setFocus();
  stMensagem->setText(QStringLiteral("Informe Senha atual"));

  const QDateTime validade = UsuarioLogado.ValidadeSenha;
  const double diferenca = (validade.isValid() && DataHoraServidor.isValid())
                               ? double(DataHoraServidor.msecsTo(validade)) / 86400000.0
                               : 0.0;
  const qint64 dias = qint64(std::trunc(diferenca));
  const QString vencimento = validade.toString(QStringLiteral("dd/MM/yyyy"));
  if (dias < 0) {
    stVencimento->setStyleSheet(QStringLiteral("color: red;"));
    stVencimento->setText(QStringLiteral("Senha vencida há ") + QString::number(-dias) + QStringLiteral(" dias em ") +
                          vencimento);
  } else {
    stVencimento->setStyleSheet(QStringLiteral("color: black;"));
    stVencimento->setText(QStringLiteral("Vencimento: ") + vencimento + QStringLiteral(" - restam ") +
                          QString::number(dias) + QStringLiteral(" dias"));
  }
  AtualizaCapsLock();
}

void TfNovaSenha::AtualizaCapsLock() {
  if (CapsLockAtivado()) {
    labCapsLock->setText(QStringLiteral("Função <Caps Lock> ativada"));
  } else {
    labCapsLock->clear();
  }
}

bool TfNovaSenha::eventFilter(QObject *watched, QEvent *event) {
  // The field with the focus is yellow.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
    if (auto *e = qobject_cast<TLabeledEdit *>(watched))
      Realca(e, event->type() == QEvent::FocusIn);
  return QDialog::eventFilter(watched, event);
}

void TfNovaSenha::closeEvent(QCloseEvent *e) {
  // The close box is one more attempt to close; it is checked like Cancel.
  if (fechando_ || FormCloseQuery(false)) {
    QDialog::closeEvent(e);
    return;
  }
  e->ignore();
}

void TfNovaSenha::done(int r) {
  fechando_ = true;
  const bool pode = FormCloseQuery(r == QDialog::Accepted);
  if (pode)
    QDialog::done(r);
  fechando_ = false;
}

bool TfNovaSenha::FormCloseQuery(bool comOK) {
  ScopedConnection conexao(fLogin ? &fLogin->spc : nullptr);
  WaitCursor ampulheta;
  QString mensagem;

  const QString atual = SenhaAtual();
  labSenhaAtual->setVisible(labSenhaAtual->text() != atual);
  labNovaSenha->setVisible(labSenhaAtual->isHidden());
  labConfirmacao->setVisible(labSenhaAtual->isHidden());

  if (labNovaSenha->isVisible() && labNovaSenha->text().isEmpty()) {
    labNovaSenha->setFocus();
    stMensagem->setText(QStringLiteral("Informe <Nova Senha>!"));
  } else if (labConfirmacao->isVisible() && labConfirmacao->text().isEmpty()) {
    labConfirmacao->setFocus();
    stMensagem->setText(QStringLiteral("Redigite nova senha para confirmação!"));
  }

  if (comOK) {
    const QString nova = labNovaSenha->text();
    const QString confirmacao = labConfirmacao->text();
    if (labSenhaAtual->isVisible() && EstaEmBranco(labSenhaAtual->text()))
      mensagem = QStringLiteral("<Senha atual> não informada!");
    if (mensagem.isEmpty() && labSenhaAtual->text() != atual)
      mensagem = QStringLiteral("<Senha atual> inválida!");
    if (mensagem.isEmpty())
      mensagem = EstaEmBranco(nova) ? QStringLiteral("Informe <Nova Senha>!") : ValidaFormatoSenha(nova, labNovaSenha);
    if (mensagem.isEmpty())
      mensagem = EstaEmBranco(confirmacao) ? QStringLiteral("Confirme <Nova Senha>!")
                                           : ValidaFormatoSenha(confirmacao, labConfirmacao);
    if (mensagem.isEmpty() && nova != confirmacao)
      mensagem = QStringLiteral("<Nova Senha> não confere com a <Confirmação>!");
    if (mensagem.isEmpty() && nova == atual)
      mensagem = QStringLiteral("<Nova Senha> é igual a sua <Senha Atual>!");

    if (!mensagem.isEmpty()) {
      stMensagem->setText(mensagem);
    } else if (Dialogs::instance().MessageBox(QStringLiteral("Confirma gravação da nova senha?"),
                                              QStringLiteral("Alteração de senha"), mbYes | mbNo, MsgIcon::Question,
                                              mbNo, this) == mrYes) {
      if (!GravaNovaSenha(nova)) {
        mensagem = QStringLiteral("Não foi possível registrar a nova senha!");
        stMensagem->clearMessage();
        Dialogs::instance().ShowMessage(mensagem);
      }
    }
  }

  return mensagem.isEmpty();
}

bool TfNovaSenha::GravaNovaSenha(const QString &novaSenha) {
  if (!fLogin || !dm)
    return false;
  try {
    stMensagem->setText(QStringLiteral("Salvando nova senha..."));
    withConnection(fLogin->spc, [] {
      dm->cdsDataServer->Close();
      dm->cdsDataServer->Open();
    });
    DataHoraServidor = dm->cdsDataServer->FieldByName(QStringLiteral("DATASERVIDOR"))->AsDateTime();
    if (!DataHoraServidor.isValid())
      return false;
    const QString sql = SqlAtualizaSenha(UsuarioLogado.CodigoPerfil, novaSenha, NovaValidadeDaSenha(DataHoraServidor),
                                         fLogin->labIdentificador->text().trimmed(), UsuarioLogado.TCRInterventora);
    if (sql.isEmpty())
      return false;
    LimpaClientDataSet(fLogin->cdsTempo);
    fLogin->cdsTempo->Close();
    fLogin->cdsTempo->CommandText = sql;
    const qint64 linhas = withConnection(fLogin->spc, [] { return fLogin->cdsTempo->Execute(); });
    // The statement carries the enciphered password: it does not stay behind.
    fLogin->cdsTempo->CommandText.clear();
    // No row means the user's row is gone: the change did not happen.
    if (linhas != 1)
      return false;
    stMensagem->setText(QStringLiteral("Senha atualizada com sucesso!"));
    Dialogs::instance().ShowMessage(QStringLiteral("Nova Senha atualizada com sucesso!"));
    DefineSenhaAtual(novaSenha);
    return true;
  } catch (const std::exception &) {
    logDropped("gravação da nova senha"); // the caller tells the user
    fLogin->cdsTempo->CommandText.clear();
    return false;
  }
}
