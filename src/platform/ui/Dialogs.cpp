#include "Dialogs.h"

#include "ModalForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QTreeView>
#include <QHeaderView>
#include <algorithm>

namespace {

// Qt's file model writes sizes and dates in the system's locale, and its
// catalogue leaves a folder's type in English; the program's file dialogs
// write them in the program's language (QLocale(), Brazilian Portuguese), as
// the rest of their texts.
class ColunasNoIdiomaDoPrograma final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex &index, int role) const override {
    const auto *arquivos = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role == Qt::DisplayRole && arquivos) {
      const QModelIndex origem = mapToSource(index);
      if (index.column() == 1 && !arquivos->isDir(origem))
        return QLocale().formattedDataSize(arquivos->size(origem));
      if (index.column() == 2 && arquivos->isDir(origem))
        return QStringLiteral("Pasta");
      if (index.column() == 3)
        return QLocale().toString(arquivos->lastModified(origem), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// The window the last box gave the keyboard back to.
QPointer<QWidget> g_devolvida;

// Once a box is closed its window gets the keyboard back: the window manager
// gives it to a window of its own choice, or to none for a moment, and a form
// left inactive does not see its activation (which refreshes its lists).
class DevolveAoDono {
 public:
  explicit DevolveAoDono(QWidget *dono) : dono_(dono ? dono->window() : nullptr) {}
  ~DevolveAoDono() {
    if (!dono_ || !dono_->isVisible())
      return;
    g_devolvida = dono_;
    // A modal form above the owner keeps the keyboard.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != dono_)
      return;
    if (!dono_->isActiveWindow())
      dono_->activateWindow();
  }
  DevolveAoDono(const DevolveAoDono &) = delete;
  DevolveAoDono &operator=(const DevolveAoDono &) = delete;

 private:
  QPointer<QWidget> dono_;
};

void FechaListasAbertas();

// The chosen path, empty when cancelled. A native dialog (where the window
// system has one) speaks the system's language by itself.
QStringList EscolheVarios(QFileDialog &d) {
  FechaListasAbertas();
  const DevolveAoDono devolve(d.parentWidget());
  d.setProxyModel(new ColunasNoIdiomaDoPrograma(&d));
  // The detail view's columns as wide as their titles and what they show
  // (Qt's own widths cut "Tamanho" and "Tipo" and the texts under them),
  // again at every folder read.
  auto *vista = d.findChild<QTreeView *>();
  auto *arquivos = d.findChild<QFileSystemModel *>();
  if (vista && arquivos)
    QObject::connect(arquivos, &QFileSystemModel::directoryLoaded, vista, [vista] {
      for (int c = 1; c < vista->header()->count(); ++c)
        vista->resizeColumnToContents(c);
    });
  if (d.exec() != QDialog::Accepted)
    return {};
  return d.selectedFiles();
}

QString Escolhe(QFileDialog &d) { return EscolheVarios(d).value(0); }

// The window a box belongs to: the one named, else the active one, else the
// modal form in front, else the one the box before gave the keyboard back
// to. Right after a box closes the window system has not yet given the focus
// back, and a box without an owner may open behind the form and, once
// closed, leave the keyboard to another window.
QWidget *DonoDaCaixa(QWidget *owner) {
  if (owner)
    return owner;
  if (QWidget *ativa = QApplication::activeWindow())
    return ativa;
  if (QWidget *modal = QApplication::activeModalWidget())
    return modal;
  if (QWidget *foco = QApplication::focusWidget())
    return foco->window();
  if (g_devolvida && g_devolvida->isVisible())
    return g_devolvida;
  return nullptr;
}

// A box waits for the user: while a task holds the hourglass, the arrow
// shows over it until it closes.
class SetaDuranteACaixa {
 public:
  SetaDuranteACaixa() : ativa_(QApplication::overrideCursor() != nullptr) {
    if (ativa_)
      QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~SetaDuranteACaixa() {
    if (ativa_)
      QApplication::restoreOverrideCursor();
  }
  SetaDuranteACaixa(const SetaDuranteACaixa &) = delete;
  SetaDuranteACaixa &operator=(const SetaDuranteACaixa &) = delete;

 private:
  bool ativa_;
};

int LarguraDoTitulo(const QString &titulo) { return Dialogs::captionWidth(titulo); }

// The widest a box grows to keep the program's lines whole: three quarters of
// the screen it shows on.
int LarguraMaximaDaCaixa(const QWidget *caixa) {
  const QScreen *tela = caixa->screen() ? caixa->screen() : QGuiApplication::primaryScreen();
  return tela ? tela->availableGeometry().width() * 3 / 4 : 1024;
}

// A box shown while a list is open (a combo box's, a menu) would leave the
// list holding the pointer and the keyboard behind the box, and the combo box
// unable to open it again: the list closes first, as a click elsewhere does.
void FechaListasAbertas() {
  for (int i = 0; i < 8; ++i) {
    QWidget *lista = QApplication::activePopupWidget();
    if (!lista)
      return;
    auto *caixa = qobject_cast<QComboBox *>(lista->parentWidget());
    if (caixa && caixa->view() && caixa->view()->window() == lista)
      caixa->hidePopup();
    if (QApplication::activePopupWidget() == lista)
      lista->close();
  }
}

// Every box opens centred over its window (over the screen without one) and
// wholly on the screen, at its final size: set before the window system maps
// it, so the window manager neither places it by itself nor leaves a box that
// grew after Qt centred it hanging to the right. The frame is counted once,
// framed yet or not (CentraJanela).
void CentraSobreODono(QWidget *caixa) { CentraJanela(caixa, caixa->parentWidget()); }

// Once the window manager has framed and activated a new box, it is put back
// in its place if it was placed elsewhere (seen at the screen's corner, its
// title bar out of sight).
void ConfereOLugar(QWidget *caixa, const QEvent *e, bool *conferida) {
  if (*conferida || e->type() != QEvent::WindowActivate)
    return;
  *conferida = true;
  CentraSobreODono(caixa);
}

// The message box of the program: its text as written (never read as markup),
// each of its lines whole while the screen has room (Qt would wrap them at 500
// pixels), its title whole, and in front of its form.
class CaixaDeMensagem final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  // Qt sizes the box for its text when it shows and at every layout request;
  // the box widens after it.
  void showEvent(QShowEvent *e) override {
    QMessageBox::showEvent(e);
    Alarga();
    if (!e->spontaneous())
      CentraSobreODono(this);
    activateWindow();
  }
  bool event(QEvent *e) override {
    const bool r = QMessageBox::event(e);
    if (e->type() == QEvent::LayoutRequest && isVisible() && Alarga())
      CentraSobreODono(this);
    ConfereOLugar(this, e, &conferida_);
    return r;
  }

 private:
  bool conferida_ = false;
  // True when the box grew.
  bool Alarga() {
    int largura = std::max(width(), LarguraDoTitulo(windowTitle()));
    if (const auto *rotulo = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
      const QFontMetrics fm(rotulo->font());
      int linha = 0;
      for (const QString &l : rotulo->text().split(u'\n'))
        linha = std::max(linha, fm.horizontalAdvance(l));
      const QMargins m = rotulo->contentsMargins();
      // A pixel either side for the text's own overhang.
      const int linhasInteiras =
          linha + 2 + m.left() + m.right() + std::max(0, rotulo->indent()) + 2 * rotulo->frameWidth();
      largura = std::max(largura, width() - rotulo->width() + linhasInteiras);
    }
    largura = std::min(largura, std::max(LarguraMaximaDaCaixa(this), width()));
    if (largura <= width())
      return false;
    QLayout *l = layout();
    const int altura = l && l->hasHeightForWidth() ? l->totalHeightForWidth(largura) : height();
    setFixedSize(largura, std::max(altura, 1));
    return true;
  }
};

// The input box of the program: its prompt as written and its title whole.
class CaixaDeEntrada final : public QInputDialog {
 public:
  using QInputDialog::QInputDialog;

 protected:
  bool event(QEvent *e) override {
    const bool r = QInputDialog::event(e);
    ConfereOLugar(this, e, &conferida_);
    return r;
  }
  void showEvent(QShowEvent *e) override {
    QInputDialog::showEvent(e);
    // The box's layout sets its smallest size: the box is widened, not its minimum.
    const int largura = std::min(LarguraDoTitulo(windowTitle()), LarguraMaximaDaCaixa(this));
    if (width() < largura)
      resize(largura, height());
    if (!e->spontaneous())
      CentraSobreODono(this);
    activateWindow();
  }

 private:
  bool conferida_ = false;
};

// A box answered by a button's letter (Alt+S, or S alone as a message box
// takes it) closes at once. Qt plays the button's press for a tenth of a
// second first, and the keys typed meanwhile, meant for what comes after the
// answer, went into the box: lost, or a Return among them answering the box
// with its default button instead.
class RespostaImediata final : public QObject {
 public:
  explicit RespostaImediata(QMessageBox *caixa) : QObject(caixa), caixa_(caixa) {
    caixa->installEventFilter(this);
    for (QAbstractButton *b : caixa->buttons())
      b->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Shortcut) {
      auto *botao = qobject_cast<QAbstractButton *>(watched);
      if (!botao || static_cast<QShortcutEvent *>(event)->isAmbiguous() || !botao->isEnabled())
        return false;
      botao->click();
      return true;
    }
    if (event->type() == QEvent::KeyPress && watched == caixa_) {
      const auto *k = static_cast<QKeyEvent *>(event);
      if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
      for (QAbstractButton *b : caixa_->buttons()) {
        const QKeySequence atalho = b->shortcut();
        if (!atalho.isEmpty() && b->isEnabled() && atalho[0].key() == Qt::Key(k->key())) {
          b->click();
          return true;
        }
      }
    }
    return false;
  }

 private:
  QMessageBox *caixa_;
};

// The Qt face of the service: plain Qt dialogs owned by the form in front.
class QtDialogs final : public Dialogs {
 public:
  int MessageBox(const QString &text, const QString &caption, int buttons, MsgIcon icon, int defaultButton,
                 QWidget *owner) override {
    FechaListasAbertas();
    SetaDuranteACaixa seta;
    QWidget *dono = DonoDaCaixa(owner);
    const DevolveAoDono devolve(dono);
    CaixaDeMensagem box(dono);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // The label starts at the text's ascent: the accent of a capital on the
    // first line ("CONCLUÍDA") rises above it and would be cut.
    if (auto *rotulo = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
      const QFontMetrics fm(rotulo->font());
      const int acima = -fm.tightBoundingRect(text.section(u'\n', 0, 0)).top() - fm.ascent();
      if (acima > 0) {
        QMargins m = rotulo->contentsMargins();
        m.setTop(m.top() + acima);
        rotulo->setContentsMargins(m);
      }
    }
    switch (icon) {
    case MsgIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MsgIcon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MsgIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case MsgIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case MsgIcon::None:
      break;
    }
    struct B {
      int flag;
      QMessageBox::StandardButton qt;
      const char *text;
    };
    // Portuguese captions, in the order the program's boxes show them.
    static const B order[] = {{mbYes, QMessageBox::Yes, "&Sim"},
                              {mbNo, QMessageBox::No, "&Não"},
                              {mbOK, QMessageBox::Ok, "OK"},
                              {mbCancel, QMessageBox::Cancel, "Cancelar"},
                              {mbAbort, QMessageBox::Abort, "&Anular"},
                              {mbRetry, QMessageBox::Retry, "&Repetir"},
                              {mbIgnore, QMessageBox::Ignore, "&Ignorar"}};
    if (buttons == 0)
      buttons = mbOK;
    for (const B &b : order) {
      if (!(buttons & b.flag))
        continue;
      QPushButton *p = box.addButton(b.qt);
      p->setText(QString::fromUtf8(b.text));
      if (b.flag == defaultButton)
        box.setDefaultButton(p);
    }
    if (buttons & mbCancel)
      box.setEscapeButton(box.button(QMessageBox::Cancel));
    else if (buttons & mbNo)
      box.setEscapeButton(box.button(QMessageBox::No));
    new RespostaImediata(&box);
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return mrOk;
    case QMessageBox::Cancel:
      return mrCancel;
    case QMessageBox::Abort:
      return mrAbort;
    case QMessageBox::Retry:
      return mrRetry;
    case QMessageBox::Ignore:
      return mrIgnore;
    case QMessageBox::Yes:
      return mrYes;
    case QMessageBox::No:
      return mrNo;
    default:
      return (buttons & mbCancel) ? mrCancel : mrNone;
    }
  }

  bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) override {
    FechaListasAbertas();
    SetaDuranteACaixa seta;
    QWidget *dono = DonoDaCaixa(nullptr);
    const DevolveAoDono devolve(dono);
    CaixaDeEntrada dlg(dono);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    for (QLabel *l : dlg.findChildren<QLabel *>())
      l->setTextFormat(Qt::PlainText);
    dlg.setTextValue(value);
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dlg.exec() != QDialog::Accepted)
      return false;
    value = dlg.textValue();
    return true;
  }

  QString OpenFileName(const QString &caption, const QString &dir, const QString &filter) override {
    QFileDialog d(DonoDaCaixa(nullptr), caption, dir, qtFilter(filter));
    d.setFileMode(QFileDialog::ExistingFile);
    return Escolhe(d);
  }

  QStringList OpenFileNames(const QString &caption, const QString &dir, const QString &filter) override {
    QFileDialog d(DonoDaCaixa(nullptr), caption, dir, qtFilter(filter));
    d.setFileMode(QFileDialog::ExistingFiles);
    return EscolheVarios(d);
  }

  QString SelectDirectory(const QString &caption, const QString &dir) override {
    QFileDialog d(DonoDaCaixa(nullptr), caption, dir);
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    return Escolhe(d);
  }

 protected:
  QString ChooseSaveFileName(const QString &caption, const QString &dir, const QString &filter,
                             const QString &defaultName, QString *chosenFilter) override {
    const QString start = defaultName.isEmpty() ? dir : QDir(dir).filePath(defaultName);
    // The question about an existing file is the service's own, in Portuguese.
    QFileDialog d(DonoDaCaixa(nullptr), caption, start, qtFilter(filter));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setOption(QFileDialog::DontConfirmOverwrite);
    const QString nome = Escolhe(d);
    if (chosenFilter)
      *chosenFilter = d.selectedNameFilter();
    return nome;
  }

};

