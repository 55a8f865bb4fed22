// Qt's own windows speak the program's language once its catalogue is in.
#include "platform/ui/Dialogs.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

TEST(QtTranslations, SaveDialogReadsSalvarAndCancelar) {
  std::unique_ptr<QTranslator> traducao(installQtTranslations(qApp));
  ASSERT_NE(traducao, nullptr) << "qt6-translations-l10n not installed";
  QStringList botoes, rotulos;
  // The program's own save dialog, read while it is up and then cancelled.
  QTimer::singleShot(0, [&] {
    auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    for (QPushButton *b : dlg->findChild<QDialogButtonBox *>()->findChildren<QPushButton *>())
      botoes << b->text().remove(u'&');
    for (QLabel *l : dlg->findChildren<QLabel *>())
      rotulos << l->text().remove(u'&');
    dlg->reject();
  });
  Dialogs::instance().SaveFileName(QStringLiteral("Exportação de dados"), QDir::tempPath(),
                                   QStringLiteral("Arquivos CSV (*.csv)"), QStringLiteral("x.csv"));
  botoes.sort();
  EXPECT_EQ(botoes, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Salvar")}));
  EXPECT_FALSE(rotulos.contains(QStringLiteral("File name:"))) << rotulos.join(u'|').toStdString();
  EXPECT_FALSE(rotulos.contains(QStringLiteral("Look in:"))) << rotulos.join(u'|').toStdString();
}
