// Status-line messages, the rescale of a form to the screen and key state.
#include "uFunString.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>

namespace {
const char *const kSeguraCursor = "vokeMostraMensagemCursor";
}

void MostraMensagem(QLabel *linhaDeStatus, const QString &texto) {
  if (auto *linha = qobject_cast<StatusLine *>(linhaDeStatus)) {
    linha->showMessage(texto);
    return;
  }
  // A plain label keeps the hourglass the same way, one per label.
  if (linhaDeStatus) {
    linhaDeStatus->setText(texto);
    const bool segura = linhaDeStatus->property(kSeguraCursor).toBool();
    if (!texto.isEmpty() && !segura) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      linhaDeStatus->setProperty(kSeguraCursor, true);
    } else if (texto.isEmpty() && segura) {
      QApplication::restoreOverrideCursor();
      linhaDeStatus->setProperty(kSeguraCursor, false);
    }
    linhaDeStatus->repaint();
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void AjustaFormularioResolucao(QWidget *formulario) {
  if (formulario)
    rescaleWidgets(formulario, screenHeight());
}

bool TeclaPressionada(int tecla) {
  KeyState::install();
  // The keyboard is looked at now: keys typed since the last look reach the
  // key state (the job's window refuses them, as it refuses every other
  // thing the user does there while its job runs). A few times a second.
  static QElapsedTimer ultimaOlhada;
  if (!ultimaOlhada.isValid() || ultimaOlhada.elapsed() >= 50) {
    ultimaOlhada.start();
    QCoreApplication::processEvents();
  }
  // Codes below 256 are the virtual-key codes the routine has always taken.
  if (tecla > 0 && tecla < 0x100) {
    const int qt = KeyState::qtKeyForVirtualKey(tecla);
    if (qt != 0)
      tecla = qt;
  }
  return KeyState::isKeyDown(tecla);
}

bool ConfirmaCancelamento(const QString &titulo, QWidget *dono) {
  // The job's hourglass gives way to the arrow while the user answers.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  struct Cursor {
    ~Cursor() { QApplication::restoreOverrideCursor(); }
  } cursor;
  const bool sim = Dialogs::instance().MessageBox(QStringLiteral("Confirma cancelamento?"), titulo, mbYes | mbNo,
                                                  MsgIcon::Warning, mbNo, dono) == mrYes;
  KeyState::setKeyDown(Qt::Key_Escape, false);
  return sim;
}

bool CancelamentoPedido(const QString &titulo, QWidget *dono) {
  // Held now, or touched since the last look while a step kept the window
  // from seeing the key (a press older than a few seconds is not this job's).
  const bool segura = TeclaPressionada(Qt::Key_Escape);
  const bool tocada = KeyState::takePress(Qt::Key_Escape, 5000);
  return (segura || tocada) && ConfirmaCancelamento(titulo, dono);
}

bool AbreArquivoSalvo(const QString &arquivo) {
  if (Shell::instance().open(arquivo))
    return true;
  Dialogs::instance().ShowMessage(QStringLiteral("Não foi possível abrir o arquivo ") +
                                  QDir::toNativeSeparators(arquivo) +
                                  QStringLiteral("\n\nNenhum programa foi encontrado para abri-lo."));
  return false;
}