Dialogs *g_installed = nullptr;

} // namespace

Dialogs &Dialogs::instance() {
  if (g_installed)
    return *g_installed;
  static QtDialogs real;
  return real;
}

void Dialogs::setInstance(Dialogs *d) { g_installed = d; }

Dialogs *Dialogs::installed() { return g_installed; }

QString Dialogs::applicationTitle() { return QStringLiteral("VOKe"); }

int Dialogs::captionWidth(const QString &caption) {
  QFont fonte = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  fonte.setBold(true);
  const QFontMetrics fm(fonte);
  return fm.horizontalAdvance(caption) + 5 * (fm.height() + 8);
}

void Dialogs::ShowMessage(const QString &text) {
  MessageBox(text, applicationTitle(), mbOK, MsgIcon::Information, mbOK);
}

int Dialogs::MessageDlg(const QString &text, MsgIcon icon, int buttons, int defaultButton) {
  QString caption;
  switch (icon) {
  case MsgIcon::Warning:
    caption = QStringLiteral("Aviso");
    break;
  case MsgIcon::Error:
    caption = QStringLiteral("Erro");
    break;
  case MsgIcon::Information:
    caption = QStringLiteral("Informação");
    break;
  case MsgIcon::Question:
    caption = QStringLiteral("Confirmação");
    break;
  case MsgIcon::None:
    caption = applicationTitle();
    break;
  }
  return MessageBox(text, caption, buttons, icon, defaultButton);
}

