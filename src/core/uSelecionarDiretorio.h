#pragma once
// A folder chosen from the drives and the folder tree, with the means to
// create a new folder where the list stands.
#include <QDialog>
#include <QListWidget>

class QComboBox;
class QMenu;
class QPushButton;

// The folder list: the path from the root down to the current folder, then
// its subfolders; a double click enters a folder.
class TDirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TDirectoryListBox(QWidget *parent = nullptr);
  QString Directory() const { return directory_; }
  void setDirectory(const QString &pasta);
  void Update(); // reread the current folder

 signals:
  void directoryChanged(const QString &pasta);

 private:
  QString directory_;
};

class TfSelecionarDiretorio : public QDialog {
  Q_OBJECT
 public:
  explicit TfSelecionarDiretorio(QWidget *parent = nullptr);
  ~TfSelecionarDiretorio() override;

  QComboBox *DriveComboBox1;
  TDirectoryListBox *DirectoryListBox1;
  QMenu *PopupMenu1;
  QAction *CriarPasta1;
  QPushButton *btOK;
  QPushButton *btCancelar;

  // "Criar uma pasta neste diretório".
  void CriarPasta1Click();

 private:
  void AtualizaUnidades();
};

extern TfSelecionarDiretorio *fSelecionarDiretorio;
