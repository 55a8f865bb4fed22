#pragma once
// What the console's tests share: the console on a fresh database whose
// statements are recorded, the scripted dialogs, the demo installation's
// designated accounts, a watcher of the result viewer and stand-ins for the
// dialogs and forms the console opens.
#include "admin/uGerente.h"
#include "core/uConsultas.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uPrincipalFormularios.h"
#include "core/uSelecionaDatasDeEnvioFabricante.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"
#include "support/AmbienteDeFormulario.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

// A dialog or form of another unit: records its showings and answers what
// the test set.
class DialogoFalso : public QDialog {
 public:
  explicit DialogoFalso(QWidget *pai = nullptr) : QDialog(pai) {}
  ~DialogoFalso() override {
    if (liberado)
      *liberado = true;
  }
  int exec() override {
    ++exibicoes;
    tamanho = size();
    dono = parentWidget();
    int r = resultado;
    if (aoExibir)
      r = aoExibir(*this);
    return r;
  }
  int resultado = QDialog::Accepted;
  std::function<int(DialogoFalso &)> aoExibir;
  int exibicoes = 0;
  QSize tamanho;
  QWidget *dono = nullptr;
  bool *liberado = nullptr;
};

// What the result viewer showed: its columns and rows, then closed.
struct Exibicao {
  QStringList colunas; // every field, in order
  QStringList colunasVisiveis;
  QList<QStringList> linhas; // display texts
  bool botaoSenhaVisivel = false;
};

class ObservadorDoVisualizador {
 public:
  ObservadorDoVisualizador() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto *v = qobject_cast<TfConsultas *>(QApplication::activeModalWidget());
      if (!v || v->isHidden())
        return;
      Exibicao e;
      ClientDataSet *ds = v->DataSet();
      if (ds && ds->Active()) {
        for (Field *f : ds->Fields()) {
          e.colunas << f->FieldName();
          if (f->Visible)
            e.colunasVisiveis << f->FieldName();
        }
        for (ds->First(); !ds->Eof(); ds->Next()) {
          QStringList l;
          for (Field *f : ds->Fields())
            l << f->AsString();
          e.linhas << l;
        }
      }
      e.botaoSenhaVisivel = v->btGerarSenhaInicial->isVisible();
      exibicoes << e;
      v->reject();
    });
    timer_.start();
  }
  QList<Exibicao> exibicoes;

 private:
  QTimer timer_;
};

class GerenteTest : public AmbienteDeFormulario {
 protected:
  void SetUp() override {
    AmbienteDeFormulario::SetUp();
    UsuarioLogado.IdentificadorAcesso = QStringLiteral("76543214");
    UsuarioLogado.Departamento = QStringLiteral("ZK");
    gerente = std::make_unique<TfGerente>();
    gerente->RetornaItem = [this](QLabel *, const QString &tabela, const QString &campos) {
      pedidosDeItem << tabela + u'.' + campos;
      return respostasDeItem.isEmpty() ? QString() : respostasDeItem.takeFirst();
    };
  }
  void TearDown() override {
    gerente.reset();
    for (const QString &c : registrados)
      FormulariosDoMenu::Remove(c);
    PrefixoFabricanteConsulta.clear();
    AmbienteDeFormulario::TearDown();
  }

  // A stand-in made at start-up under `classe`.
  DialogoFalso *instancia(const QString &classe) {
    auto *d = new DialogoFalso;
    falsos.emplace_back(d);
    FormulariosDoMenu::RegistraInstancia(classe, [d] { return d; });
    registrados << classe;
    return d;
  }

  // Messages and questions shown (not input boxes).
  QStringList mensagens() const {
    QStringList r;
    for (const auto &s : dialogs.shown())
      if (s.kind == ScriptedDialogs::Kind::Message)
        r << s.text;
    return r;
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<TfGerente> gerente;
  std::vector<std::unique_ptr<DialogoFalso>> falsos;
  QStringList registrados;
  QStringList respostasDeItem;
  QStringList pedidosDeItem;
};
