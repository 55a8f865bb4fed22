#include "core/uSelecionarDiretorio.h"

#include "core/uControles.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfSelecionarDiretorio *fSelecionarDiretorio = nullptr;

namespace {
constexpr int kPapelCaminho = Qt::UserRole + 1;
}

TDirectoryListBox::TDirectoryListBox(QWidget *parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem *item) { setDirectory(item->data(kPapelCaminho).toString()); });
  setDirectory(QDir::currentPath());
}

void TDirectoryListBox::setDirectory(const QString &pasta) {
  QFileInfo info(pasta);
  if (!info.isDir())
    return;
  const QString nova = QDir::cleanPath(info.absoluteFilePath());
  const bool mudou = nova != directory_;
  directory_ = nova;
  Update();
  if (mudou)
    emit directoryChanged(directory_);
}

void TDirectoryListBox::Update() {
  clear();
  const QIcon aberta = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon fechada = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // The path from the root, indented one step per level.
  QStringList caminho;
  for (QDir d(directory_);;) {
    caminho.prepend(d.absolutePath());
    if (!d.cdUp())
      break;
  }
  int nivel = 0;
  QListWidgetItem *atual = nullptr;
  for (const QString &p : caminho) {
    const QString nome = QDir(p).isRoot() ? QDir::toNativeSeparators(p) : QFileInfo(p).fileName();
    auto *item = new QListWidgetItem(aberta, QString(nivel * 2, u' ') + nome, this);
    item->setData(kPapelCaminho, p);
    atual = item;
    ++nivel;
  }
  const QFileInfoList filhas =
      QDir(directory_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo &f : filhas) {
    auto *item = new QListWidgetItem(fechada, QString(nivel * 2, u' ') + f.fileName(), this);
    item->setData(kPapelCaminho, f.absoluteFilePath());
  }
  if (atual)
    setCurrentItem(atual);
}

TfSelecionarDiretorio::TfSelecionarDiretorio(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fSelecionarDiretorio"));
  setWindowTitle(QStringLiteral("Formulário para seleção de diretório"));
  setFixedSize(700, 500);
  auto *layout = new QVBoxLayout(this);
  DriveComboBox1 = new QComboBox(this);
  DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
  layout->addWidget(DriveComboBox1);
  DirectoryListBox1 = new TDirectoryListBox(this);
  DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
  layout->addWidget(DirectoryListBox1, 1);
  AdicionaBotoesConfirmacao(layout, this, btOK, QStringLiteral("btOK"), QStringLiteral("OK"), true, true, btCancelar,
                            QStringLiteral("Cancelar"));

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  CriarPasta1 = PopupMenu1->addAction(QStringLiteral("Criar uma pasta neste diretório"));
  CriarPasta1->setObjectName(QStringLiteral("CriarPasta1"));
  DirectoryListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DirectoryListBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &p) { PopupMenu1->popup(DirectoryListBox1->viewport()->mapToGlobal(p)); });
  connect(CriarPasta1, &QAction::triggered, this, &TfSelecionarDiretorio::CriarPasta1Click);

  AtualizaUnidades();
  connect(DriveComboBox1, &QComboBox::activated, this,
          [this](int i) { DirectoryListBox1->setDirectory(DriveComboBox1->itemData(i).toString()); });
  connect(DirectoryListBox1, &TDirectoryListBox::directoryChanged, this, [this](const QString &pasta) {
    for (int i = 0; i < DriveComboBox1->count(); ++i)
      if (pasta.startsWith(DriveComboBox1->itemData(i).toString()))
        DriveComboBox1->setCurrentIndex(i);
  });
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TfSelecionarDiretorio::~TfSelecionarDiretorio() {
  if (fSelecionarDiretorio == this)
    fSelecionarDiretorio = nullptr;
}

void TfSelecionarDiretorio::AtualizaUnidades() {
  DriveComboBox1->clear();
  for (const QFileInfo &d : QDir::drives())
    DriveComboBox1->addItem(QDir::toNativeSeparators(d.absolutePath()), d.absolutePath());
}

void TfSelecionarDiretorio::CriarPasta1Click() {
  QString nome;
  if (!Dialogs::instance().InputQuery(QStringLiteral("Criar nova pasta"),
                                      QStringLiteral("Informe o nome da pasta a ser criada"), nome) ||
      nome.trimmed().isEmpty())
    return;
  const QString caminho = QDir(DirectoryListBox1->Directory()).filePath(nome.trimmed());
  if (!QFileInfo(caminho).isDir() && !QDir().mkpath(caminho)) {
    Dialogs::instance().ShowMessage(QStringLiteral("Não foi possível criar a pasta:\n\n") +
                                    QDir::toNativeSeparators(caminho));
    return;
  }
  DirectoryListBox1->Update();
}
