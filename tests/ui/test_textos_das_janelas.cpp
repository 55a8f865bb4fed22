// The shared windows' texts as a person reads them: the program's texts and
// the values typed by users shown as written (angle brackets included), a
// box's title and lines whole, the box in front of its form, and the date box
// taking digits in every part.
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StatusLine.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What a label shows, as the screen reader reads it off the screen: markup
// taken as such is gone from it.
QString TextoExibido(QLabel *rotulo) {
  QAccessibleInterface *i = QAccessible::queryAccessibleInterface(rotulo);
  return i ? i->text(QAccessible::Name) : QString();
}

// Texts of the program and values typed by users; Qt reads the first three
// as markup when left to guess.
const char *const kTextos[] = {
    "Confirma alteração de <S> para N = Disponível?",
    "<b>CAIXA FORTE</b> Comércio Ltda",
    "<u>Razão social digitada</u> - <N>",
    "Informe a cláusula <WHERE> da instrução",
    "Autorização já se encontra com situação <FABRICADO>\n05/03/2025 09:00:00",
    "Clique em <Termo de Cadastro> para continuar",
};

// Runs `acao` on the first modal window that shows, then closes it.
void NaJanelaModal(const std::function<void(QWidget *)> &acao) {
  auto *timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, acao] {
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
      return;
    timer->stop();
    timer->deleteLater();
    acao(w);
    if (auto *caixa = qobject_cast<QMessageBox *>(w))
      caixa->buttons().first()->click();
    else if (auto *d = qobject_cast<QDialog *>(w))
      d->reject();
  });
  timer->start();
}

} // namespace

