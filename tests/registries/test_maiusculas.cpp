// Fields typed in upper case, through the keys a person presses in the
// registers: what the box shows and what the record keeps once the field is
// left with Tab or Enter; and a developer typed in lower case stored in
// upper case.
#include "cadastro_fixture.h"

#include "core/uPerfis.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "registries/uCadastroEmpresasDesenvolvedorasPAF.h"
#include "registries/uCadastroUsuariosQAL.h"
#include "registries/uFabricante.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <ostream>

// Lets googletest print a QString in a failure message as quoted UTF-8 text rather than as raw
// bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Holds the open register in `form` so that each test's dialog is destroyed in TearDown, after the
// test's checks.
class MaiusculasTest : public CadastroTest {
 protected:
  void TearDown() override {
    // The dialog is destroyed before the base fixture's teardown runs, so nothing of the form is
    // still alive while the base fixture tears down.
    form.reset();
    CadastroTest::TearDown();
  }
  // Shows the register, active, and starts a new record with its own button.
  void abre(std::unique_ptr<QDialog> f, QPushButton *novo) {
    // The fixture takes ownership here; callers pass the new button of the dialog they handed
    // over, so that pointer stays valid while `form` lives.
    form = std::move(f);
    form->show();
    form->activateWindow();
    // Making the dialog the active window lets the synthesized key events of `digita` reach its
    // widgets.
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
    novo->click();
    // Events are processed after the click so that the new record is in place before any field is
    // typed.
    QApplication::processEvents();
  }
  // Types into the field as a person does and leaves it with `tecla`.
  void digita(QLineEdit *e, const QString &texto, Qt::Key tecla, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    // Focus is given with the reason a mouse click gives, as when a person clicks into the box.
    e->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // An ASSERT inside a void helper returns only from the helper, so a failure here skips the
    // typing but not the caller's later checks.
    ASSERT_EQ(QApplication::focusWidget(), e);
    QTest::keyClicks(e, texto);
    // The leaving key carries its modifier, for example Key_Enter with KeypadModifier for the
    // Enter of the numeric keypad.
    QTest::keyClick(e, tecla, mod);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), e); // left, the key not typed
  }
  std::unique_ptr<QDialog> form;
};

// Each register is opened once, and only the cases whose `cadastro` equals its `nome` are run on
// it, in table order.
TEST_F(MaiusculasTest, TheFieldsTypedInUpperCase) {
  // `nome` is matched against `casos[].cadastro`, `cria` builds the dialog, `novo` finds that
  // dialog's new-record button, and `ds` is the dataset the typed value is read back from.
  struct Cadastro {
    const char *nome;
    std::function<std::unique_ptr<QDialog>()> cria;
    std::function<QPushButton *(QDialog *)> novo;
    ClientDataSet *ds;
  };
  const Cadastro cadastros[] = {
      {"E.1", [] { return std::make_unique<TfCadastroEmpresasDesenvolvedorasPAF>(); },
       [](QDialog *f) { return static_cast<TfCadastroEmpresasDesenvolvedorasPAF *>(f)->btNovo; },
       dm->cdsDesenvolvedores_PAF},
      {"Fabricante", [] { return std::make_unique<TfFabricante>(); },
       [](QDialog *f) { return static_cast<TfFabricante *>(f)->btNovo; }, dm->cdsFabricante},
      {"Usuários QAL", [] { return std::make_unique<TfCadastroUsuariosQAL>(); },
       [](QDialog *f) { return static_cast<TfCadastroUsuariosQAL *>(f)->btNovoRegistro; }, dm->cdsUsuariosQAL},
  };
  // `mostrado` is the text expected in the box after leaving it, and `gravado` the dataset field's
  // value after trimming. The DS_BAIRRO case expects mixed case to stay unchanged.
  const struct {
    const char *cadastro, *campo, *digitado;
    Qt::Key tecla;
    Qt::KeyboardModifiers mod;
    const char *mostrado, *gravado;
  } casos[] = {
      {"E.1", "NM_EMPRESA", "walk paf sistemas ltda", Qt::Key_Tab, Qt::NoModifier, "WALK PAF SISTEMAS LTDA",
       "WALK PAF SISTEMAS LTDA"},
      {"E.1", "DS_CIDADE", "cidade paf", Qt::Key_Return, Qt::NoModifier, "CIDADE PAF", "CIDADE PAF"},
      {"E.1", "DS_UF", "sp", Qt::Key_Enter, Qt::KeypadModifier, "SP", "SP"},
      {"E.1", "DS_BAIRRO", "Centro", Qt::Key_Tab, Qt::NoModifier, "Centro", "Centro"}, // typed as it is
      {"Fabricante", "NM_EMPRESA", "impressoras ltda", Qt::Key_Return, Qt::NoModifier, "IMPRESSORAS LTDA",
       "IMPRESSORAS LTDA"},
      {"Fabricante", "DS_UF", "qz", Qt::Key_Tab, Qt::NoModifier, "QZ", "QZ"},
      {"Usuários QAL", "NM_USUARIO", "maria da silva", Qt::Key_Tab, Qt::NoModifier, "MARIA DA SILVA",
       "MARIA DA SILVA"},
  };
  for (const Cadastro &c : cadastros) {
    SCOPED_TRACE(c.nome);
    std::unique_ptr<QDialog> f = c.cria();
    QDialog *janela = f.get();
    abre(std::move(f), c.novo(janela));
    for (const auto &k : casos) {
      // Building a QByteArray compares the texts' contents, not the two pointers.
      if (QByteArray(k.cadastro) != c.nome)
        continue;
      SCOPED_TRACE(k.campo);
      QLineEdit *e = nullptr;
      // The edit is found by an objectName equal to the field name, and only when the dataset has
      // that field; if several match, the last one found wins.
      for (QLineEdit *l : janela->findChildren<QLineEdit *>())
        if (c.ds->FindField(QString::fromLatin1(k.campo)) && l->objectName() == QString::fromLatin1(k.campo))
          e = l;
      if (!e) // the staff register names its edits for what they show
        e = static_cast<TfCadastroUsuariosQAL *>(janela)->edNome;
      digita(e, QString::fromUtf8(k.digitado), k.tecla, k.mod);
      EXPECT_EQ(e->text(), QString::fromUtf8(k.mostrado));
      // Trimming keeps trailing blanks in the field's value from failing the comparison.
      EXPECT_EQ(c.ds->FieldByName(QString::fromLatin1(k.campo))->AsString().trimmed(), QString::fromUtf8(k.gravado));
    }
    // Cancel drops the unsaved new record from the shared `dm` dataset before the dialog is
    // destroyed and the next register is opened.
    c.ds->Cancel();
    form.reset();
  }
}

