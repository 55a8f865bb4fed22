// The lists of the registers export through the save dialog: a new file is
// written, an existing one is replaced only after a Yes, and a No offers the
// dialog again.
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "registries/uCadastroAutorizacaoDeUsoECF.h"
#include "registries/uCadastroEmpresasDesenvolvedorasPAF.h"
#include "registries/uCadastroEmpresasInterventoras.h"
#include "registries/uCadastroUsuariosQAL.h"
#include "registries/uCadastroVersoes_ER_PAF.h"
#include "registries/uFabricante.h"
#include "support/AmbienteDeFormulario.h"

#include "platform/ui/ScriptedDialogs.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

namespace {

struct Lista {
  const char *nome;
  std::function<QDialog *()> cria;
};

// G.1 lists a taxpayer's authorizations once searched for.
QDialog *AutorizacoesDeUmUsuario() {
  auto *f = new TfCadastroAutorizacaoDeUsoECF;
  f->show();
  f->edIE->setText(QStringLiteral("1002003004642"));
  f->btPesquisar->click();
  return f;
}

const Lista kListas[] = {
    {"D.1", [] { return static_cast<QDialog *>(new TfCadastroEmpresasInterventoras); }},
    {"E.1", [] { return static_cast<QDialog *>(new TfCadastroEmpresasDesenvolvedorasPAF); }},
    {"G.1", AutorizacoesDeUmUsuario},
    {"I.1", [] { return static_cast<QDialog *>(new TfCadastroVersoes_ER_PAF); }},
    {"I.3", [] { return static_cast<QDialog *>(new TfCadastroUsuariosQAL); }},
    {"B1", [] { return static_cast<QDialog *>(new TfFabricante); }},
};

class ExportacaoDasListasTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    UsuarioLogado.Departamento = QStringLiteral("KOVAN");
    ASSERT_TRUE(pasta.isValid());
  }
  // The list's own export item, as the grid's pop-up offers it.
  static QAction *Exportar(QDialog *form) {
    return form->findChild<QAction *>(QStringLiteral("ExportarparaarquivoCSVExcel1"));
  }
  static QByteArray Conteudo(const QString &arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir pasta;
};

TEST_F(ExportacaoDasListasTest, NovoArquivoEhGravadoEOExistenteSoComSim) {
  for (const Lista &l : kListas) {
    SCOPED_TRACE(l.nome);
    ScriptedDialogs dialogs;
    dialogs.onUnexpected = [](const QString &) {};
    std::unique_ptr<QDialog> form(l.cria());
    form->show();
    QAction *exportar = Exportar(form.get());
    ASSERT_NE(exportar, nullptr);
    dialogs.clearShown();

    // A name that names no file yet: the extension comes from the filter.
    const QString base = pasta.filePath(QString::fromLatin1(l.nome) + QStringLiteral("_lista"));
    const QString novo = base + QStringLiteral(".xlsx");
    dialogs.file(base);
    exportar->trigger();
    ASSERT_EQ(dialogs.shown().size(), 2) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::SaveFile);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Exportação concluída para ") + novo);
    ASSERT_TRUE(QFile::exists(novo));

    // The same file again: No leaves it as it was and offers the dialog
    // again, which is cancelled.
    QFile marca(novo);
    ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
    marca.write("guardado");
    marca.close();
    dialogs.clearShown();
    dialogs.file(novo).no(QStringLiteral("já existe")).file(QString());
    exportar->trigger();
    EXPECT_EQ(dialogs.remaining(), 0);
    EXPECT_EQ(dialogs.shown().size(), 3) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Conteudo(novo), QByteArray("guardado"));

    // Yes replaces it.
    dialogs.clearShown();
    dialogs.file(novo).yes(QStringLiteral("já existe"));
    exportar->trigger();
    EXPECT_EQ(dialogs.remaining(), 0);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Exportação concluída para ") + novo);
    EXPECT_NE(Conteudo(novo), QByteArray("guardado"));
    EXPECT_TRUE(Conteudo(novo).startsWith("PK")); // a workbook
    EXPECT_TRUE(dialogs.failures().isEmpty()) << dialogs.failures().join(u'|').toStdString();
    form.reset();
  }
}

} // namespace
