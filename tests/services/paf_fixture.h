#pragma once
// The PAF-ECF forms on a fresh database: scripted dialogs, the declaration
// dialog made as at start-up, a folder of sample executables, SOFTCAIXA
// (TCR 000018) logged in as a developer.
#include "core/uAplicativo.h"
#include "core/uControles.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ScriptedDialogs.h"
#include "services/uRetornaConcordoNaoConcordo.h"
#include "support/AmbienteDeFormulario.h"
#include "support/Modal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class PafTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    UsuarioLogado.CodigoPerfil = perfilDesenvolvedorPAF;
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("56789012000100");
    UsuarioLogado.TCRDesenvolvedoraPAF = QStringLiteral("000018");
    DefinePaletaDeCores();
    declaracao = std::make_unique<TfRetornaConcordoNaoConcordo>();
    AcompanhaDeclaracao();
  }
  void TearDown() override {
    vigia_.reset();
    EXPECT_TRUE(respostas_.isEmpty()) << "declaração prevista não mostrada";
    declaracao.reset();
    AmbienteDeFormulario::TearDown();
  }

  // A file of `bytes` named `nome` in the sample folder, last written at `quando`.
  QString Executavel(const QString &nome, const QByteArray &bytes = QByteArrayLiteral("MZ demo"),
                     const QDateTime &quando = QDateTime(QDate(2025, 3, 14), QTime(9, 0, 0))) {
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.flush();
    f.setFileTime(quando, QFileDevice::FileModificationTime);
    return caminho;
  }
  // Types into an edit as a person does: the dataset goes into edit state.
  static void Digita(QLineEdit *e, const QString &texto) {
    e->setFocus();
    e->selectAll();
    e->del();
    e->insert(texto);
    emit e->textEdited(e->text());
    emit e->editingFinished();
  }
  static void Escolhe(QComboBox *lista, const QString &item) {
    const int i = lista->findText(item);
    ASSERT_GE(i, 0) << item.toStdString();
    lista->setCurrentIndex(i);
    emit lista->activated(i);
  }
  // The declaration answered in its radio group (0 "Concordo", 1 "Não concordo")
  // when it next shows. One that shows unplanned fails the test and is
  // answered "Não concordo", so a test never waits on it.
  void RespondeDeclaracao(int escolha) { respostas_ << escolha; }
  void AcompanhaDeclaracao() {
    vigia_ = std::make_unique<QTimer>();
    vigia_->setInterval(10);
    QObject::connect(vigia_.get(), &QTimer::timeout, [this] {
      TfRetornaConcordoNaoConcordo *d = fRetornaConcordoNaoConcordo;
      if (!d || !d->isVisible())
        return;
      int escolha = 1;
      if (respostas_.isEmpty())
        ADD_FAILURE() << "declaração não prevista";
      else
        escolha = respostas_.takeFirst();
      d->rgConcordancia->Button(escolha)->click();
      d->btProsseguir->click();
    });
    vigia_->start();
  }
  QStringList Sentencas(const QString &verbo) const {
    QStringList r;
    for (const QString &s : rec->statements)
      if (s.trimmed().startsWith(verbo, Qt::CaseInsensitive))
        r << s;
    return r;
  }
  QString Valor(const QString &sql) {
    const DataPacket p = db.engine().query(sql);
    return p.rows.isEmpty() ? QStringLiteral("<nenhuma>") : p.rows[0][0].toString();
  }
  // A program of SOFTCAIXA in the given situation, registered at `registro`.
  void Programa(const QString &md5, int situacao, const QString &registro = QStringLiteral("NULL")) {
    db.engine().execute(
        QStringLiteral("INSERT INTO VAZORO.TBPAF_ECF (CD_MD5, ID_SITUACAO, DS_APLICATIVO, CD_VERSAO, "
                       "DS_ARQ_EXEC_PRINC, NM_TAMANHO, DT_GERACAO, DS_LING_PROG, DS_SO, DS_BD, CD_TCR_EMP_DES, "
                       "TP_DESENVOLVIMENTO, CD_VERSAO_ER, DT_ALT_REGISTRO) VALUES ('") +
        md5 + QStringLiteral("', ") + QString::number(situacao) +
        QStringLiteral(", 'TESTE', '1', 'T.EXE', 10, TO_DATE('01/02/2024', 'dd/mm/yyyy'), 'C', 'WINDOWS', 'NENHUM', "
                       "'000018', 'COMERCIALIZÁVEL', '01.06', ") +
        registro + QStringLiteral(")"));
  }

  ScriptedDialogs dialogs;
  QTemporaryDir pasta;
  std::unique_ptr<TfRetornaConcordoNaoConcordo> declaracao;
  QList<int> respostas_;
  std::unique_ptr<QTimer> vigia_;
};
