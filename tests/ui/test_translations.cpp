// Qt's own windows speak the program's language once its catalogue is in.
#include "platform/ui/Dialogs.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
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

// The file list's sizes and dates in the program's language, whatever the
// system's: what the program's open dialog shows of a file it lists.
TEST(QtTranslations, FileDialogListsSizesAndDatesInBrazilianPortuguese) {
  std::unique_ptr<QTranslator> traducao(installQtTranslations(qApp));
  QTemporaryDir pasta;
  {
    QFile f(pasta.filePath(QStringLiteral("amostra.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2560, 'x'));
    f.flush();
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7)), QFileDevice::FileModificationTime));
  }
  QStringList colunas;
  QTimer::singleShot(0, [&] {
    auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto *lista = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(lista, nullptr);
    // The folder is read on Qt's own thread.
    QModelIndex linha;
    for (int i = 0; i < 100 && !linha.isValid(); ++i) {
      QThread::msleep(50);
      QCoreApplication::processEvents();
      const QModelIndex raiz = lista->rootIndex();
      for (int r = 0; r < lista->model()->rowCount(raiz); ++r)
        if (lista->model()->index(r, 0, raiz).data().toString() == QLatin1String("amostra.txt"))
          linha = lista->model()->index(r, 0, raiz);
    }
    for (int c = 1; linha.isValid() && c < 4; ++c)
      colunas << linha.siblingAtColumn(c).data().toString();
    dlg->reject();
  });
  Dialogs::instance().OpenFileName(QStringLiteral("Arquivo"), pasta.path(), QStringLiteral("Todos (*.*)"));
  ASSERT_EQ(colunas.size(), 3);
  EXPECT_EQ(colunas[0], QStringLiteral("2,50 KiB"));
  EXPECT_EQ(colunas[2], QStringLiteral("05/03/2024 09:07"));
}
