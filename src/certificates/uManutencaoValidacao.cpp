#include "uManutencaoValidacao.h"

#include "core/uFunString.h"
#include "core/uPrincipalFormularios.h"
#include "documents/uAtestado.h"
#include "platform/ui/StatusLine.h"
#include "uLacracaoInicial.h"
#include "uManutencao.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString TextoDoControle(const QWidget *w) {
  if (auto *c = qobject_cast<const QComboBox *>(w))
    return c->currentText();
  if (auto *e = qobject_cast<const QLineEdit *>(w))
    return e->text();
  if (auto *l = qobject_cast<const QLabel *>(w))
    return l->text();
  return QString();
}

} // namespace

ContextoDaValidacao ContextoDaValidacaoDe(TfManutencao *f) {
  ContextoDaValidacao c;
  const auto controle = [f](const QString &nome) { return f->findChild<QWidget *>(nome); };
  c.Texto = [controle](const QString &nome) { return TextoDoControle(controle(nome)); };
  c.Itens = [f](const QString &nome) {
    const auto *combo = f->findChild<QComboBox *>(nome);
    return combo ? TfManutencao::ItensDe(combo) : QStringList();
  };
  c.SomenteLeitura = [controle](const QString &nome) { return SomenteLeitura(controle(nome)); };
  c.DefineTexto = [controle](const QString &nome, const QString &texto) {
    QWidget *w = controle(nome);
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
      if (combo->isEditable())
        combo->setEditText(texto);
      else
        combo->setCurrentIndex(combo->findText(texto));
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
      e->setText(texto);
    }
  };
  c.Habilita = [controle](const QString &nome, bool habilitado) {
    if (QWidget *w = controle(nome))
      w->setEnabled(habilitado);
  };
  c.MostraMensagem = [f](const QString &t) { MostraMensagem(f->stMensagens, t); };
  c.IntervencaoAtiva = f->stIntervencaoAtiva->text();
  c.TagDadosComplementares = f->TagDadosComplementares();
  if (const auto *d =
          qobject_cast<TfLacracaoInicial *>(FormulariosDoMenu::InstanciaDe(QStringLiteral("TfLacracaoInicial")))) {
    // Confirmed counts 1; cancelled and never closed both read 0 here
    // (QDialog::exec starts every showing at 0), which the rules treat alike.
    c.LacracaoResultado = d->result() == QDialog::Accepted ? 1 : 0;
    c.LacracaoUAP = d->dbComboUAP->currentText();
    c.LacracaoMD5 = d->dbComboMD5->currentText();
  }
  c.GeraListaECF = [f](int modo) { f->GeraListaECF(modo); };
  c.DataInicializacao = [f](const QString &ecf, const QString &cnpj) { return f->DataInicializacao(ecf, cnpj); };
  c.Valida_ComboText = [f](const QStringList &l, const QString &t) { return f->Valida_ComboText(l, t); };
  c.ExisteInformacaoISSQN = [f] { return f->ExisteInformacaoISSQN(); };
  c.fQtdeLacresExterno = [f](const QString &ato) { return f->fQtdeLacresExterno(ato); };
  c.Parametros_Autorizacao_Subst_MFD = [f](const QString &ecf) {
    f->Parametros_Autorizacao_Subst_MFD(ecf);
    return IdSubstMFDPendente;
  };
  return c;
}

bool ValidaAtestadoDaManutencao(TfManutencao *) { return fAtestado && fAtestado->Valida_Atestado(); }