TEST(TextosComoEscritos, MessageBoxInputBoxLabelAndStatusLine) {
  ASSERT_EQ(Dialogs::installed(), nullptr);
  for (const char *t : kTextos) {
    const QString texto = QString::fromUtf8(t);
    SCOPED_TRACE(t);

    QString naCaixa;
    NaJanelaModal([&](QWidget *w) {
      if (auto *l = w->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        naCaixa = TextoExibido(l);
    });
    Dialogs::instance().MessageBox(texto, QStringLiteral("Teste"), mbOK, MsgIcon::Information, mbOK);
    EXPECT_EQ(naCaixa.toStdString(), texto.toStdString());

    QString naPergunta;
    NaJanelaModal([&](QWidget *w) {
      for (QLabel *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty())
          naPergunta = TextoExibido(l);
    });
    QString valor;
    Dialogs::instance().InputQuery(QStringLiteral("Pesquisa"), texto, valor);
    EXPECT_EQ(naPergunta.toStdString(), texto.toStdString());

    // A label of a form, as the forms make them, and the status line.
    QWidget janela;
    auto *layout = new QVBoxLayout(&janela);
    auto *rotulo = new QLabel(texto, &janela);
    auto *status = new StatusLine(&janela);
    layout->addWidget(rotulo);
    layout->addWidget(status);
    janela.show();
    status->showMessage(texto);
    EXPECT_EQ(TextoExibido(rotulo).toStdString(), texto.toStdString());
    EXPECT_EQ(TextoExibido(status).toStdString(), texto.toStdString());
    // A text set after the label showed is shown as written too.
    rotulo->setText(texto + QStringLiteral(" <i>"));
    EXPECT_EQ(TextoExibido(rotulo).toStdString(), (texto + QStringLiteral(" <i>")).toStdString());
    status->clearMessage();
  }
}

TEST(TextosComoEscritos, LabelThatAsksForMarkupKeepsIt) {
  QWidget janela;
  auto *rotulo = new QLabel(QStringLiteral("<b>Atenção</b>"), &janela);
  rotulo->setTextFormat(Qt::RichText);
  janela.show();
  EXPECT_EQ(TextoExibido(rotulo), QStringLiteral("Atenção"));
}

// A box's title bar shows the title whole (the window manager's bar carries
// the icon and three buttons beside it), and the program's lines are not
// broken again where the screen has room for them.
TEST(CaixaDeMensagem, TitleAndLinesWhole) {
  ASSERT_EQ(Dialogs::installed(), nullptr);
  QFont negrito = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  negrito.setBold(true);
  const QFontMetrics fm(negrito);
  const struct {
    const char *titulo, *texto;
  } casos[] = {
      {"Intervenções Técnicas realizadas", "Nada encontrado!"},
      {"VOKe", "Ok"},
      {"Correção de erro de inicialização de ECF",
       "Esta ação deverá ser precedida de pedido formal por parte da empresa\ninterventora, no qual apresenta suas "
       "justificativas bem\ncomo declara que ainda não foram formalizados os documentos referente\nao <Atestado> e "
       "respectiva <Autorização de Uso do ECF> o que será\nfeito após esta correção.\n\nConfirma este procedimento de "
       "correção dos dados nas tabelas correspondentes?"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.titulo);
    const QString titulo = QString::fromUtf8(c.titulo);
    const QString texto = QString::fromUtf8(c.texto);
    int largura = 0, larguraDaTela = 0;
    bool linhasInteiras = false;
    NaJanelaModal([&](QWidget *w) {
      largura = w->width();
      larguraDaTela = w->screen()->availableGeometry().width();
      auto *l = w->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(l, nullptr);
      const QFontMetrics m(l->font());
      int maisLonga = 0;
      for (const QString &linha : texto.split(u'\n'))
        maisLonga = std::max(maisLonga, m.horizontalAdvance(linha));
      // Every line of the text fits the label's width: none is broken again.
      linhasInteiras = maisLonga <= l->contentsRect().width() - std::max(0, l->indent());
    });
    Dialogs::instance().MessageBox(texto, titulo, mbYes | mbNo, MsgIcon::Question, mbNo);
    // The title, and room for an icon and three buttons of a bar as tall as the text.
    EXPECT_GE(largura, fm.horizontalAdvance(titulo) + 4 * fm.height());
    EXPECT_LE(largura, larguraDaTela);
    EXPECT_TRUE(linhasInteiras);
  }

  int larguraDaEntrada = 0;
  NaJanelaModal([&](QWidget *w) { larguraDaEntrada = w->width(); });
  QString valor;
  Dialogs::instance().InputQuery(QStringLiteral("Intervenções Técnicas realizadas"),
                                 QStringLiteral("1 - Informe parâmetro: "), valor);
  EXPECT_GE(larguraDaEntrada,
            fm.horizontalAdvance(QStringLiteral("Intervenções Técnicas realizadas")) + 4 * fm.height());
}

// The first line's accents are drawn inside the label ("CONCLUÍDA" opens the
// validator's closing box).
TEST(CaixaDeMensagem, AccentsOfTheFirstLineWhole) {
  ASSERT_EQ(Dialogs::installed(), nullptr);
  const QString texto = QStringLiteral("V a l i d a ç ã o   C O N C L U Í D A\nTotal de linhas do arquivo: 5");
  int tintaAcima = 0; // ink of the first line above the label's top, in pixels
  NaJanelaModal([&](QWidget *w) {
    auto *l = w->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(l, nullptr);
    const QFontMetrics fm(l->font());
    const int topoDaTinta =
        l->contentsRect().top() + fm.ascent() + fm.tightBoundingRect(texto.section(u'\n', 0, 0)).top();
    tintaAcima = std::max(0, -topoDaTinta);
  });
  Dialogs::instance().ShowMessage(texto);
  EXPECT_EQ(tintaAcima, 0);
}

// A box opened while the form's task shows the hourglass shows the arrow over
// it, and the hourglass comes back when it closes; with no owner named it
// belongs to the form in front, even before the window system activated it.
TEST(CaixaDeMensagem, ArrowOverTheBoxAndTheFormInFrontAsOwner) {
  ASSERT_EQ(Dialogs::installed(), nullptr);
  QDialog form;
  form.setWindowTitle(QStringLiteral("Formulário"));
  form.setWindowModality(Qt::ApplicationModal);
  form.show();
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Qt::CursorShape durante = Qt::WaitCursor;
  QWidget *dono = nullptr;
  NaJanelaModal([&](QWidget *w) {
    durante = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    dono = w->parentWidget();
  });
  Dialogs::instance().ShowMessage(QStringLiteral("Pedido registrado com sucesso!"));
  EXPECT_EQ(durante, Qt::ArrowCursor);
  EXPECT_EQ(dono, &form);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QApplication::restoreOverrideCursor();
}

// Digits typed into a part of the date replace it, wherever the cursor
// stands in it (a click leaves the cursor inside the day, not the day chosen).
TEST(DateEdit, DigitsTypedIntoEveryPart) {
  QWidget janela;
  auto *data = new DateEdit(&janela);
  data->setDate(QDate(2026, 12, 15));
  janela.show();
  data->setFocus();
  auto *texto = data->findChild<QLineEdit *>();
  ASSERT_NE(texto, nullptr);
  const struct {
    int cursor; // where the click left the cursor
    const char *digitos;
    QDate esperada;
  } casos[] = {
      {0, "03", QDate(2026, 12, 3)},   {1, "28", QDate(2026, 12, 28)}, {2, "7", QDate(2026, 12, 7)},
      {4, "05", QDate(2026, 5, 7)},    {3, "11", QDate(2026, 11, 7)},  {6, "2024", QDate(2024, 11, 7)},
      {9, "1999", QDate(1999, 11, 7)},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.digitos);
    texto->deselect();
    texto->setCursorPosition(c.cursor);
    QTest::keyClicks(data, QString::fromLatin1(c.digitos));
    // The day "7" typed alone waits for a second digit; Tab takes it.
    QTest::keyClick(data, Qt::Key_Tab);
    EXPECT_EQ(data->date(), c.esperada) << data->text().toStdString();
  }
}
