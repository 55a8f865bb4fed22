#pragma once
// The program's message boxes shown for real (Qt's boxes of the Dialogs
// service, and the forms' own modal dialogs) and answered as a person answers
// them: a key or a click on the box in front, in the order scripted. File
// choices and input boxes still come from the ScriptedDialogs script.
#include "platform/ui/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

class CaixasReais : public ScriptedDialogs {
 public:
  CaixasReais() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Olha(); });
    timer_.start();
  }

  // The next box whose caption or text holds `espera`: Esc pressed on it,
  // and its release, when `solta` is false, never delivered.
  CaixasReais &esc(const QString &espera, bool solta = false) {
    gestos_.append({espera, QString(), solta});
    return *this;
  }
  // The next box whose caption or text holds `espera`: a click on its button
  // captioned `botao` ("&" left out).
  CaixasReais &clica(const QString &espera, const QString &botao) {
    gestos_.append({espera, botao, false});
    return *this;
  }
  int pendentes() const { return int(gestos_.size()); }

  // Every real box shown, "caption: text", in order; those the script did
  // not foresee (answered "Não", else closed) apart. A box with OK alone is
  // answered with OK when the script has nothing for it.
  QStringList vistas;
  QStringList inesperadas;

  int MessageBox(const QString &text, const QString &caption, int buttons, MsgIcon icon, int defaultButton = 0,
                 QWidget *owner = nullptr) override {
    Dialogs::setInstance(nullptr);
    const int r = Dialogs::instance().MessageBox(text, caption, buttons, icon, defaultButton, owner);
    Dialogs::setInstance(this);
    return r;
  }

 private:
  struct Gesto {
    QString espera;
    QString botao; // empty: Esc
    bool solta;
  };

  static QAbstractButton *Botao(QDialog *caixa, const QString &texto) {
    for (QAbstractButton *b : caixa->findChildren<QAbstractButton *>())
      if (b->isVisible() && b->text().remove(u'&') == texto)
        return b;
    return nullptr;
  }

  void Olha() {
    auto *caixa = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!caixa || !caixa->isVisible())
      return;
    const auto *mensagem = qobject_cast<QMessageBox *>(caixa);
    const QString texto = caixa->windowTitle() + QStringLiteral(": ") + (mensagem ? mensagem->text() : QString());
    vistas << texto;
    QPointer<QDialog> viva(caixa);
    if (!gestos_.isEmpty() && texto.contains(gestos_.first().espera)) {
      const Gesto g = gestos_.takeFirst();
      if (g.botao.isEmpty()) {
        QWidget *alvo = caixa->focusWidget() ? caixa->focusWidget() : caixa;
        QTest::keyPress(alvo, Qt::Key_Escape);
        if (g.solta && viva)
          QTest::keyRelease(viva->focusWidget() ? viva->focusWidget() : viva.data(), Qt::Key_Escape);
      } else if (QAbstractButton *b = Botao(caixa, g.botao)) {
        QTest::mouseClick(b, Qt::LeftButton);
      } else {
        inesperadas << texto + QStringLiteral(" (sem o botão ") + g.botao + u')';
      }
    } else if (QAbstractButton *ok = Botao(caixa, QStringLiteral("OK"));
               ok && mensagem && mensagem->buttons().size() == 1) {
      QTest::mouseClick(ok, Qt::LeftButton);
    } else {
      inesperadas << texto;
      if (QAbstractButton *nao = Botao(caixa, QStringLiteral("Não")))
        QTest::mouseClick(nao, Qt::LeftButton);
    }
    // A box the answer left open is closed, so that no test waits on it.
    if (viva && viva->isVisible())
      viva->reject();
  }

  QList<Gesto> gestos_;
  QTimer timer_;
};
