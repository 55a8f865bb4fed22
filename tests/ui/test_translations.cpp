// Qt's own windows speak the program's language once its catalogue is in.
#include "platform/ui/Dialogs.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMap>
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

// The file list's sizes, dates and folder type in the program's language,
// whatever the system's: what the program's open dialog shows of what it lists.
TEST(QtTranslations, FileDialogListsSizesDatesAndFoldersInBrazilianPortuguese) {
  std::unique_ptr<QTranslator> traducao(installQtTranslations(qApp));
  QTemporaryDir pasta;
  {
    QFile f(pasta.filePath(QStringLiteral("amostra.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2560, 'x'));
    f.flush();
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7)), QFileDevice::FileModificationTime));
  }
  ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("notas")));
  // Size, type and date of each name, as the list shows them.
  QMap<QString, QStringList> colunas;
  QTimer::singleShot(0, [&] {
    auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto *lista = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(lista, nullptr);
    // The folder is read on Qt's own thread.
    for (int i = 0; i < 100 && colunas.size() < 2; ++i) {
      QThread::msleep(50);
      QCoreApplication::processEvents();
      const QModelIndex raiz = lista->rootIndex();
      for (int r = 0; r < lista->model()->rowCount(raiz); ++r) {
        const QModelIndex linha = lista->model()->index(r, 0, raiz);
        QStringList &valores = colunas[linha.data().toString()];
        valores.clear();
        for (int c = 1; c < 4; ++c)
          valores << linha.siblingAtColumn(c).data().toString();
      }
    }
    dlg->reject();
  });
  Dialogs::instance().OpenFileName(QStringLiteral("Arquivo"), pasta.path(), QStringLiteral("Todos (*.*)"));
  ASSERT_EQ(colunas.value(QStringLiteral("amostra.txt")).size(), 3);
  EXPECT_EQ(colunas[QStringLiteral("amostra.txt")][0], QStringLiteral("2,50 KiB"));
  EXPECT_EQ(colunas[QStringLiteral("amostra.txt")][2], QStringLiteral("05/03/2024 09:07"));
  ASSERT_EQ(colunas.value(QStringLiteral("notas")).size(), 3);
  EXPECT_EQ(colunas[QStringLiteral("notas")][1], QStringLiteral("Pasta"));
}