QString Dialogs::qtFilter(const QString &filter) {
  // A filter already in Qt's form passes.
  if (!filter.contains(u'|'))
    return filter;
  const QStringList parts = filter.split(u'|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString name = parts[i].trimmed();
    const QString pattern = QString(parts[i + 1]).replace(u';', u' ').trimmed();
    out << (name.contains(pattern) ? name : name + QStringLiteral(" (") + pattern + u')');
  }
  return out.join(QStringLiteral(";;"));
}

QString Dialogs::filterSuffix(const QString &filterEntry) {
  static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
  const QRegularExpressionMatch m = pattern.match(filterEntry);
  return m.hasMatch() ? m.captured(1) : QString();
}

QString Dialogs::SaveFileName(const QString &caption, const QString &dir, const QString &filter,
                              const QString &defaultName) {
  QString start = defaultName;
  QString startDir = dir;
  for (;;) {
    QString chosenFilter;
    QString name = ChooseSaveFileName(caption, startDir, filter, start, &chosenFilter);
    if (name.isEmpty())
      return QString();
    if (chosenFilter.isEmpty())
      chosenFilter = qtFilter(filter).section(QStringLiteral(";;"), 0, 0);
    const QString suffix = filterSuffix(chosenFilter);
    if (QFileInfo(name).suffix().isEmpty() && !suffix.isEmpty())
      name += u'.' + suffix;
    const QFileInfo info(name);
    if (!info.exists())
      return name;
    if (MessageBox(QStringLiteral("O arquivo\n\n") + QDir::toNativeSeparators(info.absoluteFilePath()) +
                       QStringLiteral("\n\njá existe. Deseja substituí-lo?"),
                   caption, mbYes | mbNo, MsgIcon::Question, mbNo) == mrYes)
      return name;
    // No: the dialog again, on the name given.
    startDir = info.absolutePath();
    start = info.fileName();
  }
}

QString Dialogs::InputBox(const QString &caption, const QString &prompt, const QString &defaultValue) {
  QString value = defaultValue;
  return InputQuery(caption, prompt, value) ? value : defaultValue;
}
