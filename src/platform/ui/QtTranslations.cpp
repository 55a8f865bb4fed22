#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator *installQtTranslations(QCoreApplication *app) {
  const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto *traducao = new QTranslator(app);
  for (const char *nome : {"qtbase_pt_BR", "qtbase_pt"}) {
    if (traducao->load(QString::fromLatin1(nome), pasta) && QCoreApplication::installTranslator(traducao))
      return traducao;
  }
  delete traducao;
  return nullptr;
}
