/*
 * Sets the program's language to Brazilian Portuguese and takes the one-instance guard, reporting
 * a second start on the error output and optionally in a box.
 */
#include "core/uInicio.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/SingleInstance.h"

#include <QLocale>
#include <cstdio>

void DefineIdiomaDaAplicacao(QCoreApplication *app) {
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  installQtTranslations(app);
}

bool AssumeInstanciaUnica(SingleInstance &instancia, bool naTela) {
  if (instancia.start())
    return true;
  const QString texto = QStringLiteral("O VOKe já está em execução para este usuário nesta tela!\n\n"
                                       "Utilize a janela já aberta.");
  // The double line break becomes a space, so the error output gets the message on a single line.
  std::fprintf(stderr, "%s\n",
               QString(texto).replace(QStringLiteral("\n\n"), QStringLiteral(" ")).toUtf8().constData());
  if (naTela)
    Dialogs::instance().MessageBox(texto, Dialogs::applicationTitle(), mbOK, MsgIcon::Warning, mbOK);
  return false;
}