// A developer typed into the register in lower case: the row
// is stored in upper case and the state code passes.
TEST_F(MaiusculasTest, ADeveloperTypedInLowerCaseIsStoredInUpperCase) {
  // The raw pointer is kept for member access while `abre` gives ownership to `form`.
  auto *f = new TfCadastroEmpresasDesenvolvedorasPAF;
  abre(std::unique_ptr<QDialog>(f), f->btNovo);
  // Looks up a field's box in the form's `Edits` map by its field name.
  const auto ed = [f](const char *c) { return f->Edits.value(QString::fromLatin1(c)); };
  // The fields are filled in this order, each left with Return, before the state code is chosen
  // and the save is pressed.
  digita(ed("CD_CNPJ"), QStringLiteral("39876543000102"), Qt::Key_Return);
  digita(ed("NM_EMPRESA"), QStringLiteral("walk paf sistemas ltda"), Qt::Key_Return);
  digita(ed("DS_ENDERECO"), QStringLiteral("Rua A, 1"), Qt::Key_Return);
  digita(ed("DS_BAIRRO"), QStringLiteral("Centro"), Qt::Key_Return);
  digita(ed("DS_CIDADE"), QStringLiteral("cidade paf"), Qt::Key_Return);
  digita(ed("CD_CEP"), QStringLiteral("70000000"), Qt::Key_Return);
  digita(ed("DS_UF"), QStringLiteral("sp"), Qt::Key_Return);
  digita(ed("DS_EMAIL"), QStringLiteral("paf@walk.example"), Qt::Key_Return);
  digita(ed("DT_SITUACAO"), QStringLiteral("01012030"), Qt::Key_Return);
  // Qt emits `activated` only for a user's choice, not for `setCurrentIndex`, so the test emits it
  // to run the form's handler.
  f->cbSituacao->setCurrentIndex(0);
  emit f->cbSituacao->activated(0);
  // Queues the Yes answer for the save's confirmation question, expected with this text.
  dialogs.yes(QStringLiteral("Confirma os dados cadastrais desta empresa desenvolvedora?"));
  f->btConfirmarDados->click();
  EXPECT_EQ(dialogs.lastText(), QStringLiteral("Dados gravados com sucesso!"));
  EXPECT_FALSE(dialogs.wasShown(QStringLiteral("UF inválida!")));
  // The stored row is read straight from the engine, not from the form's dataset.
  const DataPacket p = db.engine().query(QStringLiteral(
      "SELECT NM_EMPRESA, DS_CIDADE, DS_UF, DS_BAIRRO FROM VAZORO.TBEMPRESA_DESENVOLVEDORA WHERE CD_CNPJ='39876543000102'"));
  ASSERT_EQ(p.rows.size(), 1);
  EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("WALK PAF SISTEMAS LTDA"));
  EXPECT_EQ(p.rows[0][1].toString(), QStringLiteral("CIDADE PAF"));
  EXPECT_EQ(p.rows[0][2].toString(), QStringLiteral("SP"));
  // DS_BAIRRO is stored as typed, in mixed case, while the other three columns are upper case.
  EXPECT_EQ(p.rows[0][3].toString(), QStringLiteral("Centro"));
}

} // namespace
